#pragma once
// NI-488.2 as a transport: a device descriptor for the instrument's address
// on a board (CNiGpibPort).

#include "io/InstrumentTransport.h"
#include "io/NiGpibPort.h"

class CNiGpibTransport final : public CInstrumentTransport {
public:
    explicit CNiGpibTransport(IoLastError& error)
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
    int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                 int timeoutMs) override;

private:
    void TakeLastError() { SetLastError(m_port.GetLastErrorNumber(), m_port.GetLastErrorText()); }

    CNiGpibPort m_port;
    bool m_open = false;
    // Where the scan stands between two steps.
    int m_scanBoard = 0;
    int m_scanAddress = 0;
};
