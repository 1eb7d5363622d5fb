#pragma once
// Resource strings as engineers write them for VISA, and the session's
// connection settings they stand for:
//
//   TCPIP[n]::host::port::SOCKET      LAN, raw SCPI socket     "host:port"
//   TCPIP[n]::host[::inst0]::INSTR    LAN, VXI-11              "host"
//   TCPIP[n]::host::gpib0,5::INSTR    LAN, VXI-11 gateway      "host/gpib0,5"
//   GPIB[n]::address::INSTR           NI-488.2, board n        "gpib<n>"
//   GPIB-VENDOR[n]::address::INSTR    the maker's library (configured name)
//   name::address::INSTR              the maker's library on interface name
//   ASRLn::INSTR                      serial port COMn
//   ASRL/dev/ttyUSB0::INSTR           serial port on that device
//   PROLOGIX/dev/ttyUSB0::address     Prologix adapter on a serial device
//   PROLOGIXn::address                Prologix adapter on COMn
//   PROLOGIX::host::port::address     Prologix adapter on TCP
//   SIM                               simulated operation
//
// Interface types and keywords are matched without regard to case; host
// names and device paths are kept as written. Qt-free.

#include <optional>
#include <string>

struct IoResource {
    int ioType = 3;
    // Empty for a GPIB-VENDOR resource: the configured interface name stays.
    std::string interfaceName;
    bool keepsInterfaceName = false;
    int address = -1;    // -1: the resource names none (the configured one stays)
    int boardIndex = -1; // -1: unchanged
    int comPort = -1;    // -1: unchanged
};

// The settings, or nothing with a message in error that names what is wrong.
std::optional<IoResource> ParseResource(const std::string& text, std::string& error);

// The resource string for connection settings (empty when they name none, as
// for a serial port whose COM number is out of range).
std::string FormatResource(int ioType, const std::string& interfaceName, int address, int boardIndex, int comPort);
