// The auto-detection scan: visits every place an instrument could answer for
// the session's IO type and leaves a connection open at the next one that
// does. The caller identifies what answered and calls again to go on. The
// transport of the IO type knows its candidates; it opens them through the
// session, so the session's settings follow the scan.

#include <cmath>

#include "io/InstrumentIO.h"

int CInstrumentIO::ScanNext(std::string& interfaceName, int& address, bool restart, double timeoutMs)
{
    const int timeout = std::isfinite(timeoutMs) ? static_cast<int>(timeoutMs) : 0;
    if (!UseTransport(m_ioType))
        return -1;
    return m_transport->ScanNext(*this, interfaceName, address, restart, timeout);
}

int CInstrumentIO::OpenCandidate(int ioType, const std::string& name, int address, int timeoutMs)
{
    return OpenGpib(ioType, name, address, timeoutMs);
}

void CInstrumentIO::SetCandidateTimeout(int milliseconds) { SetTimeout(milliseconds); }

void CInstrumentIO::SetCandidateBoard(int boardIndex) { m_boardIndex = boardIndex; }

void CInstrumentIO::CloseCandidate()
{
    if (m_open)
        Close();
}

void CInstrumentIO::AdoptCandidate(int comPort)
{
    m_comPort = comPort;
    MarkOpen();
}

void CInstrumentIO::SetCandidateComPort(int comPort) { m_comPort = comPort; }

TransportSettings CInstrumentIO::CandidateSettings() const { return CurrentSettings(); }
