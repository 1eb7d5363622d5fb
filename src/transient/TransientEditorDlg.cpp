// The transient editor: its controls, the values they show and take, the
// axes, the mouse and the run. Files and generated lists are
// TransientEditorFile.cpp's.
#include "transient/TransientEditorDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "app/KestrixDoc.h"
#include "instrument/WaveformName.h"
#include "platform/FieldNumber.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "transient/TransientSourceRead.h"
#include "transient/TransientTableDlg.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/DialogData.h"

namespace {

// Upper bound for the step count, for the measurement step and for insertion.
constexpr int kMaxSteps = 100;
// Largest repeat count accepted when typed; the arrows stop at kRepeatSpinMax instead, so 100 is
// reachable by arrow but 5000 only by typing.
constexpr int kMaxRepeatTimes = 200000000;
constexpr int kRepeatSpinMax = 100;
// Also the area in which a press starts a rubber-band zoom and a zoom-mode click takes effect.
const QRect kFrame(90, 40, 520, 250); // control 1047: the chart's plot area

// Axis list positions 0 to 5 and the parameters they stand for.
constexpr int kAxisParams[] = {0, 3, 5, 9, 7, 10};
// Indexed like kAxisParams; ReadSource shows only the first 4, 5 or 6 entries, depending on the
// source's capabilities.
const char* const kAxisItems[] = {"None", "Voltage", "Frequency", "Phase", "DC Offset", "Peak Current"};

// A 24x24 magnifier with a horizontal bar, plus a vertical bar for zoom in, so the two icons
// differ only by that line.
QIcon ZoomIcon(bool in)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QRect(3, 3, 13, 13));
    painter.drawLine(14, 14, 21, 21);
    painter.drawLine(6, 9, 13, 9);
    if (in)
        painter.drawLine(9, 6, 9, 13);
    return QIcon(pixmap);
}

QCursor ZoomCursor()
{
    // The hotspot 9,9 is where the lens bars cross, so the zoom point is the lens centre rather
    // than the cursor's corner.
    return QCursor(ZoomIcon(true).pixmap(24, 24), 9, 9);
}

// The offset has no range of its own; any finite number serves.
constexpr double kAnyNumber = std::numeric_limits<double>::max();
constexpr const char* kNumberMessage = "Please enter a number.";

} // namespace

CTransientEditorDlg::CTransientEditorDlg(CKestrixDoc& doc, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_run(doc.Instrument(), m_list)
{
    setWindowTitle(QStringLiteral("Output Transient Editor"));
    // Beep and file choice are held as callables. The chooser returns an empty string on cancel
    // and adds .tls only to a saved name without a suffix: run becomes run.tls, while run.txt
    // stays as it is.
    m_beep = [] { QApplication::beep(); };
    m_chooseFile = [this](bool save, const QString& proposed) {
        const QString filter = QStringLiteral("Transient Files (*.tls)");
        QString chosen = save ? QFileDialog::getSaveFileName(this, QString(), proposed, filter)
                              : QFileDialog::getOpenFileName(this, QString(), proposed, filter);
        if (save && !chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".tls");
        return chosen;
    };
    // The timer ticks only while a run is shown as running; ShowRunning starts and stops it.
    m_timer.setInterval(CTransientExecution::TIMER_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, &CTransientEditorDlg::OnTransientTimer);

    // The controls must exist before the sequence below, which fills, reads and enables them by
    // id.
    CreateControls();
    // The opening sequence.
    m_stepCount = 3;
    // Centres the dialog on its parent; rect() already has the fixed 830x500 size set by
    // CreateControls.
    if (parent)
        move(parent->geometry().center() - rect().center());
    m_chart.Attach(this, kFrame, kFrame, &m_list);
    m_chart.SetXDigits(3);
    // The source's present output is read first, then ResetList(3) makes three steps and marks
    // parameter codes 3 to 11 as not in the list.
    ReadSource();
    ResetList(3);
    m_chart.SetTitle(UNTITLED);
    m_chart.SetAxisText(0, "(sec)");
    // Voltage (param 3, combo position 1) goes on the left and nothing on the right.
    m_leftParam = 3;
    m_rightParam = 0;
    SetupAxes();
    m_chart.SetCursor(0);
    // The offset starts at 0 and is quantized to the sample interval before ShowValues writes it
    // into the field.
    m_settings.measurementOffset = 0;
    QuantizeOffset();
    ShowValues();
    // A transient path kept in the document reopens that file over the default list.
    if (!m_doc.GetTransientPath().empty())
        ReadFile(m_doc.GetTransientPath());
    EnableTimes();
    ApplyMeasurementBox();
    // Cleared last, so nothing done while opening counts as an unsaved change.
    m_changed = false;
}

CTransientEditorDlg::~CTransientEditorDlg()
{
    // Stops the run timer before the members it reaches are destroyed.
    m_timer.stop();
}

CACPowerSource& CTransientEditorDlg::Source()
{
    // Each call points m_run at the document's current instrument, so a replaced instrument is
    // picked up on the next call.
    m_run.SetSource(m_doc.Instrument());
    return m_doc.Instrument();
}

double CTransientEditorDlg::SampleInterval() const { return m_doc.Settings().sampleInterval; }

QRect CTransientEditorDlg::FrameRect() const { return kFrame; }

// ---- controls ----

void CTransientEditorDlg::RegisterControl(int id, QWidget* control)
{
    // The id also becomes the object name. Push buttons lose auto-default, so Enter reaches
    // keyPressEvent and OnEnter instead of pressing a button.
    control->setObjectName(QString::number(id));
    m_controls[id] = control;
    if (auto* button = qobject_cast<QPushButton*>(control))
        button->setAutoDefault(false);
}

QWidget* CTransientEditorDlg::Control(int id) const
{
    const auto found = m_controls.find(id);
    // An id that was never registered gives null.
    return found == m_controls.end() ? nullptr : found->second;
}

void CTransientEditorDlg::CreateControls()
{
    // Everything uses absolute geometry in a fixed-size dialog, so the positions here and kFrame
    // must agree.
    setFixedSize(830, 500);
    // Each helper creates a widget, places it and registers it under its id; labels get an id only
    // where they must be enabled and disabled.
    const auto button = [this](int id, const char* text, QRect where) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(where);
        RegisterControl(id, b);
        return b;
    };
    const auto field = [this](int id, QWidget* parent, QRect where) {
        auto* f = new QLineEdit(parent);
        f->setGeometry(where);
        RegisterControl(id, f);
        return f;
    };
    const auto spin = [this](int id, QWidget* parent, QRect where) {
        auto* s = new CUpDownButton(parent);
        s->setGeometry(where);
        RegisterControl(id, s);
        return s;
    };
    const auto label = [](QWidget* parent, const char* text, QRect where) {
        auto* l = new QLabel(QString::fromLatin1(text), parent);
        l->setGeometry(where);
        return l;
    };

    // The right-hand column.
    connect(button(IDC_CLOSE, "Close", {700, 12, 110, 28}), &QPushButton::clicked, this, [this] { OnClose(); });
    connect(button(IDC_NEW, "New...", {700, 48, 110, 28}), &QPushButton::clicked, this, &CTransientEditorDlg::OnNew);
    connect(button(IDC_OPEN, "Open...", {700, 84, 110, 28}), &QPushButton::clicked, this, &CTransientEditorDlg::OnOpen);
    connect(button(IDC_SAVE_AS, "Save As...", {700, 120, 110, 28}), &QPushButton::clicked, this,
            &CTransientEditorDlg::OnSaveAs);
    label(this, "Number\nof steps", {700, 158, 60, 34});
    QLineEdit* steps = field(IDC_STEPS, this, {760, 162, 34, 24});
    connect(steps, &QLineEdit::textEdited, this, &CTransientEditorDlg::OnStepsEdited);
    connect(spin(IDC_STEPS_SPIN, this, {794, 162, 16, 24}), &CUpDownButton::DeltaPos, this,
            &CTransientEditorDlg::OnStepsSpin);
    auto* zoom = new QGroupBox(QStringLiteral("Zoom"), this);
    zoom->setGeometry(700, 200, 110, 64);
    // The two zoom buttons differ only in icon, position, id and slot.
    for (const bool in : {true, false}) {
        auto* b = new QToolButton(zoom);
        b->setIcon(ZoomIcon(in));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(in ? QStringLiteral("Zoom In") : QStringLiteral("Zoom Out"));
        b->setGeometry(in ? 12 : 60, 24, 36, 32);
        RegisterControl(in ? IDC_ZOOM_IN : IDC_ZOOM_OUT, b);
        connect(b, &QToolButton::clicked, this, in ? &CTransientEditorDlg::OnZoomIn : &CTransientEditorDlg::OnZoomOut);
    }
    QPushButton* table = button(IDC_VIEW_TABLE, "View Table...", {700, 276, 110, 28});
    table->setCheckable(true);
    // When ShowValues sets the checked state, m_showing is raised, so the table is not opened or
    // closed a second time.
    connect(table, &QPushButton::toggled, this, [this](bool on) {
        if (!m_showing)
            OnViewTable(on);
    });

    // The bottom row.
    auto* axes = new QGroupBox(QStringLiteral("Vertical Axis"), this);
    axes->setGeometry(10, 380, 180, 100);
    label(axes, "Left:", {10, 30, 40, 24});
    label(axes, "Right:", {10, 64, 40, 24});
    m_leftAxis = new QComboBox(axes);
    m_leftAxis->setGeometry(55, 28, 115, 26);
    m_rightAxis = new QComboBox(axes);
    m_rightAxis->setGeometry(55, 62, 115, 26);
    RegisterControl(IDC_LEFT_AXIS, m_leftAxis);
    RegisterControl(IDC_RIGHT_AXIS, m_rightAxis);
    // activated fires only on a user's choice, not on setCurrentIndex, so ShowValues can set the
    // combos without calling OnAxisChosen.
    connect(m_leftAxis, &QComboBox::activated, this, [this](int position) { OnAxisChosen(true, position); });
    connect(m_rightAxis, &QComboBox::activated, this, [this](int position) { OnAxisChosen(false, position); });

    auto* execution = new QGroupBox(QStringLiteral("Transient Execution"), this);
    execution->setGeometry(200, 380, 220, 100);
    const std::pair<int, const char*> modes[] = {
        {IDC_ONCE, "Once"}, {IDC_REPEAT, "Repeat"}, {IDC_SYNC_REPEAT, "Synchronous Repeat"}};
    int y = 24;
    for (const auto& [id, text] : modes) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), execution);
        radio->setGeometry(10, y, 150, 22);
        RegisterControl(id, radio);
        // Only the button that turns on reacts, so a change of mode runs EnableTimes once rather
        // than for both toggles.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_showing)
                EnableTimes();
        });
        y += 24;
    }
    field(IDC_TIMES, execution, {94, 47, 70, 24});
    connect(spin(IDC_TIMES_SPIN, execution, {164, 47, 16, 24}), &CUpDownButton::DeltaPos, this,
            &CTransientEditorDlg::OnTimesSpin);
    label(execution, "Times", {184, 47, 34, 24});

    auto* measurement = new QGroupBox(QStringLiteral("Measurement"), this);
    measurement->setGeometry(430, 380, 250, 100);
    auto* measure = new QCheckBox(QStringLiteral("Start measurement at"), measurement);
    measure->setGeometry(10, 22, 200, 22);
    RegisterControl(IDC_MEASURE, measure);
    connect(measure, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        // A typed offset counts when it is a number; other fields wait for Enter.
        if (const std::optional<double> offset = FieldNumber(ControlAs<QLineEdit>(IDC_OFFSET)))
            m_settings.measurementOffset = *offset;
        // ApplyMeasurementBox then enables or disables the step and offset fields and quantizes
        // the offset again.
        m_settings.measurementEnabled = on;
        ApplyMeasurementBox();
    });
    RegisterControl(IDC_MEASURE_STEP_LABEL, label(measurement, "Step #:", {10, 46, 70, 24}));
    QLineEdit* measureStep = field(IDC_MEASURE_STEP, measurement, {90, 46, 40, 24});
    // Applied while typing only when the text is a whole number from 1 to kMaxSteps; anything else
    // waits for Enter, which checks every field through TakeValues.
    connect(measureStep, &QLineEdit::textEdited, this, [this] {
        const std::optional<int> step =
            ParseFieldInteger(ControlAs<QLineEdit>(IDC_MEASURE_STEP)->text().toLatin1().toStdString());
        if (step && *step >= 1 && *step <= kMaxSteps) {
            m_settings.measurementStep = *step;
            ApplyMeasurementBox();
        }
    });
    connect(spin(IDC_MEASURE_STEP_SPIN, measurement, {130, 46, 16, 24}), &CUpDownButton::DeltaPos, this,
            &CTransientEditorDlg::OnMeasureStepSpin);
    RegisterControl(IDC_OFFSET_LABEL, label(measurement, "Offset time:", {10, 72, 80, 24}));
    field(IDC_OFFSET, measurement, {90, 72, 100, 24});
    connect(spin(IDC_OFFSET_SPIN, measurement, {190, 72, 16, 24}), &CUpDownButton::DeltaPos, this,
            &CTransientEditorDlg::OnOffsetSpin);
    label(measurement, "sec", {210, 72, 30, 24});

    QPushButton* start = button(IDC_START, "Start Transient", {700, 410, 110, 44});
    connect(start, &QPushButton::clicked, this, &CTransientEditorDlg::OnStartTransient);

    // Shown by mouseMoveEvent while a zoom rectangle is dragged out, and hidden on release.
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
}

// The source's output before the list, its waveform catalogue and its
// limits. What was read before a failure stays; the rest stays 0.
void CTransientEditorDlg::ReadSource()
{
    // Source() also points m_run at the current instrument. Capabilities are read outside the try,
    // so the axis list is built even if reading fails.
    BusyCursor busy;
    CACPowerSource& source = Source();
    const int capabilities = source.GetCapabilities();
    try {
        ReadSourceIntoList(source, m_list);
        // The catalogue is cleared only after the list read succeeds, so a failed list read keeps
        // the previous catalogue; the built-in names apply only when it ends up empty.
        m_catalog.clear();
        source.GetWaveformCatalog(m_catalog);
    } catch (...) {
        ToAcSrcException(std::current_exception(), "Error retrieving settings from the AC Source.\n").ReportError();
    }
    // A source that lists no waveform still plays its built-in shapes.
    if (m_catalog.empty())
        m_catalog = {"SINUSOID", "SQUARE", "CSINUSOID"};

    m_leftAxis->clear();
    m_rightAxis->clear();
    // Four entries without DC offset, five with it, six only when peak current is also present;
    // peak current without DC offset still gives four.
    int items = 4;
    if (capabilities & CAP_DC_OFFSET)
        items = (capabilities & CAP_PEAK_CURRENT) ? 6 : 5;
    for (int i = 0; i < items; ++i) {
        m_leftAxis->addItem(QString::fromLatin1(kAxisItems[i]));
        m_rightAxis->addItem(QString::fromLatin1(kAxisItems[i]));
    }
}

// A new list of count default steps in which only the times are programmed.
void CTransientEditorDlg::ResetList(int count)
{
    // Emptying the list first means no old step survives the resize to count.
    m_list.SetStepCount(0);
    m_stepCount = count;
    m_list.ResizeWithDefaults(count);
    // Codes 3 through 11 are each marked as not in the list; lower codes stay as
    // ResizeWithDefaults left them.
    for (int code = 3; code <= 11; ++code)
        m_list.SetParamInList(static_cast<TransientParam>(code), false);
}

int CTransientEditorDlg::AxisPosition(int param)
{
    // The position of a parameter in the axis combos, or -1 when it has none; e.g. 9 gives 3.
    for (int i = 0; i < 6; ++i) {
        if (kAxisParams[i] == param)
            return i;
    }
    return -1;
}

void CTransientEditorDlg::SetupAxes()
{
    CACPowerSource& source = Source();
    struct AxisSetup {
        int param;
        const char* title;
        double lower;
        double upper;
    };
    // The limits are read from the source on each call. Param 0 has no row, so find returns null
    // and that plot stays hidden.
    const AxisSetup table[] = {
        {3, "Output Voltage", source.GetVoltageMin(), source.GetVoltageMax()},
        {5, "Frequency", source.GetFrequencyMin(), source.GetFrequencyMax()},
        {7, "DC Offset", source.GetDcOffsetMin(), source.GetDcOffsetMax()},
        {9, "Phase", source.GetPhaseMin(), source.GetPhaseMax()},
        {10, "Peak Current", source.GetPeakCurrentMin(), source.GetPeakCurrentMax()},
    };
    const auto find = [&](int param) -> const AxisSetup* {
        for (const AxisSetup& setup : table) {
            if (setup.param == param)
                return &setup;
        }
        return nullptr;
    };
    m_chart.ShowPlot1(false);
    m_chart.ShowPlot2(false);
    // The present view is read only so that its y range is kept when the left axis is None.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    m_chart.GetView(xMin, xMax, yMin, yMax);
    if (const AxisSetup* left = find(m_leftParam)) {
        m_chart.SetAxisText(1, left->title);
        yMin = left->lower;
        yMax = left->upper;
        m_chart.ShowPlot1(true);
    }
    // The time view always covers the whole list again.
    m_chart.SetTimeView(0, m_list.TotalDuration(), yMin, yMax);
    if (const AxisSetup* right = find(m_rightParam)) {
        m_chart.SetAxisText(2, right->title);
        // The right axis gets its own range through SetView2, independent of the time view.
        m_chart.SetView2(right->lower, right->upper);
        m_chart.ShowPlot2(true);
    }
    m_chart.SetParams(m_leftParam, m_rightParam);
}

// ---- values ----

void CTransientEditorDlg::ShowValues()
{
    // m_showing is raised while the fields are filled, so the toggled handlers ignore these
    // programmatic changes.
    m_showing = true;
    ControlAs<QLineEdit>(IDC_STEPS)->setText(QString::number(m_stepCount));
    ControlAs<QLineEdit>(IDC_TIMES)->setText(QString::number(m_settings.repeatTimes));
    ControlAs<QLineEdit>(IDC_MEASURE_STEP)->setText(QString::number(m_settings.measurementStep));
    ControlAs<QLineEdit>(IDC_OFFSET)->setText(QString::fromLatin1(Format("%g", m_settings.measurementOffset).c_str()));
    ControlAs<QCheckBox>(IDC_MEASURE)->setChecked(m_settings.measurementEnabled);
    const int modeId = m_settings.mode == ExecutionMode::Repeat              ? IDC_REPEAT
                       : m_settings.mode == ExecutionMode::SynchronousRepeat ? IDC_SYNC_REPEAT
                                                                             : IDC_ONCE;
    ControlAs<QRadioButton>(modeId)->setChecked(true);
    ControlAs<QPushButton>(IDC_VIEW_TABLE)->setChecked(m_tableShown);
    // A parameter whose entry is missing from this source's shorter list clears the selection;
    // e.g. peak current, position 5, on a four-item list shows no choice.
    m_leftAxis->setCurrentIndex(AxisPosition(m_leftParam) < m_leftAxis->count() ? AxisPosition(m_leftParam) : -1);
    m_rightAxis->setCurrentIndex(AxisPosition(m_rightParam) < m_rightAxis->count() ? AxisPosition(m_rightParam)
                                                                                    : -1);
    m_showing = false;
}

// Every field is checked before anything is used; the first bad one is
// reported and keeps the focus.
bool CTransientEditorDlg::TakeValues()
{
    // Parsed into locals, so nothing in m_settings changes unless all four fields pass; the ||
    // chain stops at the first bad field.
    int steps = 0;
    int times = 0;
    int measureStep = 0;
    double offset = 0;
    if (!TakeInt(ControlAs<QLineEdit>(IDC_STEPS), 1, kMaxSteps, steps) ||
        !TakeInt(ControlAs<QLineEdit>(IDC_TIMES), 1, kMaxRepeatTimes, times) ||
        !TakeInt(ControlAs<QLineEdit>(IDC_MEASURE_STEP), 1, kMaxSteps, measureStep) ||
        !TakeNumber(ControlAs<QLineEdit>(IDC_OFFSET), -kAnyNumber, kAnyNumber, kNumberMessage, offset))
        return false;
    m_stepCount = steps;
    m_settings.repeatTimes = times;
    m_settings.measurementStep = measureStep;
    m_settings.measurementOffset = offset;
    m_settings.measurementEnabled = ControlAs<QCheckBox>(IDC_MEASURE)->isChecked();
    // The mode falls back to Once when neither repeat button is checked.
    m_settings.mode = ControlAs<QRadioButton>(IDC_REPEAT)->isChecked()          ? ExecutionMode::Repeat
                      : ControlAs<QRadioButton>(IDC_SYNC_REPEAT)->isChecked() ? ExecutionMode::SynchronousRepeat
                                                                               : ExecutionMode::Once;
    return true;
}

void CTransientEditorDlg::EnableTimes()
{
    // Only plain Repeat uses the times field; Synchronous Repeat leaves it disabled.
    const bool repeat = ControlAs<QRadioButton>(IDC_REPEAT)->isChecked();
    Control(IDC_TIMES)->setEnabled(repeat);
    Control(IDC_TIMES_SPIN)->setEnabled(repeat);
}

void CTransientEditorDlg::QuantizeOffset()
{
    // The chart's measurement step is 0-based, with -1 hiding the marker when measuring is off;
    // e.g. step 3 is drawn as 2.
    CTransientExecution::QuantizeMeasurementOffset(m_settings, SampleInterval());
    m_chart.SetMeasureOffset(m_settings.measurementOffset);
    m_chart.SetMeasureStep(m_settings.measurementEnabled ? m_settings.measurementStep - 1 : -1);
}

// The step and offset fields follow the "Start measurement at" box.
void CTransientEditorDlg::ApplyMeasurementBox()
{
    const bool on = m_settings.measurementEnabled;
    for (const int id : {IDC_MEASURE_STEP, IDC_MEASURE_STEP_SPIN, IDC_MEASURE_STEP_LABEL, IDC_OFFSET, IDC_OFFSET_SPIN,
                         IDC_OFFSET_LABEL})
        Control(id)->setEnabled(on);
    QuantizeOffset();
    // The quantized offset is written back, so the field shows the value a run will use.
    m_showing = true;
    ControlAs<QLineEdit>(IDC_OFFSET)->setText(QString::fromLatin1(Format("%g", m_settings.measurementOffset).c_str()));
    m_showing = false;
    Redraw();
}

void CTransientEditorDlg::OnEnter()
{
    // When a field is bad, nothing is quantized, shown or redrawn.
    if (!TakeValues())
        return;
    QuantizeOffset();
    ShowValues();
    Redraw();
}

void CTransientEditorDlg::OnOffsetSpin(int delta)
{
    // The arrows move the offset by whole acquisition points.
    TransientRunSettings moved = m_settings;
    double offset = 0;
    if (TakeNumber(ControlAs<QLineEdit>(IDC_OFFSET), -kAnyNumber, kAnyNumber, kNumberMessage, offset))
        moved.measurementOffset = offset;
    CTransientExecution::QuantizeMeasurementOffset(moved, SampleInterval());
    // The delta is subtracted from the point count, which is then clamped and turned back into
    // seconds; e.g. 120 points with delta -1 at 0.0001 s gives 121 points, 0.0121 s.
    moved.measurementOffsetPoints = std::clamp(moved.measurementOffsetPoints - delta,
                                               CTransientExecution::MIN_OFFSET_POINTS,
                                               CTransientExecution::MAX_OFFSET_POINTS);
    m_settings.measurementOffset = moved.measurementOffsetPoints * SampleInterval();
    ApplyMeasurementBox();
}

void CTransientEditorDlg::OnStepsSpin(int delta)
{
    // The same subtraction of delta; ApplyStepCount may still raise the result so that the
    // measurement step is kept.
    ApplyStepCount(std::clamp(m_stepCount - delta, 1, kMaxSteps));
}

void CTransientEditorDlg::OnTimesSpin(int delta)
{
    // The arrows stop at 100 even though up to kMaxRepeatTimes can be typed.
    m_settings.repeatTimes = std::clamp(m_settings.repeatTimes - delta, 1, kRepeatSpinMax);
    ShowValues();
}

void CTransientEditorDlg::OnMeasureStepSpin(int delta)
{
    // Bounded by the present step count, so the arrows never pick a step that does not exist.
    m_settings.measurementStep = std::clamp(m_settings.measurementStep - delta, 1, m_stepCount);
    ShowValues();
    ApplyMeasurementBox();
}

// Typing the number of steps: an empty field waits for more. A refused
// number gives way to the count the list has (selected, so the next key
// replaces it): the field never shows a count the list does not have.
void CTransientEditorDlg::OnStepsEdited()
{
    QLineEdit* field = ControlAs<QLineEdit>(IDC_STEPS);
    if (field->text().trimmed().isEmpty())
        return;
    int typed = 0;
    if (!TakeInt(field, 1, kMaxSteps, typed)) {
        m_showing = true;
        // Shows the list's own count rather than m_stepCount.
        field->setText(QString::number(m_list.GetStepCount()));
        m_showing = false;
        field->selectAll();
        return;
    }
    ApplyStepCount(typed);
}

// The step that holds the measurement is never removed by typing a smaller
// number: the count stops at the smaller of the present count and the
// measurement step.
void CTransientEditorDlg::ApplyStepCount(int count)
{
    const int present = m_list.GetStepCount();
    // E.g. with 10 steps and the measurement at step 8, typing 5 gives min(10, 8) = 8; with 6
    // steps, typing 4 gives 6; typing 12 is taken as it is.
    if (count < present && count < m_settings.measurementStep)
        count = std::min(present, m_settings.measurementStep);
    count = std::clamp(count, 1, kMaxSteps);
    m_stepCount = count;
    m_list.ResizeWithDefaults(count);
    RefreshTable(true);
    // SetupAxes follows because the time view spans the whole list, whose total duration changes
    // with the count.
    SetupAxes();
    m_showing = true;
    ControlAs<QLineEdit>(IDC_STEPS)->setText(QString::number(count));
    m_showing = false;
    m_chart.SetMeasureStep(m_settings.measurementEnabled ? m_settings.measurementStep - 1 : -1);
    Redraw();
    m_changed = true;
}

// ---- editing entry points ----

int CTransientEditorDlg::SetStepValue(int row, TransientParam param, double value, bool redraw)
{
    // Returns 1 on refusal and 0 on success; the row must exist both in m_stepCount and in the
    // list.
    if (row < 0 || row >= m_stepCount || row >= m_list.GetStepCount())
        return 1;
    // An infinite time or level cannot be sent (1e999 reads as infinity).
    if (!std::isfinite(value)) {
        ShowPrompt(MSG_NOT_A_FINITE_NUMBER, PromptIcon::Warning);
        return 1;
    }
    // Step 0 starts the list: it cannot start later.
    if (param == TransientParam::StartTime && row == 0 && value > 0)
        return 1;
    m_list.SetStepValue(param, row, value);
    // Storing a value also marks its parameter as programmed, undoing ResetList's clearing for
    // that parameter.
    m_list.SetParamInList(param, true);
    m_changed = true;
    if (redraw)
        Redraw();
    return 0;
}

int CTransientEditorDlg::SetStepText(int row, TransientParam param, const std::string& text, bool redraw)
{
    if (row < 0 || row >= m_stepCount || row >= m_list.GetStepCount())
        return 1;
    // Only waveform text is checked as a name; other text parameters are stored as given.
    if (param == TransientParam::Waveform && !IsValidWaveformName(text)) {
        ShowPrompt(InvalidWaveformNameMessage(text), PromptIcon::Warning);
        return 1;
    }
    m_list.SetStepText(param, row, text);
    m_list.SetParamInList(param, true);
    m_changed = true;
    if (redraw)
        Redraw();
    return 0;
}

// ---- axes, zoom and steps ----

void CTransientEditorDlg::OnAxisChosen(bool left, int position)
{
    // 6 is the full table size; positions past the items a source shows do not arrive from the
    // combo.
    if (position < 0 || position >= 6)
        return;
    const int param = kAxisParams[position];
    int& mine = left ? m_leftParam : m_rightParam;
    const int other = left ? m_rightParam : m_leftParam;
    // None may be on both axes; any other duplicate beeps and sets this axis to None, e.g.
    // choosing Voltage on the right while the left shows it.
    if (param != 0 && param == other) {
        // One parameter on both axes is refused.
        if (m_beep)
            m_beep();
        (left ? m_leftAxis : m_rightAxis)->setCurrentIndex(0);
        mine = 0;
    } else {
        mine = param;
        (left ? m_leftAxis : m_rightAxis)->setCurrentIndex(position);
    }
    SetupAxes();
    Redraw();
}

void CTransientEditorDlg::OnZoomIn()
{
    // Zoom mode waits for the next left release inside the frame; the grab sends that release here
    // even over a child control.
    m_zoomMode = true;
    setCursor(ZoomCursor());
    // (Platforms without a pointer, such as the offscreen one, cannot grab it.)
    if (isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        grabMouse(ZoomCursor());
}

void CTransientEditorDlg::LeaveZoomMode()
{
    m_zoomMode = false;
    // Checks the grabber first, so this can also run from OnClose and reject when no grab is held.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    unsetCursor();
}

void CTransientEditorDlg::OnZoomOut()
{
    // Zooming out is a full reset: SetupAxes restores the axis limits and a time view over the
    // whole list.
    SetupAxes();
    Redraw();
}

void CTransientEditorDlg::AfterListEdit()
{
    // The count comes from the list after an insert or delete; the present view is set again
    // instead of being reset to the whole list.
    m_stepCount = m_list.GetStepCount();
    ShowValues();
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    m_chart.GetView(xMin, xMax, yMin, yMax);
    m_chart.SetTimeView(xMin, xMax, yMin, yMax);
    m_chart.SetMeasureStep(m_settings.measurementEnabled ? m_settings.measurementStep - 1 : -1);
    RefreshTable(true);
    Redraw();
    m_changed = true;
}

void CTransientEditorDlg::OnInsertStep()
{
    const int selected = m_chart.GetCursor();
    // Insertion needs a step under the cursor and stops at kMaxSteps; a non-zero return from the
    // list leaves the display as it was.
    if (selected < 0 || m_list.GetStepCount() >= kMaxSteps)
        return;
    if (m_list.InsertStep(selected) == 0)
        AfterListEdit();
}

void CTransientEditorDlg::OnDeleteStep()
{
    const int selected = m_chart.GetCursor();
    // The editor always keeps one step.
    if (selected < 0 || m_list.GetStepCount() <= 1)
        return;
    if (m_list.DeleteStep(selected) == 0) {
        // Deleting the last step moves the cursor onto the new last step.
        if (m_chart.GetCursor() >= m_list.GetStepCount())
            m_chart.SetCursor(m_list.GetStepCount() - 1);
        AfterListEdit();
    }
}

// ---- drawing and mouse ----

void CTransientEditorDlg::Redraw()
{
    // update() only schedules a paint; the table is refreshed with false, while changes of the
    // step count pass true.
    update();
    RefreshTable(false);
}

void CTransientEditorDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    m_chart.Draw(painter);
}

void CTransientEditorDlg::mousePressEvent(QMouseEvent* event)
{
    // The press point is kept for a rubber band; tracking starts only on a later move.
    m_pressPoint = event->position().toPoint();
    m_tracking = false;
    QDialog::mousePressEvent(event);
}

void CTransientEditorDlg::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // Only left-button drags count, and none in zoom mode, where the release does the work.
    if (!(event->buttons() & Qt::LeftButton) || m_zoomMode)
        return;
    // The chart gets the move first; a true return means it changed the list, so no rubber band
    // starts.
    if (!m_tracking && m_chart.OnMouseMove(event->buttons(), pt)) {
        m_changed = true;
        RefreshTable(false);
        return;
    }
    if (m_chart.IsDragging())
        return;
    // A rubber band starts only when the press was inside the plot area; once tracking, it follows
    // the pointer anywhere.
    if (m_tracking || FrameRect().contains(m_pressPoint)) {
        m_tracking = true;
        m_rubberBand->setGeometry(QRect(m_pressPoint, pt).normalized());
        m_rubberBand->show();
    }
}

void CTransientEditorDlg::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_zoomMode) {
        LeaveZoomMode();
        if (FrameRect().contains(pt)) {
            // A 2x zoom about the pointer.
            const QSize half(FrameRect().width() / 2, FrameRect().height() / 2);
            m_chart.Zoom(QRect(pt - QPoint(half.width() / 2, half.height() / 2), half));
            Redraw();
        }
        return;
    }
    if (m_tracking) {
        m_tracking = false;
        m_rubberBand->hide();
        // Tracking ends and the chart zooms to the rectangle between the press and release points.
        m_chart.Zoom(QRect(m_pressPoint, pt));
        Redraw();
        return;
    }
    // Any other left release goes to the chart's OnLButtonUp before the redraw.
    m_chart.OnLButtonUp(pt);
    Redraw();
}

void CTransientEditorDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Zoom In"), this, &CTransientEditorDlg::OnZoomIn);
    menu.addAction(QStringLiteral("Zoom Out"), this, &CTransientEditorDlg::OnZoomOut);
    menu.addAction(QStringLiteral("Insert Step"), this, &CTransientEditorDlg::OnInsertStep);
    menu.addAction(QStringLiteral("Delete Step"), this, &CTransientEditorDlg::OnDeleteStep);
    // exec blocks until the menu closes; its actions call the same slots as the buttons.
    menu.exec(event->globalPos());
}

// Esc leaves zoom mode and never closes the editor; Enter applies the typed
// values.
void CTransientEditorDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_zoomMode)
            LeaveZoomMode();
        return;
    // Enter is taken here, so the typed values are applied and no button is pressed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnEnter();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CTransientEditorDlg::reject()
{
    // Nothing that rejects the dialog closes it; rejecting only leaves zoom mode.
    if (m_zoomMode)
        LeaveZoomMode();
}

void CTransientEditorDlg::closeEvent(QCloseEvent* event)
{
    // The window is never closed directly; OnClose decides and then hides it instead.
    event->ignore();
    OnClose();
}

// ---- run ----

void CTransientEditorDlg::ShowRunning(bool running)
{
    // One button serves as Start and as ABORT, and the timer follows that state.
    ControlAs<QPushButton>(IDC_START)->setText(running ? QStringLiteral("ABORT") : QStringLiteral("Start Transient"));
    if (running)
        m_timer.start();
    else
        m_timer.stop();
}

void CTransientEditorDlg::OnStartTransient()
{
    // Called only so that m_run points at the current instrument.
    Source();
    // A press while running, or while the timer still ticks, aborts; the button is reset first, so
    // it reads Start even if the abort throws.
    if (m_run.IsRunning() || m_timer.isActive()) {
        ShowRunning(false);
        try {
            m_run.AbortTransient();
        } catch (...) {
            ToAcSrcException(std::current_exception(), "").ReportError();
        }
        return;
    }
    if (!TakeValues())
        return;
    // The values are shown and the offset quantized again after the start; the timer starts only
    // for StartResult::Started.
    const auto result = m_run.StartTransient(m_settings, SampleInterval());
    ShowValues();
    QuantizeOffset();
    Redraw();
    if (result == CTransientExecution::StartResult::Started)
        ShowRunning(true);
}

void CTransientEditorDlg::OnTransientTimer()
{
    // Each tick lets the run advance; the callback fetches the measurement when the run asks for
    // it, and a Finished tick stops the timer.
    const auto result = m_run.OnTransientTimer([this] {
        if (m_fetchMeasurement)
            m_fetchMeasurement();
    });
    if (result == CTransientExecution::TickResult::Finished)
        ShowRunning(false);
}

// ---- close ----

bool CTransientEditorDlg::OnClose()
{
    // Returns false whenever the user keeps the editor open.
    if (IsRunning()) {
        if (ShowPrompt(MSG_STILL_RUNNING, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return false;
    }
    // An open table is closed before the unsaved-change prompt.
    if (m_table)
        OnTableClosed();
    if (m_changed) {
        const PromptAnswer answer = ShowPrompt(MSG_LIST_CHANGED, PromptIcon::Question, PromptButtons::YesNoCancel);
        if (answer == PromptAnswer::Cancel)
            return false;
        if (answer == PromptAnswer::Yes) {
            OnSaveAs();
            // A cancelled or failed save leaves m_changed set, and the editor stays open.
            if (m_changed)
                return false;
        }
    }
    // Closing leaves a running list running on the source.
    m_timer.stop();
    // Only the local timer, run state and zoom mode are dropped; Closed lets the owner react to
    // the hidden editor.
    m_run.ClearRunState();
    LeaveZoomMode();
    hide();
    emit Closed();
    return true;
}
