#pragma once
// A Prologix GPIB-USB / GPIB-Ethernet adapter in front of emulated sources at
// several GPIB addresses. The host side is a byte stream (a pseudo-terminal
// or a TCP client): lines that begin with "++" are the adapter's own
// commands; any other line goes to the addressed instrument as one message
// (with EOI on its last byte when ++eoi 1, and the terminator ++eos asks
// for). Inside a line, ESC makes the next byte literal, so CR, LF, ESC and
// "+" can reach the instrument. ++read reads the addressed instrument until
// it asserts EOI (or, with ++read N, until byte N) and sends the bytes on.
//
// Commands: ++addr, ++auto, ++clr, ++eoi, ++eos, ++eot_enable, ++eot_char,
// ++ifc, ++loc, ++llo, ++mode, ++read, ++read_tmo_ms, ++rst, ++savecfg,
// ++spoll, ++trg, ++ver; anything else answers "Unrecognized command".
// A line longer than the bound is dropped whole.

#include <cstddef>
#include <map>
#include <string>

class CAcSourceEmulator;

class CPrologixAdapter {
public:
    static constexpr const char* kVersion = "acsrc-emu GPIB adapter emulation version 1.0";
    static constexpr size_t kMaxLineBytes = 1 << 20;

    // The instrument at a GPIB address (not owned; 0 to 30).
    void AddDevice(int address, CAcSourceEmulator& device) { m_devices[address] = &device; }
    // Bytes from the host; returns what the adapter sends back.
    std::string Receive(const char* data, size_t size);
    // The host went away: a partial line is dropped and the settings return
    // to their power-on values.
    void Reset();

    int Address() const { return m_address; }

private:
    void EndOfLine(std::string& reply);
    void Command(const std::string& line, std::string& reply);
    void SendToDevice(const std::string& data);
    void ReadFromDevice(const std::string& argument, std::string& reply);
    CAcSourceEmulator* Device() const;

    std::map<int, CAcSourceEmulator*> m_devices;
    std::string m_line;
    bool m_escape = false;
    bool m_overflow = false;
    // Whether each of the first two bytes of the line was unescaped "+".
    bool m_plusFirst = false;
    bool m_plusSecond = false;

    int m_address = 5;
    int m_mode = 1;
    int m_auto = 0;
    int m_eoi = 1;
    int m_eos = 0;
    int m_eotEnable = 0;
    int m_eotChar = 0;
    int m_readTimeoutMs = 500;
};
