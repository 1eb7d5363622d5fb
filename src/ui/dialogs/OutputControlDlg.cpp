/*
 * Dialog that edits the source's slew rates, per-output phases, stored states, power-on recall,
 * coupling, voltage range and number of outputs. Its values live in m_fields: ReadState fills it
 * from the source, ShowFields copies it into the controls, and TakeFields checks every field and
 * commits them together or not at all. Enter sends phases, slews and the power-on choice through
 * ApplyAll and keeps the dialog open; Close, Escape and the close box send the same and then
 * close. The radios, Store, Recall and the power-on box first run TakeFields, so one invalid field
 * blocks them.
 */
#include "ui/dialogs/OutputControlDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/KestrixDoc.h"
#include "app/UpdateHints.h"
#include "instrument/Capabilities.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/DialogData.h"

namespace {

// The three-output sources switch between one and three outputs; they are
// the ones that also measure the neutral current.
constexpr int kSwitchableOutputs = CAP_NEUTRAL_HARM;

// Upper bound for all three slew rates, both typed and stepped.
constexpr double kSlewMax = 9.9e37;
// Typed phases must lie within -360 .. 360 degrees inclusive; a stepped phase past either bound
// becomes 0.
constexpr double kPhaseLimit = 360;
// State numbers run 0 .. 15 in the field, in its arrows and in TakeInt.
constexpr int kStateMax = 15;
// Ten seconds of waiting after the number of outputs changes.
constexpr int kOutputsSettleMs = 10000;

constexpr const char* kApplyContext = "Error updating AC source settings:";
constexpr const char* kStoreContext = "Error saving AC source state:";
constexpr const char* kRecallContext = "Error recalling AC source state:";
constexpr const char* kCouplingContext = "Error setting AC source coupling:";
constexpr const char* kRangeContext = "Error setting Voltage Range:";
constexpr const char* kOutputsContext = "Error setting number of outputs:";
constexpr const char* kResetContext = "Error Resetting the AC source:";
constexpr const char* kSlewContext = "Error setting slew rate:";
constexpr const char* kPhaseContext = "Error setting phase rate:";
constexpr const char* kReadContext = "Error getting AC source state:";

QString Text(double value) { return QString::fromStdString(FieldText(value)); }

} // namespace

// m_selectedOutput is the document's selected output; phase work on other outputs reselects it
// afterwards. The controls must exist before EnableByCapability and ReadState touch them.
COutputControlDlg::COutputControlDlg(CKestrixDoc& document, QWidget* parent)
    : QDialog(parent), m_doc(document), m_source(document.Instrument()),
      m_capabilities(document.Instrument().GetCapabilities()), m_selectedOutput(document.Settings().selectedOutput)
{
    setWindowTitle(QStringLiteral("Output Control"));
    CreateControls();
    EnableByCapability();
    ReadState();
}

void COutputControlDlg::CreateControls()
{
    auto* layout = new QGridLayout(this);

    auto* slews = new QGroupBox(this);
    auto* slewGrid = new QGridLayout(slews);
    const char* slewLabels[] = {"Voltage Slew Rate", "Frequency Slew Rate", "DC Offset Slew Rate"};
    const char* slewUnits[] = {"V/s", "Hz/s", "V/s"};
    for (int i = 0; i < 3; ++i) {
        m_slewEdits[i] = new QLineEdit(slews);
        m_slewSpins[i] = new CUpDownButton(slews);
        slewGrid->addWidget(new QLabel(QString::fromLatin1(slewLabels[i]), slews), i, 0);
        slewGrid->addWidget(m_slewEdits[i], i, 1);
        slewGrid->addWidget(m_slewSpins[i], i, 2);
        slewGrid->addWidget(new QLabel(QString::fromLatin1(slewUnits[i]), slews), i, 3);
        // i picks the slew: 0 voltage, 1 frequency, 2 DC offset, matching OnSlewSpin and
        // m_slewEdits.
        connect(m_slewSpins[i], &CUpDownButton::DeltaPos, this, [this, i](int delta) { OnSlewSpin(i, delta); });
    }
    layout->addWidget(slews, 0, 0);

    auto* phases = new QGroupBox(QStringLiteral("Output Phase (deg)"), this);
    auto* phaseGrid = new QGridLayout(phases);
    for (int i = 0; i < 3; ++i) {
        m_phaseEdits[i] = new QLineEdit(phases);
        m_phaseSpins[i] = new CUpDownButton(phases);
        phaseGrid->addWidget(new QLabel(QString::number(i + 1), phases), i, 0);
        phaseGrid->addWidget(m_phaseEdits[i], i, 1);
        phaseGrid->addWidget(m_phaseSpins[i], i, 2);
        // Phase arrows pass the output number 1 .. 3, not the array index.
        connect(m_phaseSpins[i], &CUpDownButton::DeltaPos, this, [this, i](int delta) { OnPhaseSpin(i + 1, delta); });
    }
    layout->addWidget(phases, 0, 1);

    auto* states = new QGroupBox(QStringLiteral("Store/Recall States"), this);
    auto* stateGrid = new QGridLayout(states);
    m_stateEdit = new QLineEdit(states);
    m_stateSpin = new CUpDownButton(states);
    m_store = new QPushButton(QStringLiteral("Store"), states);
    m_recall = new QPushButton(QStringLiteral("Recall"), states);
    m_powerOn = new QCheckBox(QStringLiteral("Recall state 0 at power-on"), states);
    stateGrid->addWidget(new QLabel(QStringLiteral("State"), states), 0, 0);
    stateGrid->addWidget(m_stateEdit, 0, 1);
    stateGrid->addWidget(m_stateSpin, 0, 2, Qt::AlignVCenter);
    m_stateEdit->setMaximumWidth(60);
    stateGrid->addWidget(m_store, 0, 3);
    stateGrid->addWidget(m_recall, 0, 4);
    stateGrid->addWidget(m_powerOn, 1, 0, 1, 5);
    layout->addWidget(states, 1, 0);

    auto radioGroup = [this](const char* title, QRadioButton*& first, const char* firstText, QRadioButton*& second,
                             const char* secondText) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* boxLayout = new QHBoxLayout(box);
        first = new QRadioButton(QString::fromLatin1(firstText), box);
        second = new QRadioButton(QString::fromLatin1(secondText), box);
        boxLayout->addWidget(first);
        boxLayout->addWidget(second);
        // One group per box makes its two radios exclusive with each other only.
        auto* group = new QButtonGroup(box);
        group->addButton(first);
        group->addButton(second);
        return box;
    };
    auto* radios = new QVBoxLayout;
    radios->addWidget(radioGroup("Output Coupling", m_ac, "AC", m_acDc, "AC+DC"));
    radios->addWidget(radioGroup("Voltage Range", m_range150, "150V", m_range300, "300V"));
    radios->addWidget(radioGroup("Output Mode", m_onePhase, "One Phase", m_threePhase, "Three Phase"));
    layout->addLayout(radios, 1, 1);

    auto* buttons = new QHBoxLayout;
    m_reset = new QPushButton(QStringLiteral("Reset Source"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    // Enter applies the values (the dialog's OK); no button is the default.
    for (QPushButton* button : {m_store, m_recall, m_reset, m_close})
        button->setAutoDefault(false);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(m_store, &QPushButton::clicked, this, &COutputControlDlg::OnStore);
    connect(m_recall, &QPushButton::clicked, this, &COutputControlDlg::OnRecall);
    connect(m_powerOn, &QCheckBox::clicked, this, &COutputControlDlg::OnPowerOn);
    connect(m_ac, &QRadioButton::clicked, this, [this] { OnCoupling(false); });
    connect(m_acDc, &QRadioButton::clicked, this, [this] { OnCoupling(true); });
    connect(m_range150, &QRadioButton::clicked, this, [this] { OnVoltageRange(false); });
    connect(m_range300, &QRadioButton::clicked, this, [this] { OnVoltageRange(true); });
    connect(m_onePhase, &QRadioButton::clicked, this, [this] { OnOutputMode(false); });
    connect(m_threePhase, &QRadioButton::clicked, this, [this] { OnOutputMode(true); });
    connect(m_reset, &QPushButton::clicked, this, &COutputControlDlg::OnResetSource);
    connect(m_close, &QPushButton::clicked, this, &COutputControlDlg::reject);
    connect(m_stateSpin, &CUpDownButton::DeltaPos, this, [this](int delta) {
        // Clamped to 0 .. kStateMax, so up on 15 stays 15 and down on 0 stays 0. Only the field
        // changes; nothing is sent.
        const int state = std::clamp(TextToInt(m_stateEdit->text().toStdString()) - delta, 0, kStateMax);
        m_stateEdit->setText(QString::number(state));
    });
}

void COutputControlDlg::EnableByCapability()
{
    const bool range = m_capabilities & CAP_VOLT_RANGE;
    m_range150->setEnabled(range);
    m_range300->setEnabled(range);
    const bool switchable = m_capabilities & kSwitchableOutputs;
    m_onePhase->setEnabled(switchable);
    m_threePhase->setEnabled(switchable);
    // Outputs 2 and 3 start disabled; ReadState enables them only when ThreeOutputs holds.
    for (int i = 1; i < 3; ++i) {
        m_phaseEdits[i]->setEnabled(false);
        m_phaseSpins[i]->setEnabled(false);
    }
    const bool dcOffset = m_capabilities & CAP_DC_OFFSET;
    m_slewEdits[2]->setEnabled(dcOffset);
    m_slewSpins[2]->setEnabled(dcOffset);
    // Coupling can be chosen only on sources with a DC offset, the same capability that enables
    // the offset slew.
    m_ac->setEnabled(dcOffset);
    m_acDc->setEnabled(dcOffset);
}

bool COutputControlDlg::ThreeOutputs() const
{
    // Needs both the multi-output capability and three outputs chosen. A source without the
    // switchable capability keeps outputMode 0, so it always counts as one output.
    return (m_capabilities & CAP_MULTI_OUTPUT) && m_fields.outputMode == 1;
}

void COutputControlDlg::ReadState()
{
    BusyCursor busy;
    try {
        m_fields.outputMode = 0;
        if (m_capabilities & kSwitchableOutputs)
            m_fields.outputMode = m_source.GetNumberOfOutputs() != 1 ? 1 : 0;
        const bool three = ThreeOutputs();
        for (int i = 1; i < 3; ++i) {
            m_phaseEdits[i]->setEnabled(three);
            m_phaseSpins[i]->setEnabled(three);
        }
        if (three) {
            // Reads each phase by selecting outputs 1, 2 and 3 in turn, then selects
            // m_selectedOutput again.
            for (int n = 1; n <= 3; ++n) {
                ThrowOnTransferFailure(m_source, m_source.SelectOutput(n));
                m_fields.phase[n - 1] = m_source.GetPhase();
            }
            ThrowOnTransferFailure(m_source, m_source.SelectOutput(m_selectedOutput));
        } else {
            // With one output only phase[0] is read; phase[1] and phase[2] keep their last values
            // and are shown disabled.
            m_fields.phase[0] = m_source.GetPhase();
        }
        m_fields.voltageSlew = m_source.GetVoltageSlew();
        m_fields.frequencySlew = m_source.GetFrequencySlew();
        m_fields.coupling = m_source.IsDcCoupled() ? 1 : 0;
        m_fields.recallAtPowerOn = m_source.GetPowerOnState();
        if (m_capabilities & CAP_DC_OFFSET)
            m_fields.dcOffsetSlew = m_source.GetDcOffsetSlew();
        if (m_capabilities & CAP_VOLT_RANGE)
            m_fields.voltageRange = m_source.GetVoltageRange() > 150 ? 1 : 0;
    } catch (...) {
        // A failure stops the reading there. ShowFields still runs, so fields read before the
        // failure show new values and the rest keep their old ones.
        ReportFailure(kReadContext);
    }
    ShowFields();
}

void COutputControlDlg::ShowFields()
{
    m_slewEdits[0]->setText(Text(m_fields.voltageSlew));
    m_slewEdits[1]->setText(Text(m_fields.frequencySlew));
    m_slewEdits[2]->setText(Text(m_fields.dcOffsetSlew));
    for (int i = 0; i < 3; ++i)
        m_phaseEdits[i]->setText(Text(m_fields.phase[i]));
    m_stateEdit->setText(QString::number(m_fields.stateNumber));
    m_powerOn->setChecked(m_fields.recallAtPowerOn);
    (m_fields.coupling ? m_acDc : m_ac)->setChecked(true);
    (m_fields.voltageRange ? m_range300 : m_range150)->setChecked(true);
    (m_fields.outputMode ? m_threePhase : m_onePhase)->setChecked(true);
}

bool COutputControlDlg::TakeFields()
{
    // Works on a copy, so a refused field leaves m_fields unchanged. The order is slews, phases,
    // then state number, and the first bad field is the one focused.
    Fields taken = m_fields;
    if (!TakeDouble(m_slewEdits[0], 0, kSlewMax, taken.voltageSlew) ||
        !TakeDouble(m_slewEdits[1], 0, kSlewMax, taken.frequencySlew) ||
        !TakeDouble(m_slewEdits[2], 0, kSlewMax, taken.dcOffsetSlew))
        return false;
    // Phases 2 and 3 are checked even when their fields are disabled.
    for (int i = 0; i < 3; ++i)
        if (!TakeDouble(m_phaseEdits[i], -kPhaseLimit, kPhaseLimit, taken.phase[i]))
            return false;
    if (!TakeInt(m_stateEdit, 0, kStateMax, taken.stateNumber))
        return false;
    taken.recallAtPowerOn = m_powerOn->isChecked();
    taken.coupling = m_acDc->isChecked() ? 1 : 0;
    taken.voltageRange = m_range300->isChecked() ? 1 : 0;
    // Radio choices cannot be invalid, so they are read last without checks.
    taken.outputMode = m_threePhase->isChecked() ? 1 : 0;
    m_fields = taken;
    return true;
}

void COutputControlDlg::SendPhases()
{
    // With three outputs, each phase is set on its own output, and then m_selectedOutput is
    // reselected. Otherwise phase[0] goes to whichever output is current.
    if (ThreeOutputs()) {
        for (int n = 1; n <= 3; ++n) {
            ThrowOnTransferFailure(m_source, m_source.SelectOutput(n));
            ThrowOnTransferFailure(m_source, m_source.SetPhase(m_fields.phase[n - 1]));
        }
        ThrowOnTransferFailure(m_source, m_source.SelectOutput(m_selectedOutput));
    } else {
        ThrowOnTransferFailure(m_source, m_source.SetPhase(m_fields.phase[0]));
    }
}

void COutputControlDlg::SendSlewsAndPowerOn()
{
    ThrowOnTransferFailure(m_source, m_source.SetVoltageSlew(m_fields.voltageSlew));
    ThrowOnTransferFailure(m_source, m_source.SetFrequencySlew(m_fields.frequencySlew));
    if (m_capabilities & CAP_DC_OFFSET)
        ThrowOnTransferFailure(m_source, m_source.SetDcOffsetSlew(m_fields.dcOffsetSlew));
    // The power-on choice travels with the slews, so Enter, Close and Store all send it.
    ThrowOnTransferFailure(m_source, m_source.SetPowerOnState(m_fields.recallAtPowerOn));
}

void COutputControlDlg::ApplyAll()
{
    if (!TakeFields())
        return;
    try {
        // Phases go before slews; a throw in SendPhases skips the slews and the power-on choice.
        SendPhases();
        SendSlewsAndPowerOn();
    } catch (...) {
        ReportFailure(kApplyContext);
    }
}

void COutputControlDlg::RefreshViews() { m_doc.UpdateAllViews(HINT_REFRESH); }

void COutputControlDlg::accept() { ApplyAll(); }

void COutputControlDlg::reject()
{
    // Only the first reject applies and closes; later calls, including the one closeEvent makes,
    // return at once.
    if (m_closing)
        return;
    m_closing = true;
    // The values are sent unless a field is refused, and the dialog closes either way.
    ApplyAll();
    QDialog::reject();
}

void COutputControlDlg::closeEvent(QCloseEvent* event)
{
    reject();
    // Accepted after reject, so the window closes even when reject returned early.
    event->accept();
}

// Enter is the dialog's OK whichever control has the focus.
void COutputControlDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COutputControlDlg::OnStore()
{
    if (!TakeFields())
        return;
    try {
        // A single output has no phase to store.
        if (ThreeOutputs())
            SendPhases();
        SendSlewsAndPowerOn();
        // Save comes last, so the stored state holds the values just sent.
        ThrowOnTransferFailure(m_source, m_source.Save(m_fields.stateNumber));
    } catch (...) {
        ReportFailure(kStoreContext);
    }
}

void COutputControlDlg::OnRecall()
{
    if (!TakeFields())
        return;
    try {
        // Only the state number is used, yet every field must pass TakeFields first.
        ThrowOnTransferFailure(m_source, m_source.Recall(m_fields.stateNumber));
    } catch (...) {
        ReportFailure(kRecallContext);
        return;
    }
    // After a recall the document views refresh and the dialog re-reads the source; a failed
    // recall does neither.
    RefreshViews();
    ReadState();
}

void COutputControlDlg::OnPowerOn()
{
    if (!TakeFields())
        return;
    try {
        ThrowOnTransferFailure(m_source, m_source.SetPowerOnState(m_fields.recallAtPowerOn));
    } catch (...) {
        ReportFailure(kApplyContext);
    }
}

void COutputControlDlg::OnCoupling(bool acDc)
{
    if (!TakeFields())
        return;
    try {
        // The clicked radio's choice is passed directly; TakeFields has already copied it into
        // m_fields.coupling.
        ThrowOnTransferFailure(m_source, m_source.SetDcCoupling(acDc));
    } catch (...) {
        ReportFailure(kCouplingContext);
    }
}

void COutputControlDlg::OnVoltageRange(bool range300)
{
    if (!TakeFields())
        return;
    try {
        ThrowOnTransferFailure(m_source, m_source.SetVoltageRange(range300 ? 300 : 150));
        // The error queue is read after the range change; a nonzero code N shows as "Error number
        // N: " followed by the instrument's text for it.
        const short error = m_source.ReadErrorQueue();
        if (error != 0)
            ShowPrompt(Format("Error number %d: ", error) + CInstrument::GetErrorText(error), PromptIcon::Warning);
    } catch (...) {
        ReportFailure(kRangeContext);
        return;
    }
    ReadState();
    RefreshViews();
}

void COutputControlDlg::OnOutputMode(bool threePhase)
{
    if (!TakeFields())
        return;
    try {
        // 3 outputs for Three Phase, 1 for One Phase.
        ThrowOnTransferFailure(m_source, m_source.SetNumberOfOutputs(threePhase ? 3 : 1));
    } catch (...) {
        ReportFailure(kOutputsContext);
        return;
    }
    {
        // The source reconfigures its outputs before it answers again.
        BusyCursor busy;
        // The dialog blocks for kOutputsSettleMs before ReadState asks the source again.
        CurrentClock().Sleep(kOutputsSettleMs);
    }
    ReadState();
    RefreshViews();
}

void COutputControlDlg::OnResetSource()
{
    try {
        // Reset returns no status, so only its exceptions are handled.
        m_source.Reset();
    } catch (...) {
        ReportFailure(kResetContext);
        return;
    }
    ReadState();
    RefreshViews();
}

void COutputControlDlg::OnSlewSpin(int which, int delta)
{
    const double value = TextToDouble(m_slewEdits[which]->text().toLatin1().toStdString());
    // The up arrow (delta -1) raises the rate by 1 % of itself.
    const double rate = std::clamp(value - value * delta * 0.01, 0.0, kSlewMax);
    // With 100 in the field, up gives 101 and down gives 99; a rate of 0 stays 0 whichever arrow
    // is used.
    try {
        int status = 0;
        if (which == 0)
            status = m_source.SetVoltageSlew(rate);
        else if (which == 1)
            status = m_source.SetFrequencySlew(rate);
        else
            status = m_source.SetDcOffsetSlew(rate);
        ThrowOnTransferFailure(m_source, status);
        // Any nonzero status that got past ThrowOnTransferFailure leaves m_fields and the field at
        // the old rate.
        if (status != 0)
            return;
    } catch (...) {
        ReportFailure(kSlewContext);
        return;
    }
    double* stored[] = {&m_fields.voltageSlew, &m_fields.frequencySlew, &m_fields.dcOffsetSlew};
    *stored[which] = rate;
    m_slewEdits[which]->setText(Text(rate));
}

void COutputControlDlg::OnPhaseSpin(int output, int delta)
{
    // Up (delta -1) adds 0.1 degree: 359.95 becomes 360.05, which lies past kPhaseLimit and so
    // becomes 0.
    double phase = TextToDouble(m_phaseEdits[output - 1]->text().toLatin1().toStdString()) - delta * 0.1;
    if (phase > kPhaseLimit || phase < -kPhaseLimit)
        phase = 0;
    // m_fields takes the new phase before it is sent, so it keeps it even if sending fails.
    m_fields.phase[output - 1] = phase;
    try {
        // Output 1 with a single output is set as it is. In every other case the output is
        // selected, set, and then m_selectedOutput is selected again.
        const bool select = output != 1 || ThreeOutputs();
        if (select)
            ThrowOnTransferFailure(m_source, m_source.SelectOutput(output));
        ThrowOnTransferFailure(m_source, m_source.SetPhase(phase));
        if (select)
            ThrowOnTransferFailure(m_source, m_source.SelectOutput(m_selectedOutput));
    } catch (...) {
        ReportFailure(kPhaseContext);
    }
    // The field shows the new phase whether or not it was sent.
    m_phaseEdits[output - 1]->setText(Text(phase));
}
