/*
 * Adapts CSerialPort to the transport interface. Open, Write, Query, ReadChunk and Clear forward
 * to the port, and on failure copy its error number and text into the shared last error. ScanNext
 * tries COM ports 1 to 4, one per call, and hands each port that opens to the host. m_open records
 * whether the port is held, so Close on a transport that is not open does nothing.
 */
#include "io/SerialTransport.h"

#include "io/IoStatus.h"

namespace {
constexpr int kLastComPort = 4;
constexpr int kScanTimeoutMs = 1000;
constexpr int kTwoStopBits = 2;

// Parities 1 and 2 get 7 data bits and any other value gets 8; parity 0, for example, gives 8.
int DataBitsFor(int parity) { return parity == 1 || parity == 2 ? 7 : 8; }
} // namespace

int CSerialTransport::Type() const { return SerialPort; }

int CSerialTransport::Open(TransportSettings& settings)
{
    m_port.Configure(settings.comPort, settings.baudRate, settings.parity, settings.timeoutMs,
                     DataBitsFor(settings.parity));
    // A resource string may name the device itself ("ASRL/dev/ttyUSB0").
    m_port.SetDevicePath(settings.interfaceName.rfind("/dev/", 0) == 0 ? settings.interfaceName : std::string());
    // The port's own text follows the fixed prefix, so the caller sees the system's reason.
    if (m_port.Open() != 0) {
        SetLastError(IO_OPEN_FAILED, "Failed to open serial port; " + m_port.GetLastErrorText());
        return IO_OPEN_FAILED;
    }
    // Puts the source in remote state.
    if (m_port.Write("SYST:REM") == 0) {
        // If the remote command cannot be sent, the port is closed again and m_open stays false,
        // so a later Close does nothing; this path returns 1.
        TakeLastError();
        m_port.Close();
        return 1;
    }
    m_open = true;
    return IO_OK;
}

int CSerialTransport::Close()
{
    if (!m_open)
        return IO_OK;
    // m_open is cleared before the close, so a failing close is reported once and never retried by
    // a second Close.
    m_open = false;
    const int status = m_port.Close();
    if (status != 0)
        SetLastError(status, "Failed to close the serial port.");
    return status;
}

int CSerialTransport::Write(const std::string& command)
{
    if (m_port.Write(command) == 0) {
        TakeLastError();
        return IO_WRITE_FAILED;
    }
    return IO_OK;
}

int CSerialTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    // The serial reply keeps its newline.
    if (m_port.Query(command, reply, maxLen) == 0) {
        TakeLastError();
        return IO_READ_FAILED;
    }
    LogReply(reply);
    return IO_OK;
}

int CSerialTransport::ReadChunk(uint8_t* buffer, const std::string& terminators, int maxLen, bool& timedOut)
{
    // Every chunk read leaves its own outcome, so a caller that checks the
    // last error after each chunk never sees an older failure.
    const int count = m_port.Read(buffer, terminators, maxLen);
    TakeLastError();
    // This tells a silent source apart from a failing device, since both can return fewer bytes.
    timedOut = m_port.TimedOut();
    return count;
}

int CSerialTransport::Clear()
{
    if (m_port.Purge() != 0) {
        TakeLastError();
        return SERIAL_PURGE_FAILED;
    }
    return 0;
}

int CSerialTransport::ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                               int timeoutMs)
{
    (void)interfaceName;
    (void)address;
    (void)timeoutMs;
    // Each call tries one port and advances the counter. After restart the calls try COM1, COM2,
    // COM3 and COM4, then return -1 with candidate port -1 until the next restart.
    if (restart)
        m_scanComPort = 1;
    host.CloseCandidate();
    if (m_scanComPort > kLastComPort) {
        host.SetCandidateComPort(-1);
        return -1;
    }
    // The counter moves on before the open, so a port that fails is not tried again in this scan.
    const int port = m_scanComPort++;
    const TransportSettings settings = host.CandidateSettings();
    m_port.Configure(port, settings.baudRate, settings.parity, kScanTimeoutMs, DataBitsFor(settings.parity));
    m_port.SetStopBitsCode(kTwoStopBits);
    // The path is cleared so the COM number's own mapping chooses the device, not a path left over
    // from Open.
    m_port.SetDevicePath({});
    if (m_port.Open() != 0) {
        TakeLastError();
        return -1;
    }
    m_open = true;
    host.AdoptCandidate(port);
    // The port stays open and adopted either way. This returns 0 when SYST:REM was written and 1
    // when the write failed.
    return m_port.Write("SYST:REM") != 0 ? 0 : 1;
}
