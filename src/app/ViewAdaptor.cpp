#include "app/ViewAdaptor.h"

#include <QDBusError>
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

void CViewAdaptor::SetResourceID(const QString& text) { m_view.SetResourceID(text); }

bool CViewAdaptor::Refused()
{
    if (!m_gate.IsBusy())
        return false;
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(kAutomationBusyError), QString::fromLatin1(kAutomationBusyText));
    return true;
}

bool CViewAdaptor::CountRefused(short count)
{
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
