// The auto-detection scan: visits every place an instrument could answer for
// the session's IO type and leaves a connection open at the next one that
// does. The caller identifies what answered and calls again to go on.

#include <cmath>

#include "io/InstrumentIO.h"
#include "platform/Format.h"

namespace {
constexpr int kLastAddress = 30;
constexpr int kLastNiBoard = 3;
constexpr int kLastComPort = 4;
constexpr int kVendorProbeTimeoutMs = 100;
constexpr int kSerialScanTimeoutMs = 1000;
constexpr int kTwoStopBits = 2;
} // namespace

int CInstrumentIO::ScanNext(std::string& interfaceName, int& address, bool restart, double timeoutMs)
{
    const int timeout = std::isfinite(timeoutMs) ? static_cast<int>(timeoutMs) : 0;
    switch (m_ioType) {
    case VendorGpib:
        return ScanNextVendor(interfaceName, address, restart, timeout);
    case NiGpib:
        return ScanNextNi(interfaceName, address, restart, timeout);
    case SerialPort:
        return ScanNextSerial(restart);
    default:
        return -1;
    }
}

int CInstrumentIO::ScanNextVendor(std::string& interfaceName, int& address, bool restart, int timeoutMs)
{
    if (restart) {
        m_scan = ScanPosition{};
        if (!m_vendor.IsLoaded() && m_vendor.Load() != CVendorLibrary::LoadResult::Loaded)
            return -1;
        m_scan.units = m_vendor.InterfaceUnits();
        m_scan.address = kLastAddress + 1;
    }
    for (;;) {
        if (m_scan.address > kLastAddress) {
            if (++m_scan.unit >= static_cast<int>(m_scan.units.size()))
                return -1;
            // Closing a candidate unloads the library; the name needs it.
            if (!m_vendor.IsLoaded() && m_vendor.Load() != CVendorLibrary::LoadResult::Loaded)
                return -1;
            if (const int error = m_vendor.InterfaceName(m_scan.units[static_cast<size_t>(m_scan.unit)], m_scan.unitName))
                return error;
            m_scan.address = 0;
        }
        const int candidate = m_scan.address++;
        if (OpenGpib(VendorGpib, m_scan.unitName, candidate, kVendorProbeTimeoutMs) == IO_OK) {
            SetTimeout(timeoutMs);
            interfaceName = m_scan.unitName;
            address = candidate;
            return 0;
        }
    }
}

int CInstrumentIO::ScanNextNi(std::string& interfaceName, int& address, bool restart, int timeoutMs)
{
    if (restart)
        m_scan = ScanPosition{};
    while (m_scan.board <= kLastNiBoard) {
        const int candidate = m_scan.address++;
        const int board = m_scan.board;
        if (m_scan.address > kLastAddress) {
            m_scan.address = 0;
            ++m_scan.board;
        }
        const std::string name = Format("gpib%d", board);
        m_boardIndex = board;
        if (OpenGpib(NiGpib, name, candidate, timeoutMs) == IO_OK) {
            interfaceName = name;
            address = candidate;
            return 0;
        }
    }
    return -1;
}

int CInstrumentIO::ScanNextSerial(bool restart)
{
    if (restart)
        m_scan = ScanPosition{};
    if (m_open)
        Close();
    if (m_scan.comPort > kLastComPort) {
        m_comPort = -1;
        return -1;
    }
    const int port = m_scan.comPort++;
    const int dataBits = m_parity == 1 || m_parity == 2 ? 7 : 8;
    m_serial.Configure(port, m_baudRate, m_parity, kSerialScanTimeoutMs, dataBits);
    m_serial.SetStopBitsCode(kTwoStopBits);
    if (m_serial.Open() != 0) {
        TakeLastError(m_serial);
        return -1;
    }
    m_comPort = port;
    MarkOpen();
    return m_serial.Write("SYST:REM") != 0 ? 0 : 1;
}
