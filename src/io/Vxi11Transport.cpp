#include "io/Vxi11Transport.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <utility>

#include <lxi.h>
#include <rpc/rpc.h>

#include "io/IoStatus.h"
#include "platform/Format.h"

namespace {

constexpr rpcprog_t kCoreProgram = 0x0607AF;
constexpr rpcvers_t kCoreVersion = 1;
constexpr rpcproc_t kCreateLink = 10;
constexpr rpcproc_t kDeviceClear = 15;
constexpr rpcproc_t kDestroyLink = 23;

struct ErrorText {
    int code;
    const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {0, "no error"},
    {1, "syntax error"},
    {3, "device not accessible"},
    {4, "invalid link identifier"},
    {5, "parameter error"},
    {6, "channel not established"},
    {8, "operation not supported"},
    {9, "out of resources"},
    {11, "device locked by another link"},
    {12, "no lock held by this link"},
    {15, "I/O timeout"},
    {17, "I/O error"},
    {21, "invalid address"},
    {23, "abort"},
    {29, "channel already established"},
};

// The few core-channel messages this class sends itself, in XDR.
struct CreateLinkParms {
    int clientId = 0;
    bool_t lockDevice = 0;
    u_int lockTimeout = 0;
    char* device = nullptr;
};
struct CreateLinkResp {
    int error = 0;
    int lid = 0;
    u_int abortPort = 0;
    u_int maxRecvSize = 0;
};
struct GenericParms {
    int lid = 0;
    int flags = 0;
    u_int lockTimeout = 0;
    u_int ioTimeout = 0;
};

bool_t XdrCreateLinkParms(XDR* x, CreateLinkParms* p)
{
    return xdr_int(x, &p->clientId) && xdr_bool(x, &p->lockDevice) && xdr_u_int(x, &p->lockTimeout) &&
           xdr_string(x, &p->device, ~0u);
}
bool_t XdrCreateLinkResp(XDR* x, CreateLinkResp* p)
{
    return xdr_int(x, &p->error) && xdr_int(x, &p->lid) && xdr_u_int(x, &p->abortPort) && xdr_u_int(x, &p->maxRecvSize);
}
bool_t XdrGenericParms(XDR* x, GenericParms* p)
{
    return xdr_int(x, &p->lid) && xdr_int(x, &p->flags) && xdr_u_int(x, &p->lockTimeout) && xdr_u_int(x, &p->ioTimeout);
}
bool_t XdrInt(XDR* x, int* value) { return xdr_int(x, value); }

template <typename Args, typename Reply>
clnt_stat Call(CLIENT* client, rpcproc_t procedure, bool_t (*encode)(XDR*, Args*), Args& args,
               bool_t (*decode)(XDR*, Reply*), Reply& reply, timeval timeout)
{
    return clnt_call(client, procedure, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&args),
                     reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&reply), timeout);
}

timeval ToTimeval(int milliseconds)
{
    milliseconds = std::max(milliseconds, 1);
    return {milliseconds / 1000, (milliseconds % 1000) * 1000};
}

// libtirpc's texts end with a newline or carry a prefix we do not want.
std::string RpcText(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (text.rfind(": ", 0) == 0)
        text.erase(0, 2);
    return text;
}

// libtirpc writes to its sockets with write(): an instrument that has gone
// away would raise SIGPIPE and end the program. Its calls run with SIGPIPE
// blocked in this thread (and in the threads liblxi starts from it), and a
// SIGPIPE they raised is taken before it is unblocked.
class SigpipeBlocked {
public:
    SigpipeBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
        sigset_t pending;
        sigpending(&pending);
        m_pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlocked()
    {
        if (sigismember(&m_before, SIGPIPE) == 1)
            return; // blocked before: leave it to whoever blocked it
        sigset_t pending;
        sigpending(&pending);
        if (!m_pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            sigtimedwait(&m_pipe, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_before;
    bool m_pendingBefore = false;
};

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { lxi_init(); });
}

} // namespace

CVxi11Transport::CVxi11Transport(IoLastError& error, std::string host, std::string device)
    : CInstrumentTransport(error)
    , m_host(std::move(host))
    , m_device(std::move(device))
{
}

CVxi11Transport::~CVxi11Transport() { Close(); }

std::string CVxi11Transport::ErrorCodeText(int code)
{
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code)
            return entry.text;
    return Format("error %d", code);
}

int CVxi11Transport::Type() const { return Lan; }

int CVxi11Transport::Fail(int status, int number, const std::string& operation, const std::string& text)
{
    SetLastError(number, "(VXI-11 " + operation + " error): " + text + ".");
    return status;
}

int CVxi11Transport::OwnLinkCall(bool clear, int status, const char* operation)
{
    const SigpipeBlocked quiet;
    const timeval timeout = ToTimeval(m_timeoutMs);
    CLIENT* client = clnt_create_timed(m_host.c_str(), kCoreProgram, kCoreVersion, "tcp", &timeout);
    if (client == nullptr)
        return Fail(status, status, operation,
                    Format("no VXI-11 instrument answers at %s (%s)", m_host.c_str(),
                           RpcText(clnt_spcreateerror("")).c_str()));
    clnt_control(client, CLSET_TIMEOUT, reinterpret_cast<char*>(const_cast<timeval*>(&timeout)));
    auto rpcFailure = [&](clnt_stat stat) {
        const std::string text =
            Format("the call to %s failed (%s)", m_host.c_str(), RpcText(clnt_sperrno(stat)).c_str());
        clnt_destroy(client);
        return Fail(status, status, operation, text);
    };

    CreateLinkParms linkArgs;
    std::string device = m_device;
    linkArgs.device = device.data();
    CreateLinkResp link;
    if (const clnt_stat stat = Call(client, kCreateLink, XdrCreateLinkParms, linkArgs, XdrCreateLinkResp, link, timeout);
        stat != RPC_SUCCESS)
        return rpcFailure(stat);
    if (link.error != 0) {
        clnt_destroy(client);
        return Fail(status, link.error, operation,
                    Format("%s refused the device %s: error %d, %s", m_host.c_str(), m_device.c_str(), link.error,
                           ErrorCodeText(link.error).c_str()));
    }
    int error = 0;
    if (clear) {
        GenericParms args;
        args.lid = link.lid;
        args.ioTimeout = static_cast<u_int>(std::max(m_timeoutMs, 0));
        if (const clnt_stat stat = Call(client, kDeviceClear, XdrGenericParms, args, XdrInt, error, timeout);
            stat != RPC_SUCCESS)
            return rpcFailure(stat);
    }
    int destroyed = 0;
    Call(client, kDestroyLink, XdrInt, link.lid, XdrInt, destroyed, timeout);
    clnt_destroy(client);
    if (error != 0)
        return Fail(status, error, operation,
                    Format("the device %s at %s: error %d, %s", m_device.c_str(), m_host.c_str(), error,
                           ErrorCodeText(error).c_str()));
    return IO_OK;
}

int CVxi11Transport::Open(TransportSettings& settings)
{
    const SigpipeBlocked quiet;
    Close();
    m_timeoutMs = settings.timeoutMs;
    if (m_host.empty())
        return Fail(IO_OPEN_FAILED, IO_OPEN_FAILED, "open", "no host given");
    if (const int status = OwnLinkCall(false, IO_OPEN_FAILED, "open"))
        return status;
    InitLibrary();
    // liblxi waits for its connect in whole seconds.
    const int connectMs = std::max(1000, (m_timeoutMs + 999) / 1000 * 1000);
    m_link = lxi_connect(m_host.c_str(), 0, m_device.c_str(), connectMs, VXI11);
    if (m_link < 0)
        return Fail(IO_OPEN_FAILED, IO_OPEN_FAILED, "open",
                    Format("the device %s at %s did not answer within %d ms", m_device.c_str(), m_host.c_str(),
                           connectMs));
    return IO_OK;
}

int CVxi11Transport::Close()
{
    const SigpipeBlocked quiet;
    if (m_link >= 0)
        lxi_disconnect(m_link);
    m_link = -1;
    return IO_OK;
}

int CVxi11Transport::Write(const std::string& command)
{
    const SigpipeBlocked quiet;
    if (m_link < 0)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "write", "the connection is not open");
    const std::string message = command + "\n";
    const int sent = lxi_send(m_link, message.data(), static_cast<int>(message.size()), m_timeoutMs);
    if (sent != static_cast<int>(message.size()))
        return Fail(IO_WRITE_FAILED, IO_WRITE_FAILED, "write",
                    Format("the device %s at %s %s", m_device.c_str(), m_host.c_str(),
                           sent < 0 ? "did not answer" : "took only part of the command"));
    return IO_OK;
}

int CVxi11Transport::Query(const std::string& command, std::string& reply, int maxLen)
{
    const SigpipeBlocked quiet;
    reply.clear();
    if (const int status = Write(command))
        return status;
    std::string buffer(static_cast<size_t>(std::max(maxLen, 1)), '\0');
    const int count = lxi_receive(m_link, buffer.data(), std::max(maxLen, 1), m_timeoutMs);
    if (count <= 0)
        return Fail(IO_READ_FAILED, IO_READ_FAILED, "read",
                    Format("no reply from the device %s at %s within %d ms", m_device.c_str(), m_host.c_str(),
                           m_timeoutMs));
    buffer.resize(static_cast<size_t>(count));
    if (!buffer.empty() && buffer.back() == '\n')
        buffer.pop_back();
    if (!buffer.empty() && buffer.back() == '\r')
        buffer.pop_back();
    reply = std::move(buffer);
    LogReply(reply);
    return IO_OK;
}

int CVxi11Transport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    const SigpipeBlocked quiet;
    count = 0;
    if (m_link < 0)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "read", "the connection is not open");
    if (maxLen <= 0)
        return IO_OK;
    const int received = lxi_receive(m_link, reinterpret_cast<char*>(buffer), maxLen, m_timeoutMs);
    if (received <= 0)
        return Fail(IO_READ_FAILED, IO_READ_FAILED, "read",
                    Format("no data from the device %s at %s within %d ms", m_device.c_str(), m_host.c_str(),
                           m_timeoutMs));
    count = received;
    return IO_OK;
}

int CVxi11Transport::Clear()
{
    if (m_link < 0)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "clear", "the connection is not open");
    return OwnLinkCall(true, IO_WRITE_FAILED, "clear");
}

namespace {

std::vector<CVxi11Transport::Found>* g_found = nullptr;

void OnDevice(const char* address, const char* id)
{
    if (g_found != nullptr)
        g_found->push_back({address != nullptr ? address : "", id != nullptr ? id : ""});
}

} // namespace

std::vector<CVxi11Transport::Found> CVxi11Transport::Discover(int timeoutMs, const std::string& interfaceName)
{
    const SigpipeBlocked quiet;
    InitLibrary();
    // liblxi identifies each instrument that answered with a connect that
    // waits whole seconds only: less than one would give up at once.
    timeoutMs = std::max(1000, (timeoutMs + 999) / 1000 * 1000);
    std::vector<Found> found;
    g_found = &found;
    lxi_info_t info{};
    info.device = OnDevice;
    if (interfaceName.empty())
        lxi_discover(&info, timeoutMs, DISCOVER_VXI11);
    else
        lxi_discover_if(&info, interfaceName.c_str(), timeoutMs, DISCOVER_VXI11);
    g_found = nullptr;
    return found;
}
