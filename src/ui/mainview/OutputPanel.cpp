// The output control panel of the main view: its controls, the exchange of
// the stored values with the controls, edit mode, the spin buttons, the
// waveshape list, phase selection and the output state.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include "app/KestrixDoc.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/DialogData.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ClipLevelDlg.h"
#include "ui/mainview/ShapeListEntry.h"
#include "ui/mainview/ViewControls.h"

using Field = CACsrcView::Field;
using PanelValues = CACsrcView::PanelValues;

// Everything the panel knows about one numeric field.
struct CACsrcView::FieldInfo {
    // The bit OnFieldEdited sets in m_pendingEdits. ApplyEdits sends a field only when its bit is
    // set, and the voltage and DC offset bits also pick which stored values are rolled back.
    int editBit;
    int editId;
    int spinId;
    int labelId;
    const char* label;
    const char* toolTip;
    const char* ratingName; // in the ratings message
    // Member pointer into PanelValues. ShowStoredValues displays it, ReadControls writes the
    // accepted number into its copy, and SendField writes it into m_values only after the source
    // accepted it.
    double PanelValues::*stored;
    // Source getters for the ratings; ReadControls checks every field against them and prints them
    // in the ratings message.
    double (CACPowerSource::*ratingMin)() const;
    double (CACPowerSource::*ratingMax)() const;
    // nullptr for the current limit and peak current. SendField and OnSpin test userMin before
    // reading userMin and userMax, and ReadControls only visits fields that have them.
    double DocumentSettings::*userMin; // nullptr: no user-defined limits
    double DocumentSettings::*userMax;
    // Step of one spin click; the DC offset shares the voltage increment.
    double DocumentSettings::*increment;
};

namespace {

constexpr const char* kUserLimitsMessage =
    "The value %g is not within the user defined limits. Please enter a value between %g and %g";
// Each %8.*f takes the precision before its value, so kPrecision is passed ahead of both the
// minimum and the maximum.
constexpr const char* kRatingsMessage = "Please enter a number between %8.*f and %8.*f for %s";
constexpr int kPrecision = 3;

// The two failure contexts differ only in the trailing space; ApplyEdits uses the first and OnSpin
// the second.
constexpr const char* kSetValueContext = "Error setting value: ";
constexpr const char* kSpinContext = "Error setting value:";


// The order in which ApplyEdits sends pending fields and in which the texts are refreshed.
constexpr Field kAllFields[] = {Field::Voltage, Field::Frequency, Field::CurrentLimit, Field::PeakCurrent,
                                Field::DcOffset};
// The order of the form, top to bottom.
constexpr Field kFormOrder[] = {Field::Voltage, Field::DcOffset, Field::Frequency, Field::CurrentLimit,
                                Field::PeakCurrent};
// Validation checks the user-defined limits first, then the ratings.
constexpr Field kUserLimitOrder[] = {Field::Voltage, Field::DcOffset, Field::Frequency};
// Every field is checked against the source's ratings, but only after all user limits have passed.
constexpr Field kRatingOrder[] = {Field::Voltage, Field::DcOffset, Field::Frequency, Field::CurrentLimit,
                                  Field::PeakCurrent};

// NaN is outside every range.
bool Within(double value, double minimum, double maximum) { return value >= minimum && value <= maximum; }

void ShowUserLimitsMessage(double value, double minimum, double maximum)
{
    ShowPrompt(Format(kUserLimitsMessage, value, minimum, maximum));
}

// Converts a control's text through Latin-1, the encoding the panel texts are written in.
std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

} // namespace

// The table's order must follow the Field values, since the field is cast straight to an index; a
// new Field needs an entry in the same position.
const CACsrcView::FieldInfo& CACsrcView::Info(Field field)
{
    // Indexed by Field.
    static const FieldInfo kFields[] = {
        {CACsrcView::EDIT_VOLTAGE, IDC_VOLTAGE, IDC_VOLTAGE_SPIN, IDC_VOLTAGE_LABEL, "Vrms", "RMS Output Voltage",
         "voltage", &PanelValues::voltage, &CACPowerSource::GetVoltageMin, &CACPowerSource::GetVoltageMax,
         &DocumentSettings::userVoltageMin, &DocumentSettings::userVoltageMax, &DocumentSettings::voltageIncrement},
        {CACsrcView::EDIT_FREQUENCY, IDC_FREQUENCY, IDC_FREQUENCY_SPIN, IDC_FREQUENCY_LABEL, "Freq", "Output Frequency",
         "frequency", &PanelValues::frequency, &CACPowerSource::GetFrequencyMin, &CACPowerSource::GetFrequencyMax,
         &DocumentSettings::userFrequencyMin, &DocumentSettings::userFrequencyMax, &DocumentSettings::frequencyIncrement},
        {CACsrcView::EDIT_CURRENT_LIMIT, IDC_CURRENT, IDC_CURRENT_SPIN, IDC_CURRENT_LABEL, "Current Limit (rms)",
         "RMS Current Limit", "RMS current", &PanelValues::currentLimit, &CACPowerSource::GetCurrentMin,
         &CACPowerSource::GetCurrentMax, nullptr, nullptr, &DocumentSettings::currentIncrement},
        {CACsrcView::EDIT_PEAK_CURRENT, IDC_PEAK_CURRENT, IDC_PEAK_CURRENT_SPIN, IDC_PEAK_CURRENT_LABEL, "Peak Current",
         "Peak Current Limit", "peak current", &PanelValues::peakCurrent, &CACPowerSource::GetPeakCurrentMin,
         &CACPowerSource::GetPeakCurrentMax, nullptr, nullptr, &DocumentSettings::peakCurrentIncrement},
        {CACsrcView::EDIT_DC_OFFSET, IDC_DC_OFFSET, IDC_DC_OFFSET_SPIN, IDC_DC_OFFSET_LABEL, "DC", "DC Offset Voltage",
         "DC level", &PanelValues::dcOffset, &CACPowerSource::GetDcOffsetMin, &CACPowerSource::GetDcOffsetMax,
         &DocumentSettings::userDcOffsetMin, &DocumentSettings::userDcOffsetMax, &DocumentSettings::voltageIncrement},
    };
    return kFields[static_cast<int>(field)];
}

QLineEdit* CACsrcView::Edit(Field field) const { return ControlAs<QLineEdit>(Info(field).editId); }

// ---- the form ----

void CACsrcView::CreateOutputPanel()
{
    // The event filter on the group turns a double-click anywhere on it into
    // OutputControlRequested.
    auto* group = new QGroupBox(QStringLiteral("Output Control"), this);
    RegisterControl(IDC_OUTPUT_GROUP, group);
    group->installEventFilter(this);
    auto* grid = new QGridLayout(group);

    const auto withTip = [](QWidget* control, const char* tip) {
        control->setToolTip(QString::fromLatin1(tip));
        control->setStatusTip(QString::fromLatin1(tip));
    };

    auto* outputOn = new QRadioButton(QStringLiteral("Output ON"), group);
    auto* outputOff = new QRadioButton(QStringLiteral("Output OFF"), group);
    withTip(outputOn, "Turn the AC source output ON");
    withTip(outputOff, "Turn the AC source output OFF");
    RegisterControl(IDC_OUTPUT_ON, outputOn);
    RegisterControl(IDC_OUTPUT_OFF, outputOff);
    // Ids 0 and 1 match m_values.outputState, so ShowStoredValues can check a radio by that value,
    // and idClicked turns id 1 into on.
    m_outputGroup = new QButtonGroup(this);
    m_outputGroup->addButton(outputOff, 0);
    m_outputGroup->addButton(outputOn, 1);
    connect(m_outputGroup, &QButtonGroup::idClicked, this, [this](int id) { OnOutputState(id == 1); });
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(outputOn);
    outputRow->addWidget(outputOff);
    grid->addLayout(outputRow, 0, 0, 1, 3);

    auto* enter = new QPushButton(QStringLiteral("Enter"), group);
    withTip(enter, "Send the numeric values to the AC source. Escape to cancel ");
    // Enabled only by OnFieldEdited, and disabled again by RestorePanelControls.
    enter->setEnabled(false);
    RegisterControl(IDC_ENTER, enter);
    connect(enter, &QPushButton::clicked, this, &CACsrcView::ApplyEdits);
    grid->addWidget(enter, 1, 0, 1, 3);

    int row = 2;
    for (const Field field : kFormOrder) {
        const FieldInfo& info = Info(field);
        auto* label = new QLabel(QString::fromLatin1(info.label), group);
        auto* edit = new QLineEdit(group);
        auto* spin = new CUpDownButton(group);
        label->setBuddy(edit);
        edit->setAlignment(Qt::AlignRight);
        // Wide enough for a signed nine-character number plus a margin.
        edit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000.000")) + 8);
        withTip(edit, info.toolTip);
        // Needed for the arrow keys and the focus-out cancel in eventFilter.
        edit->installEventFilter(this);
        spin->setFixedHeight(edit->sizeHint().height());
        RegisterControl(info.labelId, label);
        RegisterControl(info.editId, edit);
        RegisterControl(info.spinId, spin);
        // textEdited fires only when the user types, not on setText, so refreshing the texts never
        // enters edit mode.
        connect(edit, &QLineEdit::textEdited, this, [this, field] { OnFieldEdited(field); });
        connect(spin, &CUpDownButton::DeltaPos, this, [this, field](int delta) { OnSpin(field, delta); });
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(spin, row, 2);
        ++row;
    }

    auto* shapeLabel = new QLabel(QStringLiteral("Waveshape"), group);
    auto* shape = new QComboBox(group);
    shape->addItems({QStringLiteral("SINE"), QStringLiteral("SQUARE"), QStringLiteral("CSINE 5%"),
                     QStringLiteral("CSINE 10%"), QStringLiteral("CSINE 20%"), QStringLiteral("CSINE 30%")});
    shapeLabel->setBuddy(shape);
    withTip(shape, "Select the Output waveshape. ");
    RegisterControl(IDC_SHAPE_LABEL, shapeLabel);
    RegisterControl(IDC_SHAPE, shape);
    // activated fires only on a user's choice, so setCurrentIndex in SelectShape and
    // ReloadShapeList never sends a shape.
    connect(shape, &QComboBox::activated, this, &CACsrcView::OnShapeChosen);
    grid->addWidget(shapeLabel, row, 0);
    grid->addWidget(shape, row, 1, 1, 2);
    ++row;

    auto* allPhases = new QCheckBox(QStringLiteral("All Phases"), group);
    withTip(allPhases, "Check this to send settings to all phases at once.");
    RegisterControl(IDC_ALL_PHASES, allPhases);
    connect(allPhases, &QCheckBox::clicked, this, &CACsrcView::OnAllPhases);
    grid->addWidget(allPhases, row, 0, 1, 3);
    ++row;

    auto* phaseBox = new QGroupBox(QStringLiteral("Selected Phase"), group);
    RegisterControl(IDC_PHASE_GROUP, phaseBox);
    auto* phaseRow = new QHBoxLayout(phaseBox);
    m_phaseGroup = new QButtonGroup(this);
    static constexpr int kPhaseIds[] = {IDC_PHASE1, IDC_PHASE2, IDC_PHASE3};
    // Only phase 1 is enabled at creation; the other radios start disabled.
    for (int index = 0; index < 3; ++index) {
        auto* radio = new QRadioButton(QString::number(index + 1), phaseBox);
        withTip(radio, Format("Select phase %d for all new measurements and settings.", index + 1).c_str());
        radio->setEnabled(index == 0);
        RegisterControl(kPhaseIds[index], radio);
        m_phaseGroup->addButton(radio, index);
        phaseRow->addWidget(radio);
    }
    // OnPhase receives the 0-based id given to each radio above.
    connect(m_phaseGroup, &QButtonGroup::idClicked, this, &CACsrcView::OnPhase);
    grid->addWidget(phaseBox, row, 0, 1, 3);
    grid->setRowStretch(row + 1, 1);
}

// ---- the two directions ----

void CACsrcView::ShowStoredValues()
{
    // m_showing makes every change handler return early while the controls are refilled; the
    // rollback restores the earlier value when this returns.
    QScopedValueRollback showing(m_showing, true);

    // No radio stays checked for an index outside the group.
    const auto check = [](QButtonGroup* group, int id) {
        // Turning exclusivity off lets every radio be unchecked, as for the id -1 that checkedId
        // reports when none is checked.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons())
            button->setChecked(group->id(button) == id);
        group->setExclusive(true);
    };
    check(m_phaseGroup, m_values.phaseIndex);
    check(m_outputGroup, m_values.outputState);
    ControlAs<QCheckBox>(IDC_ALL_PHASES)->setChecked(m_values.allPhases);

    for (const Field field : kAllFields)
        Edit(field)->setText(QString::fromLatin1(Format("%8.*f", kPrecision, m_values.*Info(field).stored)));
    UpdateStatusPanes();
}

bool CACsrcView::ReadControls(PanelValues& taken)
{
    // Starts from m_values so anything not on the form keeps its stored value. It then validates
    // in two passes and stops at the first refused field, leaving taken only partly filled.
    taken = m_values;
    // checkedId gives -1 when no radio is checked.
    taken.phaseIndex = m_phaseGroup->checkedId();
    taken.allPhases = ControlAs<QCheckBox>(IDC_ALL_PHASES)->isChecked();
    taken.outputState = m_outputGroup->checkedId();

    const CACPowerSource& source = Source();
    const auto ratingsMessage = [&source](const FieldInfo& info) {
        return Format(kRatingsMessage, kPrecision, (source.*info.ratingMin)(), kPrecision, (source.*info.ratingMax)(),
                      info.ratingName);
    };
    const DocumentSettings& settings = m_doc.Settings();
    // Only voltage, DC offset and frequency have user limits, and all three are checked before any
    // rating.
    for (const Field field : kUserLimitOrder) {
        const FieldInfo& info = Info(field);
        QLineEdit* edit = Edit(field);
        // Text that is not a number has no place in any range: the field's
        // ratings message says what it takes.
        const std::optional<double> value = FieldNumber(edit);
        // Text that is not a number gets the ratings message rather than the user-limits one.
        if (!value) {
            RefuseField(edit, ratingsMessage(info));
            return false;
        }
        // With user limits of 0 to 250, an entry of 300 fails here and the rating check is never
        // reached.
        if (!Within(*value, settings.*info.userMin, settings.*info.userMax)) {
            ShowUserLimitsMessage(*value, settings.*info.userMin, settings.*info.userMax);
            edit->selectAll();
            edit->setFocus();
            return false;
        }
    }

    for (const Field field : kRatingOrder) {
        const FieldInfo& info = Info(field);
        // TakeNumber writes the accepted value into taken through the member pointer, or refuses
        // the field with the ratings message.
        if (!TakeNumber(Edit(field), (source.*info.ratingMin)(), (source.*info.ratingMax)(), ratingsMessage(info),
                        taken.*info.stored))
            return false;
    }

    // The accepted numbers come back in the panel's format.
    QScopedValueRollback showing(m_showing, true);
    // m_showing stays set while the texts are rewritten, so no handler treats the reformatted text
    // as a change.
    for (const Field field : kAllFields)
        Edit(field)->setText(QString::fromLatin1(Format("%8.*f", kPrecision, taken.*Info(field).stored)));
    return true;
}

bool CACsrcView::TakeControlValues()
{
    PanelValues taken;
    // m_values changes only when every field was accepted.
    if (!ReadControls(taken))
        return false;
    m_values = taken;
    return true;
}

// ---- edit mode ----

void CACsrcView::OnFieldEdited(Field field)
{
    // Changes made while the panel is being filled are not edits.
    if (m_showing)
        return;
    m_pendingEdits |= Info(field).editBit;
    // The other fields and their spin buttons are disabled, so the edit stays on one field until
    // Enter, a spin or a cancel.
    for (const Field other : kAllFields) {
        if (other == field)
            continue;
        Control(Info(other).editId)->setEnabled(false);
        Control(Info(other).spinId)->setEnabled(false);
    }
    for (const int id : kControlsDisabledInEditMode) {
        if (QWidget* control = Control(id))
            control->setEnabled(false);
    }
    // Marks the document changed as soon as a value is typed, before it is sent.
    m_doc.SetModified();
    Control(IDC_ENTER)->setEnabled(true);
}

void CACsrcView::RestorePanelControls()
{
    // Peak current, DC offset and All Phases come back enabled only when the source has those
    // capabilities, so these controls are not simply re-enabled.
    const int capabilities = Source().GetCapabilities();
    Control(IDC_ENTER)->setEnabled(false);
    for (const Field field : {Field::Voltage, Field::Frequency, Field::CurrentLimit}) {
        Control(Info(field).editId)->setEnabled(true);
        Control(Info(field).spinId)->setEnabled(true);
    }
    const bool peak = capabilities & CAP_PEAK_CURRENT;
    Control(IDC_PEAK_CURRENT)->setEnabled(peak);
    Control(IDC_PEAK_CURRENT_SPIN)->setEnabled(peak);
    const bool dcOffset = capabilities & CAP_DC_OFFSET;
    Control(IDC_DC_OFFSET)->setEnabled(dcOffset);
    Control(IDC_DC_OFFSET_SPIN)->setEnabled(dcOffset);
    Control(IDC_ALL_PHASES)->setEnabled(capabilities & CAP_MULTI_OUTPUT);
    for (const int id : kControlsDisabledInEditMode) {
        if (QWidget* control = Control(id))
            control->setEnabled(true);
    }
}

void CACsrcView::CancelEdits()
{
    // The stored values replace the typed text before edit mode ends, so nothing typed survives
    // the cancel.
    ShowStoredValues();
    m_pendingEdits = 0;
    RestorePanelControls();
    EndZoomClick();
}

bool CACsrcView::SendField(Field field, double value, const char* failureContext)
{
    CACPowerSource& source = Source();
    const DocumentSettings& settings = m_doc.Settings();
    const FieldInfo& info = Info(field);
    // A negative frequency is sent as 0.
    if (field == Field::Frequency && value < 0)
        value = 0;
    // The user-limit check is repeated here because OnSpin reaches SendField without ReadControls;
    // fields without user limits go straight to the source.
    if (info.userMin && !Within(value, settings.*info.userMin, settings.*info.userMax)) {
        ShowUserLimitsMessage(value, settings.*info.userMin, settings.*info.userMax);
        return false;
    }
    int status = 0;
    switch (field) {
    case Field::Voltage:
        status = source.SetVoltage(value, false);
        break;
    case Field::Frequency:
        status = source.SetFrequency(value, false);
        break;
    case Field::CurrentLimit:
        status = source.SetCurrentLimit(value);
        break;
    case Field::PeakCurrent:
        status = source.SetPeakCurrentLimit(value, false);
        break;
    case Field::DcOffset:
        status = source.SetDcOffset(value, false);
        break;
    }
    // An out-of-limits status returns false without any message here.
    if (status == SRC_OUT_OF_LIMITS)
        return false;
    if (status != IO_OK) {
        // A setter does not throw; a failed transfer would otherwise pass
        // without a word.
        const CAcSrcException failure(status, source.Session().GetLastErrorText());
        ReportCommError(failureContext, std::make_exception_ptr(failure));
        return false;
    }
    // Only a value the source accepted becomes the stored value.
    m_values.*info.stored = value;
    return true;
}

void CACsrcView::ApplyEdits()
{
    // m_applying keeps eventFilter from cancelling the edit when a message box shown during the
    // send takes the focus.
    QScopedValueRollback applying(m_applying, true);
    // Kept so that voltage and DC offset can go back when the instrument reports errors after the
    // send.
    const double previousVoltage = m_values.voltage;
    const double previousDcOffset = m_values.dcOffset;
    PanelValues taken;
    if (!ReadControls(taken))
        return;
    // The numeric values are not copied here; each reaches m_values only through SendField.
    m_values.phaseIndex = taken.phaseIndex;
    m_values.allPhases = taken.allPhases;
    m_values.outputState = taken.outputState;
    try {
        for (const Field field : kAllFields) {
            const FieldInfo& info = Info(field);
            // A refused field returns with edit mode and the pending bits unchanged, so the user
            // can correct it and press Enter again.
            if ((m_pendingEdits & info.editBit) && !SendField(field, taken.*info.stored, kSetValueContext))
                return;
        }
        // When the check returns true, a pending voltage or DC offset reverts to its value from
        // before the send, and the panel shows it again.
        if (CheckInstrumentErrors(true)) {
            if (m_pendingEdits & EDIT_VOLTAGE)
                m_values.voltage = previousVoltage;
            if (m_pendingEdits & EDIT_DC_OFFSET)
                m_values.dcOffset = previousDcOffset;
            ShowStoredValues();
        }
        m_pendingEdits = 0;
        RestorePanelControls();
    } catch (...) {
        ReportCommError(kSetValueContext, std::current_exception());
    }
}

// ---- spin buttons ----

void CACsrcView::OnSpin(Field field, int delta)
{
    const FieldInfo& info = Info(field);
    const DocumentSettings& settings = m_doc.Settings();
    // delta is subtracted, so the Up arrow's -1 raises the value: 120 with an increment of 0.5
    // becomes 120.5.
    double value = m_values.*info.stored - delta * (settings.*info.increment);
    // Only fields with user limits are clamped here: with an upper limit of 250, a result of 250.5
    // becomes 250.
    if (info.userMin) {
        if (value < settings.*info.userMin)
            value = settings.*info.userMin;
        else if (value > settings.*info.userMax)
            value = settings.*info.userMax;
    }
    // Whether or not the send succeeds, the panel then shows the stored values and leaves edit
    // mode, discarding any typed text.
    SendField(field, value, kSpinContext);
    ShowStoredValues();
    m_pendingEdits = 0;
    RestorePanelControls();
}

// ---- output state and phases ----

void CACsrcView::OnOutputState(bool on)
{
    if (m_showing)
        return;
    PanelValues taken;
    // The output is switched only when every field holds an acceptable value.
    if (ReadControls(taken)) {
        try {
            Source().SetOutputState(on);
            m_values.outputState = on ? 1 : 0;
        } catch (...) {
            ReportCommError("Error setting the output state: ", std::current_exception());
        }
    }
    // The radios show the state the source has.
    ShowStoredValues();
}

void CACsrcView::OnAllPhases()
{
    if (m_showing)
        return;
    PanelValues taken;
    if (!ReadControls(taken)) {
        ShowStoredValues();
        return;
    }
    m_values.allPhases = taken.allPhases;
    CACPowerSource& source = Source();
    // On a single-output source the choice is kept but not sent.
    if (!(source.GetCapabilities() & CAP_MULTI_OUTPUT))
        return;
    try {
        source.SetCoupleAllOutputs(m_values.allPhases);
        // Coupling changes what the source reports, so its settings are read back and shown.
        ReadOutputSettings();
        ShowStoredValues();
    } catch (...) {
        ReportCommError("Error getting instrument settings:", std::current_exception());
    }
}

void CACsrcView::OnPhase(int index)
{
    if (m_showing)
        return;
    try {
        // The source numbers its outputs from 1, while the radio ids start at 0.
        Source().SelectOutput(index + 1);
        m_values.phaseIndex = index;
        ReadOutputSettings();
        ShowStoredValues();
    } catch (...) {
        ShowExceptionMessage(std::current_exception());
    }
}

// ---- waveshape ----

void CACsrcView::SelectShape(const std::string& name)
{
    QScopedValueRollback showing(m_showing, true);
    auto* shapes = ControlAs<QComboBox>(IDC_SHAPE);
    std::vector<std::string> entries;
    for (int index = 0; index < shapes->count(); ++index)
        entries.push_back(Latin1(shapes->itemText(index)));
    // A name not in the list leaves the current choice unchanged.
    if (const int entry = FindShapeListEntry(entries, name); entry >= 0)
        shapes->setCurrentIndex(entry);
}

void CACsrcView::ReloadShapeList()
{
    CACPowerSource& source = Source();
    auto* shapes = ControlAs<QComboBox>(IDC_SHAPE);
    {
        // Clearing and refilling the list under m_showing keeps OnShapeChosen from reacting.
        QScopedValueRollback showing(m_showing, true);
        shapes->clear();
        source.RefreshWaveformList();
        for (const std::string& name : source.GetWaveformNames())
            shapes->addItem(QString::fromLatin1(name));
        // Nothing is chosen until the source's shape is found in the list.
        shapes->setCurrentIndex(-1);
    }
    std::string shape;
    source.GetShape(shape);
    SelectShape(TrimRight(shape));
}

void CACsrcView::OnShapeChosen(int index)
{
    if (m_showing)
        return;
    const std::string name = Latin1(ControlAs<QComboBox>(IDC_SHAPE)->itemText(index));
    CACPowerSource& source = Source();
    try {
        // This shape needs a clip level first. If the dialog is cancelled, the list goes back to
        // the source's shape and nothing is sent.
        if (name == "CSINUSOID") {
            CClipLevelDlg dialog(source, this);
            if (dialog.exec() != QDialog::Accepted) {
                std::string shape;
                source.GetShape(shape);
                SelectShape(TrimRight(shape));
                return;
            }
        }
        source.SetShape(name, false);
        // The error check is skipped over the serial port.
        if (source.GetIoType() != SerialPort)
            CheckInstrumentErrors(true);
    } catch (...) {
        ShowExceptionMessage(std::current_exception());
    }
}

// ---- focus, keys and double-clicks on the panel ----

bool CACsrcView::eventFilter(QObject* watched, QEvent* event)
{
    // Display-area events go to DisplayEvent first; the base filter runs only when DisplayEvent
    // does not handle them.
    if (watched == Control(IDC_DISPLAY_AREA))
        return DisplayEvent(event) || QWidget::eventFilter(watched, event);
    if (watched == Control(IDC_OUTPUT_GROUP)) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            emit OutputControlRequested();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    for (const Field field : kAllFields) {
        if (watched != Edit(field))
            continue;
        if (event->type() == QEvent::KeyPress) {
            // The arrow keys in a field work its spin button.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Up passes -1, which OnSpin turns into an increase.
                OnSpin(field, key == Qt::Key_Up ? -1 : +1);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_pendingEdits && !m_applying) {
            // Another window taking the focus (a message box, a menu) is
            // not the user leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const QWidget* next = QApplication::focusWidget();
            // Edits are cancelled only when the focus moved to another widget of the same window
            // other than Enter. A click on Enter must reach ApplyEdits with the typed text intact.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next &&
                next->window() == window() && next != Control(IDC_ENTER))
                CancelEdits();
        }
        // Only one field can match, so the search ends here.
        break;
    }
    return QWidget::eventFilter(watched, event);
}
