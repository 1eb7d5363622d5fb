/*
 * Parses, checks and formats the LAN interface name, and opens the transport that name selects.
 * ParseLanAddress splits the text into a host and the rest. It checks the host with CheckHostName
 * and reads the rest as a port (raw socket) or a device name (VXI-11). FormatLanAddress writes an
 * address back in a form that parses to the same address. CLanTransport parses the name again on
 * each Open, keeps the inner transport MakeLanTransport builds, and forwards every call to it,
 * answering IO_NOT_OPEN while there is none.
 */
#include "io/LanTransport.h"

#include <cctype>

#include "io/IoStatus.h"
#include "io/RawSocketTransport.h"
#include "io/Vxi11Transport.h"
#include "platform/Format.h"

namespace {

// The DNS limits for a whole name and for each label between dots.
constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

bool IsIpv6Text(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.' && c != '%')
            return false;
    return text.find(':') != std::string::npos;
}

// Worked cases: "" gives 5025 and "80" gives 80; "0", "70000" and "x1" all fail. The value > 65535
// check runs before each digit, so a long string of digits stops accumulating at -1 instead of
// overflowing long.
bool ParsePort(const std::string& text, int& port, std::string& error)
{
    if (text.empty()) {
        port = kDefaultScpiPort;
        return true;
    }
    long value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 65535) {
            value = -1;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) {
        error = "the port \"" + text + "\" is not a number from 1 to 65535";
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

// Allows letters, digits, ',', '_', '.' and '-', so gateway names such as "gpib0,5" pass.
bool CheckDeviceName(const std::string& device, std::string& error)
{
    if (device.empty()) {
        error = "the VXI-11 device name after \"/\" is empty";
        return false;
    }
    for (const char c : device) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ',' && c != '_' && c != '.' && c != '-') {
            error = Format("the VXI-11 device name \"%s\" contains \"%c\"", device.c_str(), c);
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckHostName(const std::string& host, std::string& error)
{
    if (host.empty()) {
        error = "the host name is empty";
        return false;
    }
    // Text that IsIpv6Text accepts is taken as it is, without the length and label checks below.
    if (IsIpv6Text(host))
        return true;
    if (host.size() > kMaxHostName) {
        error = Format("the host name is longer than %d characters", static_cast<int>(kMaxHostName));
        return false;
    }
    size_t labelStart = 0;
    // The position i == host.size() acts as a final dot, so the last label goes through the same
    // checks as the others.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const size_t length = i - labelStart;
            // An empty label is allowed only at the very end, as in "example.com."; "a..b" and
            // ".a" fail.
            if (length == 0 && !(i == host.size() && i > 0)) {
                error = "the host name \"" + host + "\" has an empty part between dots";
                return false;
            }
            if (length > kMaxLabel) {
                error = "the host name \"" + host + "\" has a part longer than 63 characters";
                return false;
            }
            if (length > 0 && (host[labelStart] == '-' || host[i - 1] == '-')) {
                error = "a part of the host name \"" + host + "\" begins or ends with \"-\"";
                return false;
            }
            labelStart = i + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(host[i]);
        if (!std::isalnum(c) && c != '-' && c != '_') {
            // Control and non-ASCII bytes are reported by their code rather than printed into the
            // message.
            error = c < 0x20 || c >= 0x7F ? Format("the host name contains the character code %d", c)
                                          : Format("the host name \"%s\" contains \"%c\"", host.c_str(), c);
            return false;
        }
    }
    return true;
}

std::optional<LanAddress> ParseLanAddress(const std::string& text, std::string& error)
{
    LanAddress address;
    if (text.empty()) {
        error = "no LAN address given (host:port for a SCPI socket, host or host/inst0 for VXI-11)";
        return std::nullopt;
    }
    std::string rest;
    // The bracketed form: "[fe80::1]:5025" gives the host "fe80::1" and the rest ":5025"; "[]"
    // fails the IPv6 test.
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) {
            error = "the IPv6 address \"" + text + "\" lacks its closing \"]\"";
            return std::nullopt;
        }
        address.host = text.substr(1, close - 1);
        if (!IsIpv6Text(address.host)) {
            error = "\"" + address.host + "\" is not an IPv6 address";
            return std::nullopt;
        }
        rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':' && rest.front() != '/') {
            error = "\"" + rest + "\" after the IPv6 address is neither :port nor /device";
            return std::nullopt;
        }
    } else {
        // Unbracketed text splits at the first ':' or '/', so an IPv6 address is read correctly
        // only in brackets. For example, "scope:" gives the host "scope" and the rest ":".
        const size_t end = text.find_first_of(":/");
        address.host = text.substr(0, end);
        if (end != std::string::npos)
            rest = text.substr(end);
        if (!CheckHostName(address.host, error))
            return std::nullopt;
    }
    // With no rest the address is VXI-11 with device inst0. A lone ":" reaches ParsePort("") and
    // gives port 5025, and "/gpib0,5" gives the device "gpib0,5". A VXI-11 address keeps the
    // struct's default port.
    if (rest.empty()) {
        address.kind = LanAddress::Kind::Vxi11;
        address.device = "inst0";
    } else if (rest.front() == ':') {
        address.kind = LanAddress::Kind::RawSocket;
        if (!ParsePort(rest.substr(1), address.port, error))
            return std::nullopt;
    } else {
        address.kind = LanAddress::Kind::Vxi11;
        address.device = rest.substr(1);
        if (!CheckDeviceName(address.device, error))
            return std::nullopt;
    }
    return address;
}

std::string FormatLanAddress(const LanAddress& address)
{
    // Brackets go back on any host that contains ':', and the device inst0 is left out. So
    // "host/inst0" formats as "host", which parses back to the same address.
    const std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    if (address.kind == LanAddress::Kind::RawSocket)
        return host + ":" + std::to_string(address.port);
    return address.device == "inst0" ? host : host + "/" + address.device;
}

std::unique_ptr<CInstrumentTransport> MakeLanTransport(const LanAddress& address, IoLastError& error)
{
    if (address.kind == LanAddress::Kind::RawSocket)
        return std::make_unique<CRawSocketTransport>(error, address.host, address.port);
    // VXI-11: host and device name (address.host, address.device).
    return std::make_unique<CVxi11Transport>(error, address.host, address.device);
}

int CLanTransport::Type() const { return Lan; }

int CLanTransport::Open(TransportSettings& settings)
{
    // Closing first drops any previous inner transport, so reopening with a new address does not
    // keep the old connection.
    Close();
    std::string problem;
    const std::optional<LanAddress> address = ParseLanAddress(settings.interfaceName, problem);
    if (!address) {
        // A parse failure leaves m_inner empty, so later calls answer IO_NOT_OPEN.
        SetLastError(IO_OPEN_FAILED, "(LAN open error): " + problem + ".");
        return IO_OPEN_FAILED;
    }
    m_inner = MakeLanTransport(*address, m_error);
    const int status = m_inner->Open(settings);
    // A failed inner open is discarded, leaving nothing open.
    if (status != IO_OK)
        m_inner.reset();
    return status;
}

int CLanTransport::Close()
{
    // Closing with nothing open succeeds with 0.
    if (!m_inner)
        return 0;
    const int status = m_inner->Close();
    m_inner.reset();
    return status;
}

int CLanTransport::Write(const std::string& command) { return m_inner ? m_inner->Write(command) : IO_NOT_OPEN; }

int CLanTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    return m_inner ? m_inner->Query(command, reply, maxLen) : IO_NOT_OPEN;
}

int CLanTransport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    // count is zeroed first, so it reads 0 even when nothing is open.
    count = 0;
    return m_inner ? m_inner->ReadRaw(buffer, maxLen, count) : IO_NOT_OPEN;
}

int CLanTransport::Clear() { return m_inner ? m_inner->Clear() : IO_NOT_OPEN; }

void CLanTransport::SetTimeout(int milliseconds)
{
    // Without an inner transport the value is dropped, not kept; a later Open takes its timeout
    // from the settings it is given.
    if (m_inner)
        m_inner->SetTimeout(milliseconds);
}

int CLanTransport::ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                            int timeoutMs)
{
    // m_scanned makes each scan offer the configured address at most once; restart arms it again.
    if (restart)
        m_scanned = false;
    if (m_scanned)
        return -1;
    m_scanned = true;
    const TransportSettings settings = host.CandidateSettings();
    std::string problem;
    // A malformed interface name ends the scan without an open attempt.
    if (!ParseLanAddress(settings.interfaceName, problem))
        return -1;
    if (host.OpenCandidate(Lan, settings.interfaceName, settings.address, timeoutMs) != IO_OK)
        return -1;
    interfaceName = settings.interfaceName;
    address = settings.address;
    return 0;
}
