/*
 * Dialog that edits the ring generator settings. Its fields open with the values Load reads from
 * the profile. OK copies every field into a fresh settings struct, and only when all of them pass
 * their range checks does it replace Params() and write the profile.
 */
#include "tests/RingGeneratorDlg.h"

#include <QGridLayout>

#include "platform/Profile.h"
#include "tests/BuilderPictures.h"
#include "ui/controls/NumericSpin.h"

CRingGeneratorDlg::CRingGeneratorDlg(QWidget* parent)
    : QDialog(parent), m_params(RingGeneratorParams::Load(CurrentProfile()))
{
    setWindowTitle(QStringLiteral("Create Ring Generator"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new CRingSignalPicture(this), 0, 0, 1, 4, Qt::AlignHCenter);
    m_ringVoltage = AddBuilderField(layout, 1, QStringLiteral("Ring Amplitude (Vr)"), QStringLiteral("Vrms"), this);
    m_frequency = AddBuilderField(layout, 2, QStringLiteral("Ring Frequency"), QStringLiteral("Hz"), this);
    m_dcLevel = AddBuilderField(layout, 3, QStringLiteral("DC Level (Vdc)"), QStringLiteral("V"), this);
    m_onTime = AddBuilderField(layout, 4, QStringLiteral("Ring time (Ton)"), QStringLiteral("sec"), this);
    m_offTime = AddBuilderField(layout, 5, QStringLiteral("Off Time (Toff)"), QStringLiteral("sec"), this);
    AddOkCancel(layout, 6, 4, this);

    // The dc level spin keeps its default range; only these spins get explicit limits.
    m_ringVoltage.spin->SetRange(0, 300);
    m_frequency.spin->SetRange(0.00001, 5000);
    // Both time spins share the same limits and a 0.1 step.
    for (const BuilderField* time : {&m_onTime, &m_offTime}) {
        time->spin->SetRange(0, 2e9);
        time->spin->SetStep(0.1);
    }
    m_ringVoltage.Show(m_params.ringVoltage);
    m_frequency.Show(m_params.frequency);
    m_dcLevel.Show(m_params.dcLevel);
    m_onTime.Show(m_params.onTime);
    m_offTime.Show(m_params.offTime);
}

void CRingGeneratorDlg::accept()
{
    RingGeneratorParams typed;
    // The checks use RingGeneratorParams' ranges, not the spin limits. Short-circuiting stops at
    // the first field that fails, leaving the dialog open and m_params unchanged.
    if (!m_ringVoltage.Take(RingGeneratorParams::RING_VOLTAGE_RANGE, typed.ringVoltage) ||
        !m_frequency.Take(RingGeneratorParams::FREQUENCY_RANGE, typed.frequency) ||
        !m_dcLevel.Take(RingGeneratorParams::DC_LEVEL_RANGE, typed.dcLevel) ||
        !m_onTime.Take(RingGeneratorParams::TIME_RANGE, typed.onTime) ||
        !m_offTime.Take(RingGeneratorParams::TIME_RANGE, typed.offTime))
        return;
    // Reached only when all five fields were taken, so the profile never gets a partly checked
    // set.
    m_params = typed;
    m_params.Save(CurrentProfile());
    QDialog::accept();
}
