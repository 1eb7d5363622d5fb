#pragma once
// The RS-232 port as a transport (CSerialPort). Opening puts the source in
// remote state; replies keep their newline; long replies are read in chunks.

#include "io/InstrumentTransport.h"
#include "io/SerialPort.h"

class CSerialTransport final : public CInstrumentTransport {
public:
    explicit CSerialTransport(IoLastError& error)
        : CInstrumentTransport(error)
    {
    }

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override;
    int Write(const std::string& command) override;
    int Query(const std::string& command, std::string& reply, int maxLen) override;
    int ReadChunk(uint8_t* buffer, const std::string& terminators, int maxLen, bool& timedOut) override;
    int Clear() override;
    int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                 int timeoutMs) override;

private:
    void TakeLastError() { SetLastError(m_port.GetLastErrorNumber(), m_port.GetLastErrorText()); }

    CSerialPort m_port;
    bool m_open = false;
    int m_scanComPort = 1; // the next COM port the scan tries
};
