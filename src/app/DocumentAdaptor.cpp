#include "app/DocumentAdaptor.h"

#include <QDBusError>

#include "app/AutomationCallGate.h"
#include "app/AutomationErrors.h"
#include "app/IoLimits.h"
#include "io/IoStatus.h"
#include "app/KestrixDoc.h"

namespace {

// The characters an interface name may hold: printable ASCII without blanks,
// quotes, backslashes and ';' (a device path, a host, "host:port",
// "host/gpib0,5", "zqib7"). The maker's library gets "name,address", so
// there a ',' would change the address.
bool IsInterfaceNameCharacter(char c, short ioType)
{
    if (c <= ' ' || c > '~')
        return false;
    if (c == ',' && ioType == VendorGpib)
        return false;
    return c != '"' && c != '\'' && c != '\\' && c != ';';
}

bool Within(int value, int maximum) { return value >= 0 && value <= maximum; }

// "" when Open can take its arguments; else which one is wrong and why. The
// numbers are checked like the I/O configuration dialog checks them.
QString OpenArgumentProblem(short ioType, const QByteArray& name, short address, short timeoutMs)
{
    if (name.size() > kMaxInterfaceNameBytes)
        return QStringLiteral("The interface name has %1 characters; at most %2 are allowed.")
            .arg(name.size())
            .arg(kMaxInterfaceNameBytes);
    for (const char c : name) {
        if (!IsInterfaceNameCharacter(c, ioType))
            return QStringLiteral("The argument interfaceName \"%1\" holds a character that an interface name "
                                  "cannot have.")
                .arg(QString::fromLatin1(name));
    }
    if (!Within(address, IO_MAX_ADDRESS))
        return QStringLiteral("The argument address is %1; it must be 0 to %2.").arg(address).arg(IO_MAX_ADDRESS);
    // A short holds at most 32767 ms; the dialog's own limit is the rule.
    if (!Within(timeoutMs, IO_MAX_TIMEOUT_MS))
        return QStringLiteral("The argument timeoutMs is %1; it must be 0 to %2.")
            .arg(timeoutMs)
            .arg(IO_MAX_TIMEOUT_MS);
    return {};
}

} // namespace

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
    SendError(QString::fromLatin1(kAutomationBusyError), QString::fromLatin1(m_gate.BusyText()));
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
    const QString problem = OpenArgumentProblem(ioType, name, address, timeoutMs);
    if (!problem.isEmpty()) {
        SendError(QDBusError::errorString(QDBusError::InvalidArgs), problem);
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
