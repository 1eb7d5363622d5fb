#pragma once
// The maker's GPIB library as a transport. The library stays loaded while a
// connection is open, and also after a failed open or during a scan, until
// the session closes; closing unloads it.

#include <vector>

#include "io/InstrumentTransport.h"
#include "io/VendorLibrary.h"

class CVendorTransport final : public CInstrumentTransport {
public:
    explicit CVendorTransport(IoLastError& error)
        : CInstrumentTransport(error)
    {
    }
    ~CVendorTransport() override;

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override;
    bool HoldsResources() const override { return m_vendor.IsLoaded(); }
    int Write(const std::string& command) override;
    int Query(const std::string& command, std::string& reply, int maxLen) override;
    int ReadRaw(uint8_t* buffer, int maxLen, int& count) override;
    int Clear() override;
    void SetTimeout(int milliseconds) override;
    int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                 int timeoutMs) override;

private:
    // Runs one library call: clears the last error, and on a nonzero result
    // stores it with the library's text for it.
    int VendorResult(int result);

    CVendorLibrary m_vendor;
    int m_sessionId = 0;
    bool m_open = false;

    // Where the scan stands between two steps.
    std::vector<int> m_units; // logical units
    int m_unit = -1;          // index into m_units; -1 before the first
    std::string m_unitName;
    int m_nextAddress = 0;
};
