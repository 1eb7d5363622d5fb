/*
 * Dialog that edits the surge/sag settings, opening with the profile's values. OK saves them only
 * when all four fields fall within SurgeSagParams' ranges.
 */
#include "tests/SurgeSagDlg.h"

#include <QGridLayout>

#include "platform/Profile.h"
#include "tests/BuilderPictures.h"

CSurgeSagDlg::CSurgeSagDlg(QWidget* parent) : QDialog(parent), m_params(SurgeSagParams::Load(CurrentProfile()))
{
    setWindowTitle(QStringLiteral("Create Surge Sag"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new CSurgeSagPicture(this), 0, 0, 1, 4, Qt::AlignHCenter);
    m_voltage = AddBuilderField(layout, 1, QStringLiteral("Surge/Sag Voltage"), QStringLiteral("V"), this);
    m_t1 = AddBuilderField(layout, 2, QStringLiteral("T1"), QStringLiteral("sec"), this);
    m_t2 = AddBuilderField(layout, 3, QStringLiteral("T2"), QStringLiteral("sec"), this);
    m_t3 = AddBuilderField(layout, 4, QStringLiteral("T3"), QStringLiteral("sec"), this);
    AddOkCancel(layout, 5, 4, this);
    // The spins keep their default range, step and digits.
    m_voltage.Show(m_params.voltage);
    m_t1.Show(m_params.t1);
    m_t2.Show(m_params.t2);
    m_t3.Show(m_params.t3);
}

void CSurgeSagDlg::accept()
{
    SurgeSagParams typed;
    // The first failing field stops the checks and keeps the dialog open. Nothing is saved, and
    // Params() keeps the previous values.
    if (!m_voltage.Take(SurgeSagParams::VOLTAGE_RANGE, typed.voltage) ||
        !m_t1.Take(SurgeSagParams::TIME_RANGE, typed.t1) || !m_t2.Take(SurgeSagParams::TIME_RANGE, typed.t2) ||
        !m_t3.Take(SurgeSagParams::TIME_RANGE, typed.t3))
        return;
    m_params = typed;
    m_params.Save(CurrentProfile());
    QDialog::accept();
}
