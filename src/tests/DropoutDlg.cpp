/*
 * Builds the dropout dialog from the DropoutParams kept in the profile: three builder rows and a
 * group of three trigger buttons indexed by DropoutTrigger. On OK every field is read into a new
 * DropoutParams, stopping at the first field Take rejects. Only a complete set replaces m_params
 * and is saved to the profile before the dialog closes.
 */
#include "tests/DropoutDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Profile.h"
#include "ui/controls/NumericSpin.h"

CDropoutDlg::CDropoutDlg(QWidget* parent) : QDialog(parent), m_params(DropoutParams::Load(CurrentProfile()))
{
    setWindowTitle(QStringLiteral("Configure Dropout Test"));
    auto* layout = new QGridLayout(this);
    // Rows 0 to 2 are the fields, row 3 the trigger group across four columns, row 4 OK and
    // Cancel.
    m_cycles = AddBuilderField(layout, 0, QStringLiteral("Number of Cycles to dropout"), QString(), this);
    m_voltage = AddBuilderField(layout, 1, QStringLiteral("Dropout Voltage"), QStringLiteral("V"), this);
    m_phase = AddBuilderField(layout, 2, QStringLiteral("Starting phase angle"), QStringLiteral("deg"), this);
    auto* group = new QGroupBox(QStringLiteral("Trigger Measurements"), this);
    auto* choices = new QVBoxLayout(group);
    const char* texts[] = {"None", "Start of dropout", "End of  Dropout"};
    // The buttons share one group box, so at most one of them stays checked.
    for (int i = 0; i < 3; ++i) {
        m_trigger[i] = new QRadioButton(QString::fromLatin1(texts[i]), group);
        choices->addWidget(m_trigger[i]);
    }
    layout->addWidget(group, 3, 0, 1, 4);
    AddOkCancel(layout, 4, 4, this);

    // These limits bound the spins only; OK checks the DropoutParams ranges.
    m_phase.spin->SetRange(0, 360);
    m_phase.spin->SetStep(0.05);
    m_voltage.spin->SetRange(0, 425);
    m_voltage.spin->SetStep(0.25);
    m_cycles.spin->SetRange(0, 200000);
    m_cycles.spin->SetStep(0.25);
    m_cycles.spin->SetDigits(3);

    m_cycles.Show(m_params.cycles);
    m_voltage.Show(m_params.voltage);
    m_phase.Show(m_params.phase);
    // The loaded trigger indexes the array directly, so it must be 0, 1 or 2.
    m_trigger[m_params.trigger]->setChecked(true);
}

void CDropoutDlg::accept()
{
    DropoutParams typed;
    // The || chain stops at the first rejected field; m_params is untouched and the dialog stays
    // open.
    if (!m_cycles.Take(DropoutParams::CYCLES_RANGE, typed.cycles) ||
        !m_voltage.Take(DropoutParams::VOLTAGE_RANGE, typed.voltage) ||
        !m_phase.Take(DropoutParams::PHASE_RANGE, typed.phase))
        return;
    // Start is the fallback when neither None nor End is checked.
    typed.trigger = m_trigger[DROPOUT_TRIGGER_NONE]->isChecked()  ? DROPOUT_TRIGGER_NONE
                    : m_trigger[DROPOUT_TRIGGER_END]->isChecked() ? DROPOUT_TRIGGER_END
                                                                  : DROPOUT_TRIGGER_START;
    m_params = typed;
    m_params.Save(CurrentProfile());
    QDialog::accept();
}
