/*
 * Emulates the adapter's host-side byte stream. Receive splits incoming bytes into lines and
 * treats ESC as a prefix that makes the next byte literal. EndOfLine then hands each finished line
 * either to Command, for "++" settings and actions, or to SendToDevice, for the instrument at
 * m_address. The line buffer and its flags persist across Receive calls, so one line may arrive in
 * several chunks. ReadFromDevice drains the addressed emulator into the reply that Receive
 * returns, and Reset restores power-on settings and drops any partial line.
 */
#include "PrologixAdapter.h"

#include <cstdlib>
#include <vector>

#include "AcSourceEmulator.h"

namespace {

// Size of each chunk ReadFromDevice asks the emulator for; the read loop repeats until end or an
// empty read, so this bounds one chunk, not the whole reply.
constexpr size_t kReadBlock = 65536;

// The integer argument of a command, or fallback when it has none or
// it is not one within [low, high] (then valid is false).
int Argument(const std::string& text, int low, int high, bool& valid)
{
    // Valid only when the whole text parses as a base-10 integer inside [low, high]: "12" for [0,
    // 30] is valid, "12x" leaves end at 'x', and "40" exceeds high.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    valid = !text.empty() && *end == '\0' && value >= low && value <= high;
    return static_cast<int>(value);
}

} // namespace

// The emulator registered at the current address, or null when no AddDevice call used that
// address; every send, read and clear goes through this lookup.
CAcSourceEmulator* CPrologixAdapter::Device() const
{
    const auto found = m_devices.find(m_address);
    return found == m_devices.end() ? nullptr : found->second;
}

void CPrologixAdapter::Reset()
{
    m_line.clear();
    m_escape = false;
    m_overflow = false;
    m_plusFirst = m_plusSecond = false;
    // Defaults to the lowest registered address, since std::map orders its keys, so a
    // single-instrument setup works without ++addr; 5 when nothing is registered.
    m_address = m_devices.empty() ? 5 : m_devices.begin()->first;
    m_mode = 1;
    m_auto = 0;
    m_eoi = 1;
    m_eos = 0;
    m_eotEnable = 0;
    m_eotChar = 0;
}

std::string CPrologixAdapter::Receive(const char* data, size_t size)
{
    std::string reply;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // The escape applies only to the byte right after ESC, so the flag is read and cleared
        // first; a second ESC right after an ESC is stored as a literal byte.
        const bool escaped = m_escape;
        m_escape = false;
        if (!escaped && c == '\x1b') {
            m_escape = true;
            continue;
        }
        // Both CR and LF end a line, so CR LF yields an extra empty line, which EndOfLine ignores.
        if (!escaped && (c == '\n' || c == '\r')) {
            EndOfLine(reply);
            continue;
        }
        // Past the bound, bytes are discarded but the line still ends normally; the overflow flag
        // then makes EndOfLine drop the line whole rather than forward a truncated message.
        if (m_line.size() >= kMaxLineBytes) {
            m_overflow = true;
            continue;
        }
        // Command detection is decided as bytes arrive, because the stored line no longer shows
        // which bytes were escaped: ESC + + gives a literal '+' that cannot start a command.
        if (m_line.empty())
            m_plusFirst = !escaped && c == '+';
        else if (m_line.size() == 1)
            m_plusSecond = !escaped && c == '+';
        m_line.push_back(c);
    }
    return reply;
}

void CPrologixAdapter::EndOfLine(std::string& reply)
{
    std::string line;
    // Swapping leaves m_line empty for the next line before any handler runs.
    line.swap(m_line);
    const bool overflow = m_overflow;
    const bool command = m_plusFirst && m_plusSecond && line.size() >= 2;
    m_overflow = false;
    m_plusFirst = m_plusSecond = false;
    // An overflowed or empty line produces neither a command nor a message.
    if (overflow || line.empty())
        return;
    if (command) {
        Command(line.substr(2), reply);
        return;
    }
    SendToDevice(line);
    // With ++auto 1, every forwarded message is followed by a read to EOI, as ++read eoi would do.
    if (m_auto)
        ReadFromDevice("eoi", reply);
}

void CPrologixAdapter::SendToDevice(const std::string& data)
{
    CAcSourceEmulator* device = Device();
    // In mode 0 nothing is forwarded to the instrument.
    if (!device || m_mode != 1)
        return;
    static const char* const kTerminators[] = {"\r\n", "\r", "\n", ""};
    // m_eos indexes this table and is held in 0 to 3 by the ++eos range check: 0 appends CR LF and
    // 3 appends nothing.
    const std::string message = data + kTerminators[m_eos];
    device->SetInterface(HostInterface::Gpib);
    device->Write(message.data(), message.size(), m_eoi != 0);
}

void CPrologixAdapter::ReadFromDevice(const std::string& argument, std::string& reply)
{
    CAcSourceEmulator* device = Device();
    if (!device)
        return; // nobody talks: the adapter's read times out with nothing
    device->SetInterface(HostInterface::Gpib);
    bool valid = false;
    // An empty argument or "eoi" reads until the emulator signals end; otherwise the argument is a
    // byte value from 0 to 255 that ends the read.
    const int stopByte = argument.empty() || argument == "eoi" ? -1 : Argument(argument, 0, 255, valid);
    std::vector<char> buffer(kReadBlock);
    for (;;) {
        bool end = false;
        const size_t count = device->Read(buffer.data(), buffer.size(), end);
        if (stopByte >= 0) {
            // Up to and including the stop byte; the rest stays unread in
            // a real instrument, which the emulator cannot put back.
            for (size_t i = 0; i < count; ++i) {
                reply.push_back(buffer[i]);
                // Compared as unsigned so stop bytes above 127 match: byte 0xFF equals 255,
                // whereas a signed char would give -1.
                if (static_cast<unsigned char>(buffer[i]) == stopByte) {
                    end = true;
                    break;
                }
            }
        } else {
            reply.append(buffer.data(), count);
        }
        // A zero-byte read also ends the loop, so an instrument with nothing queued yields an
        // empty reply instead of looping forever.
        if (end || count == 0)
            break;
    }
    // With ++eot_enable 1, the eot character follows every read, even an empty one.
    if (m_eotEnable)
        reply.push_back(static_cast<char>(m_eotChar));
}

void CPrologixAdapter::Command(const std::string& line, std::string& reply)
{
    const size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    // The argument is everything after the first blank, trimmed at both ends: "addr  7 " gives
    // name "addr" and argument "7".
    std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    while (!argument.empty() && argument.back() == ' ')
        argument.pop_back();
    while (!argument.empty() && argument.front() == ' ')
        argument.erase(0, 1);

    struct Setting {
        const char* name;
        int* value;
        int low, high;
    };
    // A setting is queried when it has no argument and set only when the argument is an in-range
    // integer; an invalid value is ignored with no reply, so "++eos 4" leaves m_eos unchanged.
    const Setting settings[] = {
        {"addr", &m_address, 0, 30},  {"mode", &m_mode, 0, 1},           {"auto", &m_auto, 0, 1},
        {"eoi", &m_eoi, 0, 1},        {"eos", &m_eos, 0, 3},             {"eot_enable", &m_eotEnable, 0, 1},
        {"eot_char", &m_eotChar, 0, 255}, {"read_tmo_ms", &m_readTimeoutMs, 1, 3000},
    };
    for (const Setting& setting : settings) {
        if (name != setting.name)
            continue;
        if (argument.empty()) {
            reply += std::to_string(*setting.value) + "\n";
            return;
        }
        bool valid = false;
        const int value = Argument(argument, setting.low, setting.high, valid);
        if (valid)
            *setting.value = value;
        return;
    }
    // Names not found in the table fall through to the actions below.
    if (name == "read") {
        ReadFromDevice(argument, reply);
    } else if (name == "clr") {
        if (CAcSourceEmulator* device = Device())
            device->DeviceClear();
    } else if (name == "ver") {
        reply += std::string(kVersion) + "\n";
    } else if (name == "spoll") {
        // Serial poll always reports a status byte of 0.
        reply += "0\n";
    } else if (name == "rst") {
        Reset();
    } else if (name == "ifc" || name == "loc" || name == "llo" || name == "savecfg" || name == "trg") {
        // Bus management the emulated instruments do not need.
    } else {
        reply += "Unrecognized command\n";
    }
}
