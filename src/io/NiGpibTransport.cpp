/*
 * Adapts CNiGpibPort to the session's transport interface. On each port failure, TakeLastError
 * copies the port's error into the session's last error, and the call returns an IoStatus number.
 * ScanNext walks boards 0 to 3 and addresses 0 to 30 through the scan host.
 */
#include "io/NiGpibTransport.h"

#include "io/IoStatus.h"
#include "platform/Format.h"

namespace {
constexpr int kLastAddress = 30;
constexpr int kLastBoard = 3;
} // namespace

int CNiGpibTransport::Type() const { return NiGpib; }

int CNiGpibTransport::Open(TransportSettings& settings)
{
    m_port.Configure(settings.timeoutMs, settings.address, settings.boardIndex);
    if (m_port.Open() != 0) {
        TakeLastError();
        return IO_OPEN_FAILED;
    }
    // The driver works in fixed timeout steps; keep the one it settled on.
    settings.timeoutMs = m_port.GetTimeout();
    m_open = true;
    return IO_OK;
}

int CNiGpibTransport::Close()
{
    if (!m_open)
        return IO_OK;
    // Marked closed before the port call, so a later Close after a failed one returns IO_OK
    // without retrying.
    m_open = false;
    const int status = m_port.Close();
    if (status != 0)
        TakeLastError();
    return status;
}

int CNiGpibTransport::Write(const std::string& command)
{
    if (m_port.Write(command) == 0) {
        TakeLastError();
        return IO_WRITE_FAILED;
    }
    return IO_OK;
}

int CNiGpibTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    if (m_port.Query(command, reply, maxLen) == 0) {
        TakeLastError();
        return IO_READ_FAILED;
    }
    LogReply(reply);
    return IO_OK;
}

int CNiGpibTransport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    count = m_port.Read(buffer, maxLen, true);
    if (count == 0) {
        TakeLastError();
        return IO_READ_FAILED;
    }
    return IO_OK;
}

int CNiGpibTransport::Clear()
{
    if (m_port.Clear() != 0) {
        TakeLastError();
        return IO_WRITE_FAILED;
    }
    return 0;
}

int CNiGpibTransport::ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                               int timeoutMs)
{
    if (restart) {
        m_scanBoard = 0;
        m_scanAddress = 0;
    }
    while (m_scanBoard <= kLastBoard) {
        // The cursor moves past the candidate before it is tried, so the next call resumes after a
        // found instrument. After board 0, address 30, comes board 1, address 0.
        const int candidate = m_scanAddress++;
        const int board = m_scanBoard;
        if (m_scanAddress > kLastAddress) {
            m_scanAddress = 0;
            ++m_scanBoard;
        }
        const std::string name = Format("gpib%d", board);
        // The host is told the board separately from the interface name passed to OpenCandidate.
        host.SetCandidateBoard(board);
        if (host.OpenCandidate(NiGpib, name, candidate, timeoutMs) == IO_OK) {
            interfaceName = name;
            address = candidate;
            return 0;
        }
    }
    return -1;
}
