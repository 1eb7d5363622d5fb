/*
 * Builds the phase difference dialog in code, runs the measurement with the two typed thresholds
 * and shows its result. Every field and button is stored in m_controls under its control id, so
 * ControlAs and Text reach them by id. The constructor fills the thresholds from the stored
 * settings, and OnClose writes them back.
 */
#include "tests/PhaseDifferenceDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "io/AcSrcException.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "tests/PhaseDifferenceMeasurement.h"
#include "tests/PowerLineSettings.h"
#include "tests/PowerLineTexts.h"
#include "ui/dialogs/DialogData.h"

namespace {
using M = CPhaseDifferenceMeasurement;
} // namespace

CPhaseDifferenceDlg::CPhaseDifferenceDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent), m_source(source)
{
    setWindowTitle(QStringLiteral("Voltage Phase Difference"));
    auto* layout = new QVBoxLayout(this);
    auto* thresholds = new QGridLayout;
    layout->addLayout(thresholds);
    thresholds->addWidget(new QLabel(QStringLiteral("Internal Voltage Threshold"), this), 0, 0);
    thresholds->addWidget(AddField(IDC_INT_THRESHOLD), 0, 1);
    thresholds->addWidget(new QLabel(QStringLiteral("V"), this), 0, 2);
    thresholds->addWidget(new QLabel(QStringLiteral("External Voltage Threshold"), this), 1, 0);
    thresholds->addWidget(AddField(IDC_EXT_THRESHOLD), 1, 1);
    thresholds->addWidget(new QLabel(QStringLiteral("V"), this), 1, 2);

    auto* group = new QGroupBox(QStringLiteral("Measured phase difference"), this);
    auto* results = new QGridLayout(group);
    results->addWidget(new QLabel(QStringLiteral("Measured "), group), 0, 0);
    QLineEdit* cycles = AddField(IDC_CYCLES);
    results->addWidget(cycles, 0, 1);
    results->addWidget(new QLabel(QStringLiteral("Cycles"), group), 0, 2);
    results->addWidget(new QLabel(QStringLiteral("Min"), group), 1, 0);
    QLineEdit* min = AddField(IDC_MIN);
    results->addWidget(min, 1, 1, 1, 2);
    results->addWidget(new QLabel(QStringLiteral("Max"), group), 2, 0);
    QLineEdit* max = AddField(IDC_MAX);
    results->addWidget(max, 2, 1, 1, 2);
    // The three result fields only show what MeasurePhaseDifference writes into them.
    for (QLineEdit* shown : {cycles, min, max})
        shown->setReadOnly(true);
    layout->addWidget(group);
    layout->addWidget(new QLabel(QStringLiteral("Internal voltage is the reference waveform"), this));

    auto* buttons = new QHBoxLayout;
    auto* measure = new QPushButton(QStringLiteral("Measure"), this);
    measure->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // With autoDefault off, Enter in a threshold field presses Measure rather than Close.
    close->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(measure);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_controls.insert(IDC_MEASURE, measure);
    m_controls.insert(IDC_CLOSE, close);
    connect(measure, &QPushButton::clicked, this, &CPhaseDifferenceDlg::MeasurePhaseDifference);
    connect(close, &QPushButton::clicked, this, &CPhaseDifferenceDlg::OnClose);

    // The settings are read once here; nothing is written back until OnClose.
    const PhaseDifferenceSettings s = PhaseDifferenceSettings::Load(CurrentProfile());
    ControlAs<QLineEdit>(IDC_INT_THRESHOLD)->setText(QString::fromStdString(FieldText(s.internalThreshold)));
    ControlAs<QLineEdit>(IDC_EXT_THRESHOLD)->setText(QString::fromStdString(FieldText(s.externalThreshold)));
}

QLineEdit* CPhaseDifferenceDlg::AddField(int id)
{
    auto* edit = new QLineEdit(this);
    m_controls.insert(id, edit);
    return edit;
}

QString CPhaseDifferenceDlg::Text(int id) const
{
    const auto* edit = ControlAs<QLineEdit>(id);
    // An id with no line edit behind it gives an empty text.
    return edit ? edit->text() : QString();
}

void CPhaseDifferenceDlg::MeasurePhaseDifference()
{
    double internal = 0;
    double external = 0;
    // The check short-circuits, so when the internal threshold is not taken the external one is
    // not read. Nothing is sent to the source until both lie within THRESHOLD_MIN and
    // THRESHOLD_MAX.
    if (!TakeDouble(ControlAs<QLineEdit>(IDC_INT_THRESHOLD), M::THRESHOLD_MIN, M::THRESHOLD_MAX, internal) ||
        !TakeDouble(ControlAs<QLineEdit>(IDC_EXT_THRESHOLD), M::THRESHOLD_MIN, M::THRESHOLD_MAX, external))
        return;
    PhaseDifferenceResult result;
    {
        // The busy cursor lives only inside this block, so it is gone before any prompt appears.
        BusyCursor busy;
        try {
            result = M::Measure(m_source, internal, external);
        } catch (...) {
            // Any exception, not only a failed command, ends the measurement here and leaves every
            // result field as it was.
            ShowPrompt(kErrorRetrievingMeasurements, PromptIcon::Warning);
            return;
        }
    }
    // When nothing was measured, the cycle count keeps its old text while Min and Max show the
    // result's default texts.
    if (!result.measured)
        ShowPrompt(IDS_NO_MEANINGFUL_RESULT, PromptIcon::Warning);
    else
        ControlAs<QLineEdit>(IDC_CYCLES)->setText(QString::number(result.cycles));
    ControlAs<QLineEdit>(IDC_MIN)->setText(QString::fromLatin1(result.minText.c_str()));
    ControlAs<QLineEdit>(IDC_MAX)->setText(QString::fromLatin1(result.maxText.c_str()));
}

void CPhaseDifferenceDlg::OnClose()
{
    PhaseDifferenceSettings s;
    // The thresholds are stored as typed, converted by TextToDouble without the range check that
    // Measure applies.
    s.internalThreshold = TextToDouble(Text(IDC_INT_THRESHOLD).toLatin1().toStdString());
    s.externalThreshold = TextToDouble(Text(IDC_EXT_THRESHOLD).toLatin1().toStdString());
    s.Save(CurrentProfile());
    accept();
}
