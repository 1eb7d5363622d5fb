/*
 * Talks VXI-11 to one device at one host through a libtirpc client. Open creates a TCP client for
 * the core channel and then a link. Write, Query, ReadRaw and Clear issue device_write,
 * device_read and device_clear on that link, and Close destroys the link and then the client.
 * Every RPC goes through the typed Call wrapper with a deadline of the instrument timeout plus
 * kCallMarginMs, and each public transfer runs with SIGPIPE blocked. Failures go through Fail,
 * which records "(VXI-11 operation error): text." in the session's error record. Discover is
 * static and separate: it runs a liblxi search and collects the results through a file-level
 * pointer.
 */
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
#include "io/Vxi11Protocol.h"
#include "platform/Format.h"

namespace {

using namespace vxi11;

struct ErrorText {
    int code;
    const char* text;
};
// ErrorCodeText searches these texts in order. Codes that are not listed fall back to "error N".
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

// How much longer than the instrument's I/O timeout a call may take on the
// wire before the link counts as lost.
constexpr int kCallMarginMs = 2000;

// The wrapper ties each encoder and decoder to its argument and reply types at compile time, while
// clnt_call itself takes untyped procedures and pointers.
template <typename Args, typename Reply>
clnt_stat Call(CLIENT* client, rpcproc_t procedure, bool_t (*encode)(XDR*, Args*), Args& args,
               bool_t (*decode)(XDR*, Reply*), Reply& reply, timeval timeout)
{
    return clnt_call(client, procedure, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&args),
                     reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&reply), timeout);
}

timeval ToTimeval(int milliseconds)
{
    // The value is clamped to at least 1 ms. For example, 2500 gives {2, 500000}, and 0 or -5 give
    // {0, 1000}.
    milliseconds = std::max(milliseconds, 1);
    return {milliseconds / 1000, (milliseconds % 1000) * 1000};
}

// libtirpc's texts end with a newline or carry a prefix we do not want.
std::string RpcText(std::string text)
{
    // Trailing newlines and spaces are removed first, then a leading ": ". For example, ": RPC:
    // Timed out\n" becomes "RPC: Timed out".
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
        // The previous mask is saved for the destructor to restore. Whether a SIGPIPE was already
        // pending is also recorded, so only a SIGPIPE raised inside this scope is consumed.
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
        // A SIGPIPE that arrived while blocked is consumed with a zero-timeout sigtimedwait before
        // the old mask is restored. Restoring the mask first would deliver it.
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
    // lxi_init runs once per process, even when several threads call Discover at the same time.
    std::call_once(once, [] { lxi_init(); });
}

} // namespace

CVxi11Transport::CVxi11Transport(IoLastError& error, std::string host, std::string device)
    : CInstrumentTransport(error)
    , m_host(std::move(host))
    , m_device(std::move(device))
{
}

// Close sends destroy_link when a client exists, so destroying an open transport also releases its
// link on the instrument.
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

// A 5000 ms instrument timeout allows 7000 ms on the wire, so the instrument's own timeout error
// can arrive before the RPC gives up. A negative timeout counts as 0.
timeval CVxi11Transport::CallTimeout() const { return ToTimeval(std::max(m_timeoutMs, 0) + kCallMarginMs); }

std::string CVxi11Transport::Place() const { return Format("the device %s at %s", m_device.c_str(), m_host.c_str()); }

int CVxi11Transport::DeviceError(int status, const std::string& operation, int error)
{
    return Fail(status, error, operation,
                Format("%s: error %d, %s", Place().c_str(), error, ErrorCodeText(error).c_str()));
}

int CVxi11Transport::Open(TransportSettings& settings)
{
    const SigpipeBlocked quiet;
    // Any earlier link is destroyed first, so opening again does not keep a second client.
    Close();
    m_timeoutMs = settings.timeoutMs;
    if (m_host.empty())
        return Fail(IO_OPEN_FAILED, IO_OPEN_FAILED, "open", "no host given");
    const timeval connectTimeout = ToTimeval(m_timeoutMs);
    // The connect is bounded by the instrument timeout alone, without the margin.
    m_client = clnt_create_timed(m_host.c_str(), kCoreProgram, kCoreVersion, "tcp", &connectTimeout);
    if (m_client == nullptr)
        return Fail(IO_OPEN_FAILED, IO_OPEN_FAILED, "open",
                    Format("no VXI-11 instrument answers at %s (%s)", m_host.c_str(),
                           RpcText(clnt_spcreateerror("")).c_str()));
    timeval callTimeout = CallTimeout();
    // The client's default deadline is set to match, and each Call also passes the deadline
    // explicitly.
    clnt_control(m_client, CLSET_TIMEOUT, reinterpret_cast<char*>(&callTimeout));

    CreateLinkParms args;
    // A copy is handed over because args.device is a non-const char*.
    std::string device = m_device;
    args.device = device.data();
    CreateLinkResp link;
    const clnt_stat stat = Call(m_client, kCreateLink, XdrCreateLinkParms, args, XdrCreateLinkResp, link, callTimeout);
    // A refused link still destroys the client and leaves the transport closed. An RPC failure
    // records IO_OPEN_FAILED as its number, while a refusal records the VXI-11 code, for example 3
    // for "device not accessible".
    if (stat != RPC_SUCCESS || link.error != 0) {
        clnt_destroy(m_client);
        m_client = nullptr;
        if (stat != RPC_SUCCESS)
            return Fail(IO_OPEN_FAILED, IO_OPEN_FAILED, "open",
                        Format("the call to %s failed (%s)", m_host.c_str(), RpcText(clnt_sperrno(stat)).c_str()));
        return Fail(IO_OPEN_FAILED, link.error, "open",
                    Format("%s refused the device %s: error %d, %s", m_host.c_str(), m_device.c_str(), link.error,
                           ErrorCodeText(link.error).c_str()));
    }
    m_lid = link.lid;
    // maxRecvSize bounds each device_write; Write treats 0 as no limit.
    m_maxWrite = link.maxRecvSize;
    return IO_OK;
}

int CVxi11Transport::Close()
{
    const SigpipeBlocked quiet;
    if (m_client == nullptr)
        return IO_OK;
    int error = 0;
    // The result of destroy_link is ignored: the client is destroyed and the link forgotten either
    // way, and Close returns IO_OK.
    Call(m_client, kDestroyLink, XdrDeviceLink, m_lid, XdrDeviceLink, error, CallTimeout());
    clnt_destroy(m_client);
    m_client = nullptr;
    m_lid = -1;
    return IO_OK;
}

int CVxi11Transport::Write(const std::string& command)
{
    const SigpipeBlocked quiet;
    if (m_client == nullptr)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "write", "the connection is not open");
    std::string message = command + "\n";
    // A message longer than the instrument takes at once goes in pieces; END
    // comes with the last.
    const size_t piece = m_maxWrite > 0 ? m_maxWrite : message.size();
    for (size_t sent = 0; sent < message.size();) {
        DeviceWriteParms args;
        args.lid = m_lid;
        args.ioTimeout = static_cast<u_int>(std::max(m_timeoutMs, 0));
        args.dataLength = static_cast<u_int>(std::min(piece, message.size() - sent));
        args.data = message.data() + sent;
        args.flags = sent + args.dataLength == message.size() ? kFlagEnd : 0;
        DeviceWriteResp reply;
        if (Call(m_client, kDeviceWrite, XdrDeviceWriteParms, args, XdrDeviceWriteResp, reply, CallTimeout()) != RPC_SUCCESS)
            return Fail(IO_WRITE_FAILED, IO_WRITE_FAILED, "write", Place() + " did not answer");
        if (reply.error != 0)
            return DeviceError(IO_WRITE_FAILED, "write", reply.error);
        // A zero or oversized accepted count is refused, which also keeps the loop from repeating
        // without progress.
        if (reply.size == 0 || reply.size > args.dataLength)
            return Fail(IO_WRITE_FAILED, IO_WRITE_FAILED, "write", Place() + " took only part of the command");
        sent += reply.size;
    }
    return IO_OK;
}

int CVxi11Transport::Read(char* buffer, int maxLen, int& count, const char* nothing)
{
    // Read does not check m_client; its callers do, and Query relies on the check in Write.
    count = 0;
    while (count < maxLen) {
        DeviceReadParms args;
        args.lid = m_lid;
        args.requestSize = static_cast<u_int>(maxLen - count);
        args.ioTimeout = static_cast<u_int>(std::max(m_timeoutMs, 0));
        DeviceReadResp reply;
        // Each reply decodes straight into the unfilled tail of buffer, and room is capped at the
        // bytes requested.
        reply.data = buffer + count;
        reply.room = args.requestSize;
        const clnt_stat stat = Call(m_client, kDeviceRead, XdrDeviceReadParms, args, XdrDeviceReadResp, reply, CallTimeout());
        if (stat == RPC_CANTDECODERES)
            return Fail(IO_READ_FAILED, IO_READ_FAILED, "read", Place() + " sent more than was asked for");
        if (stat != RPC_SUCCESS)
            return Fail(IO_READ_FAILED, IO_READ_FAILED, "read", Place() + " did not answer");
        // A device timeout uses the caller's wording, for example "no reply from the device inst0
        // at host within 5000 ms".
        if (reply.error == kIoTimeout)
            return Fail(IO_READ_FAILED, IO_READ_FAILED, "read",
                        Format("%s from %s within %d ms", nothing, Place().c_str(), m_timeoutMs));
        if (reply.error != 0)
            return DeviceError(IO_READ_FAILED, "read", reply.error);
        count += static_cast<int>(reply.dataLength);
        // END or the termination character ends the message. Otherwise the read goes on for the
        // remaining room, and an empty reply that is not final counts as nothing arriving.
        if (reply.reason & (kReasonEnd | kReasonTermChar))
            return IO_OK;
        if (reply.dataLength == 0)
            return Fail(IO_READ_FAILED, IO_READ_FAILED, "read",
                        Format("%s from %s within %d ms", nothing, Place().c_str(), m_timeoutMs));
    }
    return IO_OK; // the buffer is full: the rest stays with the instrument
}

int CVxi11Transport::Query(const std::string& command, std::string& reply, int maxLen)
{
    const SigpipeBlocked quiet;
    reply.clear();
    if (const int status = Write(command))
        return status;
    // At least one byte is requested, so a zero or negative maxLen still performs a read.
    std::string buffer(static_cast<size_t>(std::max(maxLen, 1)), '\0');
    int count = 0;
    if (const int status = Read(buffer.data(), std::max(maxLen, 1), count, "no reply"))
        return status;
    buffer.resize(static_cast<size_t>(count));
    // Only one trailing "\n" and then one "\r" are removed, so "1.5\r\n" becomes "1.5"; line ends
    // inside the reply remain.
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
    if (m_client == nullptr)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "read", "the connection is not open");
    // A zero or negative maxLen returns success with a count of 0 and does not contact the
    // instrument.
    if (maxLen <= 0)
        return IO_OK;
    return Read(reinterpret_cast<char*>(buffer), maxLen, count, "no data");
}

int CVxi11Transport::Clear()
{
    const SigpipeBlocked quiet;
    if (m_client == nullptr)
        return Fail(IO_NOT_OPEN, IO_NOT_OPEN, "clear", "the connection is not open");
    DeviceGenericParms args;
    args.lid = m_lid;
    args.ioTimeout = static_cast<u_int>(std::max(m_timeoutMs, 0));
    int error = 0;
    // device_clear answers with a bare error code, which is decoded with the single-int function.
    // Failures report IO_WRITE_FAILED.
    if (Call(m_client, kDeviceClear, XdrDeviceGenericParms, args, XdrDeviceLink, error, CallTimeout()) != RPC_SUCCESS)
        return Fail(IO_WRITE_FAILED, IO_WRITE_FAILED, "clear", Place() + " did not answer");
    if (error != 0)
        return DeviceError(IO_WRITE_FAILED, "clear", error);
    return IO_OK;
}

namespace {

// The pointer is set only during one Discover call. OnDevice is a plain callback with no context
// argument, so results reach the vector through this pointer.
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
    // The pointer is cleared before returning, so OnDevice ignores any call made outside a
    // discovery.
    g_found = nullptr;
    return found;
}
