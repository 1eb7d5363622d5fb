/*
 * Serves emulated sources as VXI-11 instruments over ONC RPC with libtirpc. Listen opens a TCP
 * socket, wraps it in an RPC transport and registers the core program with libtirpc and the
 * portmapper. The owner polls the descriptors from AddPollFds and passes the ready ones to Serve,
 * which lets libtirpc read them and call the static Dispatch, forwarded through g_server to
 * Handle. Each link maps a link id to a device index and to the connection it came on, and each
 * device holds the id of the link that locked it, 0 for none.
 */
#include "Vxi11Server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <rpc/pmap_clnt.h>
#include <rpc/rpc.h>
#include <rpc/rpc_com.h>

#include "AcSourceEmulator.h"
#include "io/Vxi11Protocol.h"
#include "platform/Format.h"

namespace {

// Dispatch is a plain callback with no context pointer, so it reaches the server through this
// pointer; with several servers, the last one constructed receives every call.
CVxi11Server* g_server = nullptr;

// The largest record a connection may send; with this set libtirpc reads
// connections without blocking, so a client that stalls mid-record cannot
// hold up the others.
constexpr int kMaxRecordBytes = static_cast<int>(vxi11::kMaxWriteBytes) + 4096;

// Device names match without regard to case: AddDevice stores them lowered, and CreateLink lowers
// the requested name.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

template <typename Reply> void SendReply(SVCXPRT* transport, bool_t (*encode)(XDR*, Reply*), Reply& reply)
{
    svc_sendreply(transport, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&reply));
}

// Decodes the call's arguments; on failure answers "garbage arguments".
template <typename Args> bool GetArgs(SVCXPRT* transport, bool_t (*decode)(XDR*, Args*), Args& args)
{
    if (svc_getargs(transport, reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&args)))
        return true;
    svcerr_decode(transport);
    return false;
}

// Releases what XDR allocated while decoding, such as the device name or the write data, so
// callers copy anything they need first.
template <typename Args> void FreeArgs(SVCXPRT* transport, bool_t (*decode)(XDR*, Args*), Args& args)
{
    svc_freeargs(transport, reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&args));
}

// The empty reply of the null procedure.
bool_t XdrNothing(XDR*, int*) { return TRUE; }

void SendError(SVCXPRT* transport, int error)
{
    vxi11::DeviceError reply{error};
    SendReply(transport, vxi11::XdrDeviceError, reply);
}

} // namespace

CVxi11Server::CVxi11Server() { g_server = this; }

CVxi11Server::~CVxi11Server()
{
    if (m_registered) {
        // Another emulator may have registered since; leave its entry alone.
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (pmap_getport(&self, vxi11::kCoreProgram, vxi11::kCoreVersion, IPPROTO_TCP) == m_port)
            pmap_unset(vxi11::kCoreProgram, vxi11::kCoreVersion);
    }
    if (m_listener != nullptr) {
        svc_unregister(vxi11::kCoreProgram, vxi11::kCoreVersion);
        svc_destroy(m_listener);
    }
    g_server = nullptr;
}

void CVxi11Server::Event(const std::string& text)
{
    if (m_eventLog)
        m_eventLog(text);
}

void CVxi11Server::AddDevice(const std::string& name, CAcSourceEmulator& source)
{
    m_devices.push_back({Lower(name), &source, 0});
}

// Returns an empty string on success and an error message otherwise. With port 0 the kernel picks
// a port, and getsockname reads the real one back for the portmapper entry and the destructor's
// check.
std::string CVxi11Server::Listen(const std::string& address, int port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        return "not an IPv4 address: " + address;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("socket: ") + std::strerror(errno);
    // SO_REUSEADDR lets a restarted emulator bind the port again while old connections linger.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 || ::listen(fd, 8) != 0) {
        const std::string error = Format("bind %s:%d: %s", address.c_str(), port, std::strerror(errno));
        ::close(fd);
        return error;
    }
    socklen_t length = sizeof socketAddress;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    m_port = ntohs(socketAddress.sin_port);

    // Set before svc_vc_create, so the listening transport and the connections it accepts take on
    // the record limit.
    int maxRecord = kMaxRecordBytes;
    rpc_control(RPC_SVC_CONNMAXREC_SET, &maxRecord);
    m_listener = svc_vc_create(fd, 0, 0);
    if (m_listener == nullptr) {
        ::close(fd);
        return "cannot serve ONC RPC on the socket";
    }
    // Protocol 0: registered with the portmapper below, under our own port.
    if (!svc_register(m_listener, vxi11::kCoreProgram, vxi11::kCoreVersion, Dispatch, 0))
        return "cannot register the VXI-11 core program with the RPC service";
    pmap_unset(vxi11::kCoreProgram, vxi11::kCoreVersion); // an entry left by an emulator that was killed
    if (!pmap_set(vxi11::kCoreProgram, vxi11::kCoreVersion, IPPROTO_TCP, m_port))
        return "cannot register with the portmapper on this machine (is rpcbind running?)";
    m_registered = true;
    return {};
}

// Appends libtirpc's current descriptors, the listening socket and the open connections, for the
// owner's poll; the array then goes back to Serve.
void CVxi11Server::AddPollFds(std::vector<pollfd>& fds)
{
    for (int i = 0; i < svc_max_pollfd; ++i)
        fds.push_back({svc_pollfd[i].fd, POLLIN | POLLRDNORM, 0});
}

// svc_getreq_poll takes the number of ready entries, so the entries poll marked are counted. The
// stop descriptor is kept for the empty-read wait in Handle.
void CVxi11Server::Serve(pollfd* fds, size_t count, int stopFd)
{
    m_stopFd = stopFd;
    // libtirpc finds each transport by the descriptor, and a connection
    // accepted meanwhile may move its own table: serve from our copy.
    int ready = 0;
    for (size_t i = 0; i < count; ++i)
        ready += fds[i].revents != 0 ? 1 : 0;
    if (ready > 0)
        svc_getreq_poll(fds, ready);
    DropClosedLinks();
}

// A link whose connection descriptor is no longer in libtirpc's table has lost its connection. The
// iterator moves on before ReleaseLink erases that entry.
void CVxi11Server::DropClosedLinks()
{
    for (auto it = m_links.begin(); it != m_links.end();) {
        bool open = false;
        for (int i = 0; i < svc_max_pollfd && !open; ++i)
            open = svc_pollfd[i].fd == it->second.connectionFd;
        if (open) {
            ++it;
            continue;
        }
        Event(Format("vxi11 link %d dropped: its connection closed", it->first));
        const int lid = it->first;
        ++it;
        ReleaseLink(lid);
    }
}

void CVxi11Server::ReleaseLink(int lid)
{
    const auto link = m_links.find(lid);
    if (link == m_links.end())
        return;
    Device& device = m_devices[link->second.device];
    if (device.lockOwner == lid)
        device.lockOwner = 0;
    m_links.erase(link);
}

// Returns null with error set for an unknown link or for a device locked by another link;
// otherwise it sets kNoError. Every operation that passes through here switches the source to the
// GPIB exchange rules.
CVxi11Server::Device* CVxi11Server::LinkedDevice(int lid, int& error)
{
    const auto link = m_links.find(lid);
    if (link == m_links.end()) {
        error = vxi11::kInvalidLinkIdentifier;
        return nullptr;
    }
    Device& device = m_devices[link->second.device];
    if (device.lockOwner != 0 && device.lockOwner != lid) {
        error = vxi11::kDeviceLockedByAnotherLink;
        return nullptr;
    }
    error = vxi11::kNoError;
    // The exchange rules of a message-based interface: END ends a message,
    // a read with nothing to say queues -420.
    device.source->SetInterface(HostInterface::Gpib);
    return &device;
}

void CVxi11Server::Dispatch(svc_req* request, SVCXPRT* transport)
{
    if (g_server != nullptr)
        g_server->Handle(request, transport);
    else
        svcerr_systemerr(transport);
}

void CVxi11Server::Handle(svc_req* request, SVCXPRT* transport)
{
    using namespace vxi11;
    int error = kNoError;
    switch (request->rq_proc) {
    case NULLPROC:
        SendReply(transport, XdrNothing, error);
        return;
    // The name is copied before FreeArgs releases the decoded string. At most 64 links are open at
    // a time, and a request to lock a device that is already locked is refused. The link records
    // its connection descriptor for DropClosedLinks.
    case kCreateLink: {
        CreateLinkParms args;
        if (!GetArgs(transport, XdrCreateLinkParms, args))
            return;
        CreateLinkResp reply;
        const std::string name = Lower(args.device != nullptr ? args.device : "");
        FreeArgs(transport, XdrCreateLinkParms, args);
        const auto device = std::find_if(m_devices.begin(), m_devices.end(),
                                         [&](const Device& candidate) { return candidate.name == name; });
        if (device == m_devices.end()) {
            reply.error = kDeviceNotAccessible;
            Event("vxi11 link refused: no device " + name);
        } else if (m_links.size() >= 64) {
            reply.error = kOutOfResources;
        } else if (args.lockDevice && device->lockOwner != 0) {
            reply.error = kDeviceLockedByAnotherLink;
        } else {
            reply.lid = m_nextLid++;
            m_links[reply.lid] = {static_cast<size_t>(device - m_devices.begin()), transport->xp_fd};
            if (args.lockDevice)
                device->lockOwner = reply.lid;
            reply.maxRecvSize = kMaxWriteBytes;
            Event(Format("vxi11 link %d to %s", reply.lid, name.c_str()));
        }
        SendReply(transport, XdrCreateLinkResp, reply);
        return;
    }
    // The whole data block goes to the source in one Write and is reported as written; the END
    // flag tells the source whether the message ends here.
    case kDeviceWrite: {
        DeviceWriteParms args;
        if (!GetArgs(transport, XdrDeviceWriteParms, args))
            return;
        DeviceWriteResp reply;
        if (Device* device = LinkedDevice(args.lid, reply.error)) {
            device->source->Write(args.data, args.dataLength, (args.flags & kFlagEnd) != 0);
            reply.size = args.dataLength;
        }
        FreeArgs(transport, XdrDeviceWriteParms, args);
        SendReply(transport, XdrDeviceWriteResp, reply);
        return;
    }
    // Reads at most requestSize bytes of pending output and, with a term char set, stops just
    // after its first occurrence. Example: pending "1\n2\n", a request of 100 and a term char of
    // '\n' make the limit 2. buffer lives outside the if because reply.data points into it until
    // SendReply has encoded it.
    case kDeviceRead: {
        DeviceReadParms args;
        if (!GetArgs(transport, XdrDeviceReadParms, args))
            return;
        DeviceReadResp reply;
        std::string buffer;
        if (Device* device = LinkedDevice(args.lid, reply.error)) {
            const std::string_view pending = device->source->PendingOutput();
            size_t limit = std::min<size_t>(args.requestSize, pending.size());
            const bool stopAtChar = (args.flags & kFlagTermCharSet) != 0;
            if (stopAtChar) {
                const size_t at = pending.substr(0, limit).find(static_cast<char>(args.termChar));
                if (at != std::string_view::npos)
                    limit = at + 1;
            }
            bool end = false;
            buffer.resize(limit);
            const size_t count = args.requestSize == 0 ? 0 : device->source->Read(buffer.data(), limit, end);
            if (count == 0 && args.requestSize > 0) {
                // Nothing to say: a source never finds more later, so the
                // read runs into the client's timeout.
                pollfd stop{m_stopFd, POLLIN, 0};
                ::poll(&stop, m_stopFd >= 0 ? 1 : 0, static_cast<int>(std::min<u_int>(args.ioTimeout, 600000)));
                reply.error = kIoTimeout;
            } else {
                reply.dataLength = static_cast<u_int>(count);
                reply.data = buffer.data();
                if (end)
                    reply.reason |= kReasonEnd;
                if (stopAtChar && count > 0 && buffer[count - 1] == static_cast<char>(args.termChar))
                    reply.reason |= kReasonTermChar;
                // A zero-byte request skips both Read and the wait. It is answered with no data
                // and with the request-count reason, since count and requestSize are both 0.
                if (count == args.requestSize)
                    reply.reason |= kReasonRequestCount;
            }
        }
        SendReply(transport, XdrDeviceReadResp, reply);
        return;
    }
    case kDeviceReadStb: {
        DeviceGenericParms args;
        if (!GetArgs(transport, XdrDeviceGenericParms, args))
            return;
        DeviceReadStbResp reply;
        if (Device* device = LinkedDevice(args.lid, reply.error))
            reply.stb = static_cast<u_int>(device->source->StatusByte());
        SendReply(transport, XdrDeviceReadStbResp, reply);
        return;
    }
    // Remote and local only check the link, while trigger and clear reach the source; all four
    // answer with just an error code.
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal: {
        DeviceGenericParms args;
        if (!GetArgs(transport, XdrDeviceGenericParms, args))
            return;
        if (Device* device = LinkedDevice(args.lid, error)) {
            if (request->rq_proc == kDeviceTrigger)
                device->source->Trigger();
            else if (request->rq_proc == kDeviceClear)
                device->source->DeviceClear();
        }
        SendError(transport, error);
        return;
    }
    // LinkedDevice has already refused a device locked by another link, so this either takes the
    // lock or takes again one this link holds.
    case kDeviceLock: {
        DeviceLockParms args;
        if (!GetArgs(transport, XdrDeviceLockParms, args))
            return;
        if (Device* device = LinkedDevice(args.lid, error))
            device->lockOwner = args.lid;
        SendError(transport, error);
        return;
    }
    // Unlock checks the link directly rather than through LinkedDevice, so it does not switch the
    // interface, and it fails for a link that holds no lock.
    case kDeviceUnlock: {
        int lid = 0;
        if (!GetArgs(transport, XdrDeviceLink, lid))
            return;
        const auto link = m_links.find(lid);
        if (link == m_links.end())
            error = kInvalidLinkIdentifier;
        else if (m_devices[link->second.device].lockOwner != lid)
            error = kNoLockHeldByThisLink;
        else
            m_devices[link->second.device].lockOwner = 0;
        SendError(transport, error);
        return;
    }
    // Only the link is checked; interrupt channels are refused below, so there is no channel to
    // send a service request on.
    case kDeviceEnableSrq: {
        DeviceEnableSrqParms args;
        if (!GetArgs(transport, XdrDeviceEnableSrqParms, args))
            return;
        LinkedDevice(args.lid, error);
        FreeArgs(transport, XdrDeviceEnableSrqParms, args);
        SendError(transport, error);
        return;
    }
    case kDestroyLink: {
        int lid = 0;
        if (!GetArgs(transport, XdrDeviceLink, lid))
            return;
        if (m_links.count(lid) == 0) {
            error = kInvalidLinkIdentifier;
        } else {
            // Destroying a link also releases any lock it held.
            ReleaseLink(lid);
            Event(Format("vxi11 link %d closed", lid));
        }
        SendError(transport, error);
        return;
    }
    case kDeviceDoCmd:
    case kCreateIntrChan:
        SendError(transport, kOperationNotSupported);
        return;
    case kDestroyIntrChan:
        SendError(transport, 6); // channel not established
        return;
    default:
        svcerr_noproc(transport);
        return;
    }
}
