/*
 * Runs the instrument protocol through a Prologix adapter on a CStreamChannel. Open turns the
 * interface name into a serial device, a mapped COM port or a TCP connection, then sends the ++
 * setup block and waits for the ++ver line before it reports success. Write, Query and ReadRaw
 * send escaped bytes; Query and ReadRaw add "++read eoi" so the adapter fetches the reply, and
 * they drop leftover input when a read fails. Each failure goes through Fail, which joins the
 * channel's error with m_where as set by the last Open.
 */
#include "io/PrologixTransport.h"

#include <cctype>

#include "io/IoStatus.h"
#include "io/LanTransport.h"
#include "io/SerialPort.h"
#include "platform/Format.h"

namespace {

constexpr int kMinAddress = 0;
constexpr int kMaxAddress = 30;
constexpr int kVersionReplyBytes = 256;

// "COM3" names a COM port; its number, else 0.
int ComNumber(const std::string& name)
{
    // "COM" needs at least one digit after it; plain "COM" and any name with a non-digit after
    // "COM" give 0.
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0)
        return 0;
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        // The check runs before each new digit is added, so it keeps a long digit string from
        // overflowing int.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 255)
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    // "COM0" also gives 0, so Open treats it as no COM port and tries it as a LAN address.
    return number;
}

} // namespace

int CPrologixTransport::Type() const { return Prologix; }

// Each CR, LF, ESC or '+' gets an ESC in front of it, e.g. "SYST:X +1" goes out as "SYST:X
// \x1b+1\n"; only the final unescaped newline ends the command for the adapter.
std::string CPrologixTransport::Escape(const std::string& command)
{
    std::string escaped;
    escaped.reserve(command.size() + 2);
    for (const char c : command) {
        if (c == '\r' || c == '\n' || c == '\x1b' || c == '+')
            escaped.push_back('\x1b');
        escaped.push_back(c);
    }
    escaped.push_back('\n');
    return escaped;
}

// Returns status unchanged so callers can write "return Fail(...)"; the message names the adapter
// through m_where from the last Open.
int CPrologixTransport::Fail(int status, const char* operation)
{
    SetLastError(m_channel.ErrorNumber(),
                 Format("(Prologix %s error): %s: %s.", operation, m_where.c_str(), m_channel.ErrorText().c_str()));
    return status;
}

int CPrologixTransport::Open(TransportSettings& settings)
{
    // Closing first lets the same object be opened again without leaking the earlier connection.
    Close();
    ClearLastError();
    const std::string& name = settings.interfaceName;
    m_where = name;
    // The address is checked before any device is touched, so a bad address never opens the
    // adapter.
    if (settings.address < kMinAddress || settings.address > kMaxAddress) {
        SetLastError(IO_OPEN_FAILED, Format("(Prologix open error): the GPIB address %d is not one from %d to %d.",
                                            settings.address, kMinAddress, kMaxAddress));
        return IO_OPEN_FAILED;
    }
    bool opened = false;
    if (name.empty()) {
        SetLastError(IO_OPEN_FAILED, "(Prologix open error): no adapter given (a serial device such as "
                                     "/dev/ttyUSB0, COM1, or host:1234).");
        return IO_OPEN_FAILED;
    } else if (name.front() == '/') {
        opened = m_channel.OpenSerialDevice(name);
    } else if (const int com = ComNumber(name)) {
        // m_where shows both the COM name and the path it maps to, e.g. "COM3 (/dev/ttyS2)" under
        // the default mapping.
        m_where = name + " (" + CSerialPort::DevicePath(com) + ")";
        opened = m_channel.OpenSerialDevice(CSerialPort::DevicePath(com));
    } else {
        std::string problem;
        const std::optional<LanAddress> address = ParseLanAddress(name, problem);
        // A bare host name means the adapter's port.
        if (!address || (address->kind != LanAddress::Kind::RawSocket && name.find('/') != std::string::npos)) {
            SetLastError(IO_OPEN_FAILED, "(Prologix open error): \"" + name +
                                             "\" is neither a serial device, a COM port nor host:port" +
                                             (address ? "" : " (" + problem + ")") + ".");
            return IO_OPEN_FAILED;
        }
        // A raw socket whose name ends in ':' ("host:") has an empty port and falls back to
        // kPrologixTcpPort; "host:5000" keeps 5000.
        const bool ownPort = address->kind == LanAddress::Kind::RawSocket && name.back() != ':';
        const int port = ownPort ? address->port : kPrologixTcpPort;
        opened = m_channel.ConnectTcp(address->host, port, settings.timeoutMs);
    }
    if (!opened)
        return Fail(IO_OPEN_FAILED, "open");
    m_channel.SetTimeout(settings.timeoutMs);
    // Stale bytes are dropped before the setup is sent, so the first line read back is the answer
    // to ++ver.
    m_channel.DiscardInput();
    const std::string setup = Format("++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++addr %d\n++ver\n", settings.address);
    std::string version;
    if (!m_channel.WriteAll(setup)) {
        // The error is recorded first and the channel is closed afterwards, so a failed Open
        // leaves nothing connected.
        Fail(IO_OPEN_FAILED, "open");
        m_channel.Close();
        return IO_OPEN_FAILED;
    }
    // The content of the version line is not checked; any line of up to kVersionReplyBytes counts
    // as proof that an adapter is there.
    if (!m_channel.ReadLine(version, kVersionReplyBytes)) {
        SetLastError(m_channel.ErrorNumber(),
                     Format("(Prologix open error): %s: the adapter did not answer ++ver (%s).", m_where.c_str(),
                            m_channel.ErrorText().c_str()));
        m_channel.Close();
        return IO_OPEN_FAILED;
    }
    return IO_OK;
}

int CPrologixTransport::Close()
{
    m_channel.Close();
    return IO_OK;
}

int CPrologixTransport::Write(const std::string& command)
{
    ClearLastError();
    if (!m_channel.WriteAll(Escape(command)))
        return Fail(IO_WRITE_FAILED, "write");
    return IO_OK;
}

int CPrologixTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    ClearLastError();
    // The command and the read request go out in a single write, so the adapter reads the reply
    // right after the command.
    if (!m_channel.WriteAll(Escape(command) + "++read eoi\n"))
        return Fail(IO_WRITE_FAILED, "write");
    if (!m_channel.ReadLine(reply, maxLen)) {
        // The reply is emptied and the rest of the input dropped, so the tail of a failed reply
        // cannot become the next one.
        reply.clear();
        m_channel.DiscardInput();
        return Fail(IO_READ_FAILED, "read");
    }
    LogReply(reply);
    return IO_OK;
}

int CPrologixTransport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    ClearLastError();
    // Nothing is written before the read request, so the caller must already have sent the command
    // whose reply this fetches.
    if (!m_channel.WriteAll("++read eoi\n"))
        return Fail(IO_WRITE_FAILED, "write");
    if (!m_channel.ReadMessage(buffer, maxLen, count)) {
        m_channel.DiscardInput();
        return Fail(IO_READ_FAILED, "read");
    }
    return IO_OK;
}

int CPrologixTransport::Clear()
{
    ClearLastError();
    // Replies that are still pending are dropped before ++clr, so they cannot be read after the
    // clear.
    m_channel.DiscardInput();
    if (!m_channel.WriteAll("++clr\n"))
        return Fail(IO_WRITE_FAILED, "clear");
    return 0;
}

int CPrologixTransport::ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                                 int timeoutMs)
{
    // m_scanned limits the scan to one candidate per restart.
    if (restart)
        m_scanned = false;
    if (m_scanned)
        return -1;
    // The flag is set before the attempt, so a candidate that fails to open also ends the scan.
    m_scanned = true;
    const TransportSettings settings = host.CandidateSettings();
    if (settings.interfaceName.empty())
        return -1;
    if (host.OpenCandidate(Prologix, settings.interfaceName, settings.address, timeoutMs) != IO_OK)
        return -1;
    interfaceName = settings.interfaceName;
    address = settings.address;
    // 0 means interfaceName and address hold a candidate that opened; -1 means the scan is over.
    return 0;
}
