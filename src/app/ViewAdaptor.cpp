/*
 * Exposes the view's reset and measurements over D-Bus, refusing calls while the shared call gate
 * reports busy and holding a gate call object for the rest of each accepted call. Refusals answer
 * a D-Bus caller with an error reply; the method's own return value then serves only direct
 * callers.
 */
#include "app/ViewAdaptor.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <vector>

#include "app/AutomationCallGate.h"
#include "app/AutomationErrors.h"
#include "ui/mainview/AcsrcView.h"

namespace {

QList<double> ToList(const std::vector<double>& values) { return QList<double>(values.begin(), values.end()); }

} // namespace

CViewAdaptor::CViewAdaptor(CACsrcView& view, CAutomationCallGate& gate, QObject* parent)
    : QObject(parent), m_view(view), m_gate(gate)
{
}

QString CViewAdaptor::ResourceID() const { return m_view.ResourceID(); }

void CViewAdaptor::SetConnection(const QDBusConnection& connection, const QString& path)
{
    m_connection = connection;
    m_path = path;
}

// Clients that watch the property learn of a change like of any other
// D-Bus property: org.freedesktop.DBus.Properties.PropertiesChanged.
void CViewAdaptor::SetResourceID(const QString& text)
{
    // An unchanged value sets nothing and emits no signal.
    if (text == m_view.ResourceID())
        return;
    m_view.SetResourceID(text);
    // The view is updated even without a connection; only the notification is skipped.
    if (!m_connection.isConnected())
        return;
    QDBusMessage changed = QDBusMessage::createSignal(m_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    // The standard argument order: interface name, map of changed properties, then the list of
    // invalidated ones, here empty.
    changed << QStringLiteral("Tarvone.View") << QVariantMap{{QStringLiteral("ResourceID"), text}} << QStringList();
    m_connection.send(changed);
}

bool CViewAdaptor::Refused()
{
    if (!m_gate.IsBusy())
        return false;
    // Only a call that arrived over D-Bus gets the error reply; the true return still makes the
    // caller stop with its neutral result.
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(kAutomationBusyError), QString::fromLatin1(m_gate.BusyText()));
    return true;
}

bool CViewAdaptor::CountRefused(short count)
{
    // The count is a short, so valid values are 1 to 32767; for example 0 or -3 is refused with
    // InvalidArgs.
    if (count >= 1)
        return false;
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("The number of samples is %1; it must be 1 to 32767.").arg(count));
    return true;
}

void CViewAdaptor::Reset()
{
    if (Refused())
        return;
    CAutomationCallGate::Call call(m_gate);
    m_view.Reset();
}

double CViewAdaptor::MeasureVoltage()
{
    if (Refused())
        return 0.0;
    CAutomationCallGate::Call call(m_gate);
    return m_view.MeasureVoltage();
}

double CViewAdaptor::MeasureCurrent()
{
    if (Refused())
        return 0.0;
    CAutomationCallGate::Call call(m_gate);
    return m_view.MeasureCurrent();
}

bool CViewAdaptor::MeasureVoltageArray(short count, short unused, QList<double>& samples)
{
    // Cleared first so any refused call returns an empty array alongside false.
    samples.clear();
    if (Refused() || CountRefused(count))
        return false;
    CAutomationCallGate::Call call(m_gate);
    std::vector<double> values;
    const bool measured = m_view.MeasureVoltageArray(values, count, unused);
    samples = ToList(values);
    return measured;
}

bool CViewAdaptor::MeasureCurrentArray(short count, short unused, QList<double>& samples)
{
    samples.clear();
    if (Refused() || CountRefused(count))
        return false;
    CAutomationCallGate::Call call(m_gate);
    std::vector<double> values;
    const bool measured = m_view.MeasureCurrentArray(values, count, unused);
    samples = ToList(values);
    return measured;
}
