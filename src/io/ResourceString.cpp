/*
 * Converts VISA-style resource strings to IoResource and back. ParseResource trims outer blanks,
 * rejects control, non-ASCII and inner blank characters, and splits the text at "::" while keeping
 * bracketed IPv6 hosts whole. It then dispatches on the upper-cased first part to ParseTcpip,
 * ParseAsrl, ParsePrologix or the GPIB branches, and each rejection leaves a readable message in
 * error. FormatResource builds a string from stored settings and returns an empty one when the
 * settings cannot be written as a resource. LAN forms go through ParseLanAddress and
 * FormatLanAddress.
 */
#include "io/ResourceString.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "io/IoStatus.h"
#include "io/LanTransport.h"
#include "io/PrologixTransport.h"
#include "platform/Format.h"

namespace {

constexpr int kMaxGpibAddress = 30;
constexpr int kMaxComPort = 255;
constexpr int kMaxBoard = 99;
constexpr const char* kKnownTypes = "TCPIP, GPIB, GPIB-VENDOR, ASRL, PROLOGIX or SIM";

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "TCPIP0::[fe80::1]::5025::SOCKET" splits into "TCPIP0", "[fe80::1]", "5025" and "SOCKET". Empty
// text gives a single empty part, and a trailing "::" gives an empty last part, which
// ParseResource rejects.
std::vector<std::string> SplitParts(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // An IPv6 address in brackets keeps its colons.
        size_t from = start;
        // The search for "::" starts at the closing bracket, so colons inside "[...]" are never
        // taken as separators.
        if (text.compare(start, 1, "[") == 0 && text.find(']', start) != std::string::npos)
            from = text.find(']', start);
        const size_t separator = text.find("::", from);
        parts.push_back(text.substr(start, separator == std::string::npos ? std::string::npos : separator - start));
        if (separator == std::string::npos)
            return parts;
        start = separator + 2;
    }
}

// A whole decimal number within [low, high], else nothing.
std::optional<int> Number(const std::string& text, int low, int high)
{
    // Nine digits are at most 999999999, which still fits in an int, so the loop cannot overflow;
    // signs and blanks are not digits and are rejected.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// The board number after a prefix ("GPIB1" -> 1, "GPIB" -> 0), else nothing.
std::optional<int> BoardAfter(const std::string& upperType, const std::string& prefix)
{
    // "TCPIP-VXI" with the prefix "TCPIP" leaves "-VXI", which is not a number, so it falls
    // through to the unsupported-type check.
    if (upperType.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string rest = upperType.substr(prefix.size());
    return rest.empty() ? std::optional<int>(0) : Number(rest, 0, kMaxBoard);
}

std::string Unbracket(const std::string& host)
{
    // "[]" has size 2 and is returned as is, not as an empty host.
    return host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
}

std::string Bracketed(const std::string& host)
{
    // A colon marks an IPv6 literal, which needs brackets so that SplitParts can read the "::"
    // form back.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool GpibAddress(const std::string& text, int& address, std::string& error)
{
    const std::optional<int> value = Number(text, 0, kMaxGpibAddress);
    if (!value) {
        error = "the GPIB address \"" + text + "\" is not a number from 0 to 30";
        return false;
    }
    address = *value;
    return true;
}

bool ExpectInstr(const std::string& text, const std::string& what, std::string& error)
{
    if (Upper(text) == "INSTR")
        return true;
    error = what + " ends in \"" + text + "\" where \"INSTR\" belongs";
    return false;
}

// Returns true when the count is wrong, which lets callers chain it with "||" and stop on the
// first problem.
bool WrongPartCount(const std::vector<std::string>& parts, size_t expected, const std::string& form,
                    std::string& error)
{
    if (parts.size() == expected)
        return false;
    error = Format("the resource has %d part%s separated by \"::\" where %d belong, as in %s",
                   static_cast<int>(parts.size()), parts.size() == 1 ? "" : "s", static_cast<int>(expected),
                   form.c_str());
    return true;
}

std::optional<IoResource> ParseTcpip(const std::vector<std::string>& parts, std::string& error)
{
    if (parts.size() < 3 || parts.size() > 4) {
        error = "a TCPIP resource is TCPIP0::host::port::SOCKET or TCPIP0::host[::device]::INSTR";
        return std::nullopt;
    }
    // Brackets are removed for the host check and put back below for IPv6, so the port or device
    // separator stays unambiguous.
    const std::string host = Unbracket(parts[1]);
    if (!CheckHostName(host, error))
        return std::nullopt;
    const std::string hostText = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    IoResource resource;
    resource.ioType = Lan;
    // The kind is taken from the last part whatever the count, and a board number after "TCPIP" is
    // accepted but not stored.
    const std::string kind = Upper(parts.back());
    if (kind == "SOCKET") {
        if (parts.size() != 4) {
            error = "a SOCKET resource needs its port: TCPIP0::host::port::SOCKET";
            return std::nullopt;
        }
        const std::optional<int> port = Number(parts[2], 1, 65535);
        if (!port) {
            error = "the port \"" + parts[2] + "\" is not a number from 1 to 65535";
            return std::nullopt;
        }
        resource.interfaceName = hostText + ":" + std::to_string(*port);
        return resource;
    }
    if (kind != "INSTR") {
        error = "a TCPIP resource ends in \"SOCKET\" or \"INSTR\", not \"" + parts.back() + "\"";
        return std::nullopt;
    }
    // "TCPIP0::host::INSTR" uses device "inst0" and parses "host/inst0", storing the form
    // FormatLanAddress gives back.
    const std::string device = parts.size() == 4 ? parts[2] : "inst0";
    std::string problem;
    const std::optional<LanAddress> address = ParseLanAddress(hostText + "/" + device, problem);
    if (!address) {
        error = problem;
        return std::nullopt;
    }
    resource.interfaceName = FormatLanAddress(*address);
    return resource;
}

std::optional<IoResource> ParseAsrl(const std::string& first, const std::vector<std::string>& parts,
                                    std::string& error)
{
    if (WrongPartCount(parts, 2, "ASRL2::INSTR or ASRL/dev/ttyUSB0::INSTR", error) ||
        !ExpectInstr(parts[1], "the serial resource", error))
        return std::nullopt;
    IoResource resource;
    resource.ioType = SerialPort;
    // first keeps its original case, so a device path after "ASRL" is kept as written.
    const std::string rest = first.substr(4);
    if (!rest.empty() && rest.front() == '/') {
        resource.interfaceName = rest;
        return resource;
    }
    const std::optional<int> port = Number(rest, 1, kMaxComPort);
    if (!port) {
        error = "the serial port \"" + rest + "\" is neither a COM number from 1 to 255 nor a device path";
        return std::nullopt;
    }
    // "ASRL3::INSTR" sets comPort 3 and keeps the configured interface name; a device path goes
    // into interfaceName instead.
    resource.comPort = *port;
    resource.keepsInterfaceName = true;
    return resource;
}

std::optional<IoResource> ParsePrologix(const std::string& first, const std::vector<std::string>& parts,
                                        std::string& error)
{
    IoResource resource;
    resource.ioType = Prologix;
    // "PROLOGIX" has eight letters; an empty rest selects the four-part TCP form.
    const std::string rest = first.substr(8);
    if (rest.empty()) {
        if (WrongPartCount(parts, 4, "PROLOGIX::host::1234::5", error))
            return std::nullopt;
        const std::string bare = Unbracket(parts[1]);
        if (!CheckHostName(bare, error))
            return std::nullopt;
        const std::optional<int> port = Number(parts[2], 1, 65535);
        if (!port) {
            error = "the port \"" + parts[2] + "\" is not a number from 1 to 65535";
            return std::nullopt;
        }
        const std::string host = bare.find(':') != std::string::npos ? "[" + bare + "]" : bare;
        // "PROLOGIX::lab::1234::5" gives "lab:1234" with address 5.
        resource.interfaceName = host + ":" + std::to_string(*port);
        return GpibAddress(parts[3], resource.address, error) ? std::optional<IoResource>(resource) : std::nullopt;
    }
    if (WrongPartCount(parts, 2, "PROLOGIX/dev/ttyUSB0::5 or PROLOGIX3::5", error))
        return std::nullopt;
    if (rest.front() == '/') {
        resource.interfaceName = rest;
    } else if (const std::optional<int> com = Number(rest, 1, kMaxComPort)) {
        // "PROLOGIX3::5" gives "COM3", which CPrologixTransport::Open maps to a device path.
        resource.interfaceName = "COM" + std::to_string(*com);
    } else {
        error = "the adapter \"" + rest + "\" is neither a device path nor a COM number from 1 to 255";
        return std::nullopt;
    }
    return GpibAddress(parts[1], resource.address, error) ? std::optional<IoResource>(resource) : std::nullopt;
}

bool IsInterfaceName(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

} // namespace

std::optional<IoResource> ParseResource(const std::string& input, std::string& error)
{
    // Blanks around the text are a slip of the keyboard; inside, they are not.
    const size_t first = input.find_first_not_of(" \t");
    const size_t last = input.find_last_not_of(" \t");
    const std::string text = first == std::string::npos ? std::string() : input.substr(first, last - first + 1);
    if (text.empty()) {
        error = "the resource is empty";
        return std::nullopt;
    }
    for (const char c : text) {
        // Codes below 0x20 cover inner tabs and other control characters; 0x7F and above covers
        // DEL and anything non-ASCII.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == ' ') {
            error = c == ' ' ? "the resource contains a blank"
                             : Format("the resource contains the character code %d", static_cast<unsigned char>(c));
            return std::nullopt;
        }
    }
    const std::vector<std::string> parts = SplitParts(text);
    // "GPIB0::::INSTR" fails here as "part 2 ... is empty".
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            error = Format("part %d of the resource (between \"::\") is empty", static_cast<int>(i + 1));
            return std::nullopt;
        }
    }
    const std::string type = Upper(parts[0]);
    // SIM is matched in any case, as "sim" or "Sim", but must have no other parts.
    if (type == "SIM") {
        if (parts.size() != 1) {
            error = "SIM stands alone";
            return std::nullopt;
        }
        IoResource resource;
        resource.ioType = Simulation;
        resource.keepsInterfaceName = true;
        return resource;
    }
    if (BoardAfter(type, "TCPIP"))
        return ParseTcpip(parts, error);
    if (type.compare(0, 4, "ASRL") == 0)
        return ParseAsrl(parts[0], parts, error);
    if (type.compare(0, 8, "PROLOGIX") == 0)
        return ParsePrologix(parts[0], parts, error);

    // These VISA types are rejected before the generic branch below, which would otherwise take
    // "VXI0::1::INSTR" as a maker's interface name.
    for (const char* other : {"USB", "VXI", "GPIB-VXI", "PXI", "TCPIP-VXI"}) {
        if (type.rfind(other, 0) == 0) {
            error = "the interface type \"" + parts[0] + "\" is not one this program supports (" + kKnownTypes + ")";
            return std::nullopt;
        }
    }
    IoResource resource;
    if (BoardAfter(type, "GPIB-VENDOR")) {
        resource.ioType = VendorGpib;
        // The number after "GPIB-VENDOR" is accepted but dropped, and the configured interface
        // name is kept.
        resource.keepsInterfaceName = true;
    } else if (const std::optional<int> niBoard = BoardAfter(type, "GPIB")) {
        resource.ioType = NiGpib;
        resource.boardIndex = *niBoard;
        // "GPIB1" gives boardIndex 1 and the interface name "gpib1".
        resource.interfaceName = Format("gpib%d", *niBoard);
    } else if (parts.size() == 3 && IsInterfaceName(parts[0]) && Upper(parts[2]) == "INSTR") {
        resource.ioType = VendorGpib;
        // The interface name is kept in its original case, not upper-cased.
        resource.interfaceName = parts[0];
    } else {
        error = "unknown interface type \"" + parts[0] + "\" (" + kKnownTypes + ")";
        return std::nullopt;
    }
    // Every GPIB form is checked here for three parts, an address from 0 to 30 and a final INSTR.
    if (WrongPartCount(parts, 3, "GPIB0::5::INSTR", error) || !GpibAddress(parts[1], resource.address, error) ||
        !ExpectInstr(parts[2], "the GPIB resource", error))
        return std::nullopt;
    return resource;
}

std::string FormatResource(int ioType, const std::string& interfaceName, int address, int boardIndex, int comPort)
{
    switch (ioType) {
    case VendorGpib:
        // A name that IsInterfaceName rejects, such as an empty one, falls back to the
        // GPIB-VENDOR0 form.
        return IsInterfaceName(interfaceName) ? Format("%s::%d::INSTR", interfaceName.c_str(), address)
                                              : Format("GPIB-VENDOR0::%d::INSTR", address);
    case NiGpib:
        return Format("GPIB%d::%d::INSTR", boardIndex, address);
    case SerialPort:
        if (interfaceName.rfind("/dev/", 0) == 0)
            return "ASRL" + interfaceName + "::INSTR";
        // A name without "/dev/" is written from comPort, and a number outside 1 to 255 gives an
        // empty string.
        return comPort >= 1 && comPort <= kMaxComPort ? Format("ASRL%d::INSTR", comPort) : std::string();
    case Simulation:
        return "SIM";
    case Lan: {
        std::string problem;
        const std::optional<LanAddress> lan = ParseLanAddress(interfaceName, problem);
        if (!lan)
            return {};
        const std::string host = Bracketed(lan->host);
        if (lan->kind == LanAddress::Kind::RawSocket)
            return Format("TCPIP0::%s::%d::SOCKET", host.c_str(), lan->port);
        return Format("TCPIP0::%s::%s::INSTR", host.c_str(), lan->device.c_str());
    }
    case Prologix: {
        if (interfaceName.empty())
            return {};
        if (interfaceName.front() == '/')
            return Format("PROLOGIX%s::%d", interfaceName.c_str(), address);
        // "COM3" is written as "PROLOGIX3::5" for address 5, which ParsePrologix reads back as
        // "COM3".
        if (interfaceName.rfind("COM", 0) == 0)
            return Format("PROLOGIX%s::%d", interfaceName.substr(3).c_str(), address);
        std::string problem;
        const std::optional<LanAddress> lan = ParseLanAddress(interfaceName, problem);
        if (!lan)
            return {};
        // As in CPrologixTransport::Open, "host:" or a bare host is written with kPrologixTcpPort.
        const int port = lan->kind == LanAddress::Kind::RawSocket && interfaceName.back() != ':' ? lan->port
                                                                                                 : kPrologixTcpPort;
        return Format("PROLOGIX::%s::%d::%d", Bracketed(lan->host).c_str(), port, address);
    }
    default:
        return {};
    }
}
