#pragma once
// The LAN IO type. Its interface name is the instrument's address, in one of
// these forms:
//
//   host:port        a raw SCPI socket (host: an empty port means 5025)
//   host             VXI-11, device inst0
//   host/inst0       VXI-11 with a device name; a LAN/GPIB gateway names
//   host/gpib0,5     its GPIB instruments so
//
// host is a DNS name, a dotted IPv4 address, or an IPv6 address in brackets
// ("[fe80::1]:5025"). MakeLanTransport is the one place that decides which
// transport carries an address.

#include <memory>
#include <optional>
#include <string>

#include "io/InstrumentTransport.h"

struct LanAddress {
    enum class Kind { RawSocket, Vxi11 };
    Kind kind = Kind::RawSocket;
    std::string host;   // without brackets
    int port = 5025;    // raw socket
    std::string device; // VXI-11: "inst0", "gpib0,5", ...
};

constexpr int kDefaultScpiPort = 5025;

// The address, or nothing with a message in error that names what is wrong.
std::optional<LanAddress> ParseLanAddress(const std::string& text, std::string& error);
// The address written back in the form ParseLanAddress reads.
std::string FormatLanAddress(const LanAddress& address);
// Whether a host name or address is well formed (no lookup); else a message.
bool CheckHostName(const std::string& host, std::string& error);

// The transport that carries the address.
std::unique_ptr<CInstrumentTransport> MakeLanTransport(const LanAddress& address, IoLastError& error);

// The session's transport for the LAN type: on each open it parses the
// interface name and opens the transport MakeLanTransport chooses.
class CLanTransport final : public CInstrumentTransport {
public:
    explicit CLanTransport(IoLastError& error)
        : CInstrumentTransport(error)
    {
    }

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override;
    int Write(const std::string& command) override;
    int Query(const std::string& command, std::string& reply, int maxLen) override;
    int ReadRaw(uint8_t* buffer, int maxLen, int& count) override;
    int Clear() override;
    void SetTimeout(int milliseconds) override;
    bool ReadsRepliesWhole() const override { return m_inner && m_inner->ReadsRepliesWhole(); }
    // Tries the configured address, once.
    int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                 int timeoutMs) override;

private:
    std::unique_ptr<CInstrumentTransport> m_inner;
    bool m_scanned = false;
};
