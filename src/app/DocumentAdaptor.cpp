#include "app/DocumentAdaptor.h"

#include <QDBusError>

#include "app/AutomationCallGate.h"
#include "app/AutomationErrors.h"
#include "app/KestrixDoc.h"

CDocumentAdaptor::CDocumentAdaptor(CKestrixDoc& document, CAutomationCallGate& gate, QObject* parent)
    : QObject(parent), m_document(document), m_gate(gate)
{
}

void CDocumentAdaptor::SendError(const QString& name, const QString& text)
{
    if (calledFromDBus())
        sendErrorReply(name, text);
}

bool CDocumentAdaptor::Refused()
{
    if (!m_gate.IsBusy())
        return false;
    SendError(QString::fromLatin1(kAutomationBusyError), QString::fromLatin1(kAutomationBusyText));
    return true;
}

void CDocumentAdaptor::Reset()
{
    if (Refused())
        return;
    CAutomationCallGate::Call call(m_gate);
    try {
        m_document.Reset();
    } catch (const std::exception& e) {
        SendError(QString::fromLatin1(kAutomationFailedError), QString::fromLatin1(e.what()));
    }
}

bool CDocumentAdaptor::Open(short ioType, const QString& interfaceName, short address, short timeoutMs)
{
    if (Refused())
        return false;
    // The session keeps 8-bit text; a character outside Latin-1 becomes '?'.
    const QByteArray name = interfaceName.toLatin1();
    if (name.size() > kMaxInterfaceNameBytes) {
        SendError(QDBusError::errorString(QDBusError::InvalidArgs),
                  QStringLiteral("The interface name has %1 characters; at most %2 are allowed.")
                      .arg(name.size())
                      .arg(kMaxInterfaceNameBytes));
        return false;
    }
    CAutomationCallGate::Call call(m_gate);
    return m_document.Open(ioType, name.toStdString(), address, timeoutMs);
}

bool CDocumentAdaptor::MeasureVoltCurr(double& voltage, double& current)
{
    voltage = 0;
    current = 0;
    if (Refused())
        return false;
    CAutomationCallGate::Call call(m_gate);
    return m_document.MeasureVoltCurr(voltage, current);
}

bool CDocumentAdaptor::SetOutput(double volts, double amps, short on)
{
    if (Refused())
        return false;
    CAutomationCallGate::Call call(m_gate);
    return m_document.SetOutput(volts, amps, on);
}
