/*
 * Inrush variant of the builder dialog: InrushParams come from the profile into two fields, and OK
 * takes both into a new InrushParams. It keeps the dialog open when either is rejected and
 * otherwise stores the values and saves them to the profile.
 */
#include "tests/InrushDlg.h"

#include <QGridLayout>

#include "platform/Profile.h"
#include "ui/controls/NumericSpin.h"

CInrushDlg::CInrushDlg(QWidget* parent) : QDialog(parent), m_params(InrushParams::Load(CurrentProfile()))
{
    setWindowTitle(QStringLiteral("Configure Inrush Current Test"));
    auto* layout = new QGridLayout(this);
    m_voltage = AddBuilderField(layout, 0, QStringLiteral("Final Line Voltage"), QStringLiteral("V"), this);
    m_phase = AddBuilderField(layout, 1, QStringLiteral("Turn On Phase Angle"), QStringLiteral("deg"), this);
    AddOkCancel(layout, 2, 4, this);
    // Spin limits only; the values are checked on OK against the InrushParams ranges.
    m_phase.spin->SetRange(0, 360);
    m_phase.spin->SetStep(0.5);
    m_voltage.spin->SetRange(0, 300);
    m_voltage.spin->SetStep(0.1);
    m_voltage.Show(m_params.voltage);
    m_phase.Show(m_params.phase);
}

void CInrushDlg::accept()
{
    InrushParams typed;
    if (!m_voltage.Take(InrushParams::VOLTAGE_RANGE, typed.voltage) ||
        !m_phase.Take(InrushParams::PHASE_RANGE, typed.phase))
        return;
    m_params = typed;
    m_params.Save(CurrentProfile());
    QDialog::accept();
}
