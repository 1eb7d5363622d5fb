// The document's automation methods. None shows a message: the client gets
// the result (or, for Reset, the failure) and the person at the program sees
// nothing.

#include "app/KestrixDoc.h"

void CKestrixDoc::Reset()
{
    m_instrument->DeviceClear();
    m_instrument->Reset();
    // The source may have nothing to abort; like the Reset Source button,
    // the status of this write is not examined.
    m_instrument->Session().Write("ABORT");
    UpdateAllViews(HINT_REFRESH);
}

bool CKestrixDoc::Open(int ioType, const std::string& interfaceName, int address, int timeoutMs)
{
    if (m_instrument)
        m_instrument->Close();
    m_instrument.reset();
    m_instrument = m_factory(false);
    if (m_instrument->OpenGpib(ioType, interfaceName, address, timeoutMs) != 0)
        return false;
    UpdateAllViews(HINT_REFRESH);
    return true;
}

bool CKestrixDoc::MeasureVoltCurr(double& voltage, double& current)
{
    try {
        voltage = m_instrument->MeasureVoltageAc();
        current = m_instrument->FetchCurrentAc();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CKestrixDoc::SetOutput(double volts, double amps, int on)
{
    try {
        m_instrument->SetVoltage(volts, false);
        m_instrument->SetCurrentLimit(amps);
        m_instrument->SetOutputState(on != 0);
    } catch (const std::exception&) {
        return false;
    }
    // The views read the new values back: the main view's next measurement
    // triggers at the voltage it holds, which must not undo the client's.
    UpdateAllViews(HINT_OUTPUT);
    return true;
}
