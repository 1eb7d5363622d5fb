#pragma once
// GPIB through a Prologix GPIB-USB or GPIB-Ethernet adapter. The interface
// name says where the adapter is: a serial device ("/dev/ttyUSB0"), a COM
// number as the serial port maps it ("COM3"), or a TCP address
// ("host:1234"; an empty port means 1234). The address is the instrument's
// GPIB primary address (0 to 30).
//
// Opening puts the adapter in controller mode without automatic reads,
// with EOI on the last byte of each command and no terminator appended
// (++mode 1, ++auto 0, ++eoi 1, ++eos 3), addresses the instrument
// (++addr N) and asks ++ver to prove that an adapter is there. Every read
// is ++read eoi: the adapter reads until the instrument asserts EOI.
// Command bytes that the adapter would take as its own (CR, LF, ESC, "+")
// go escaped, so any command reaches the instrument unchanged. Device clear
// is ++clr.

#include "io/InstrumentTransport.h"
#include "io/StreamChannel.h"

class CPrologixTransport final : public CInstrumentTransport {
public:
    explicit CPrologixTransport(IoLastError& error)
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
    void SetTimeout(int milliseconds) override { m_channel.SetTimeout(milliseconds); }
    bool ReadsRepliesWhole() const override { return true; }
    // Tries the configured adapter and address, once.
    int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                 int timeoutMs) override;

    // The command as the adapter must receive it: special bytes escaped,
    // then a newline.
    static std::string Escape(const std::string& command);

private:
    int Fail(int status, const char* operation);

    CStreamChannel m_channel;
    std::string m_where; // the adapter, for messages
    bool m_scanned = false;
};

constexpr int kPrologixTcpPort = 1234;
