// The waveform editor: its controls, the display and edit modes, the
// modifiers and the cursor.
#include "waveform/WaveformEditorDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/KestrixDoc.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/controls/UpDownButton.h"
#include "waveform/RandomSource.h"
#include "waveform/WaveformConversion.h"
#include "ui/dialogs/DialogData.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformLimits.h"
#include "waveform/WaveformShape.h"

namespace {

// One spin step moves a modifier by 0.1 in the units of its "%" field.
constexpr double kModifierStep = 0.1;
constexpr int kModifierDigits = 1;
constexpr int kLevelDigits = 3;
constexpr int kPhaseDigits = 2;

// The value is right-aligned in 8 characters with the given decimals, so Shown(50, 1) gives "
// 50.0".
QString Shown(double value, int digits) { return QString::fromLatin1(Format("%8.*f", digits, value)); }

} // namespace

// The placeholder the chart draws over; it forwards its mouse to the editor.
class CWaveformEditorDlg::ChartHost : public QWidget {
public:
    // Mouse tracking makes moves arrive without a pressed button too, so OnChartMouseMove sees
    // hovering as well as drags.
    ChartHost(CWaveformEditorDlg& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
    {
        setObjectName(QStringLiteral("ChartArea"));
        setMinimumSize(480, 300);
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    // All drawing is done by the editor's chart, buffered onto this widget's rectangle.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_editor.PaintChart(painter);
    }
    void mousePressEvent(QMouseEvent* event) override { m_editor.OnChartButtonDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { m_editor.OnChartMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_editor.OnChartButtonUp(event); }

private:
    CWaveformEditorDlg& m_editor;
};

// Without an injected source, a clock-based random source supplies the randomness passed to
// ApplyModifiers and SamplesToHarmonics.
CWaveformEditorDlg::CWaveformEditorDlg(CKestrixDoc& doc, QWidget* parent, std::unique_ptr<CRandomSource> random)
    : QDialog(parent), m_doc(doc), m_random(random ? std::move(random) : std::make_unique<CClockRandomSource>())
{
    setWindowTitle(QStringLiteral("Waveform Editor"));
    BuildControls();

    // Samples are the edited form until a file or the Edit Mode buttons change it.
    m_data.editMode = WAVE_MODE_SAMPLES;
    // Samples span x from 0 to WAVE_SAMPLE_COUNT and y from -1.1 to 1.1, leaving 0.1 beyond ±1 on
    // each side.
    m_chart.Init(m_chartArea, WAVE_SAMPLE_COUNT, 0, WAVE_SAMPLE_COUNT, -1.1, 1.1, CPlotChart::EDIT_SKETCH);
    m_chart.SetTitle("Arbitrary Waveform");
    m_chart.SetAxisText(1, "Amplitude");
    m_chart.SetTextColor(Qt::black);
    m_chart.ShowScrollBars(false);
    m_chart.SetAxisText(3, "");

    // Both forms start as the same sine, so either display is valid before any file is read.
    GenerateShape(WaveShape::Sine, ShapeForm::Samples, 0, m_data);
    GenerateShape(WaveShape::Sine, ShapeForm::Harmonics, 0, m_data);
    TakeUndoCopy();
    const std::string& last = m_doc.LastWaveformFile();
    // A missing or unreadable last file keeps the sine and the untitled chart.
    if (!last.empty() && ReadWfmFile(last, m_data)) {
        m_filePath = QString::fromLocal8Bit(last.c_str());
        SetFileTitle(m_filePath);
    }
    ShowControls();
    BuildDisplay();
    SetCursorIndex(1);
    // The startup shape counts as unchanged, so closing at once asks nothing.
    m_changed = false;
}

CWaveformEditorDlg::~CWaveformEditorDlg() = default;

void CWaveformEditorDlg::BuildControls()
{
    // The chart and controls fill a stretching left column, and the command buttons form a narrow
    // right column.
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    // The host must exist before the constructor's m_chart.Init, which draws into it.
    m_chartArea = new ChartHost(*this, this);
    left->addWidget(m_chartArea, 1);

    auto* controls = new QHBoxLayout;
    left->addLayout(controls);

    // Modifiers: an edit, its spin and "%".
    auto* modifiers = new QGroupBox(QStringLiteral("Modifiers"), this);
    auto* modifierGrid = new QGridLayout(modifiers);
    // Each modifier row holds a caption, a right-aligned edit, a spin matched to the edit's
    // height, and "%".
    auto addModifier = [&](int row, const char* label, QLineEdit*& edit, CUpDownButton*& spin) {
        auto* caption = new QLabel(QString::fromLatin1(label), modifiers);
        edit = new QLineEdit(modifiers);
        edit->setMaximumWidth(72);
        edit->setAlignment(Qt::AlignRight);
        caption->setBuddy(edit);
        spin = new CUpDownButton(modifiers);
        spin->setFixedHeight(edit->sizeHint().height());
        modifierGrid->addWidget(caption, row, 0);
        modifierGrid->addWidget(edit, row, 1);
        modifierGrid->addWidget(spin, row, 2);
        modifierGrid->addWidget(new QLabel(QStringLiteral("%"), modifiers), row, 3);
    };
    addModifier(0, "Clip \nLevel:", m_clip, m_clipSpin);
    addModifier(1, "Scale:", m_scale, m_scaleSpin);
    addModifier(2, "Noise:", m_noise, m_noiseSpin);
    controls->addWidget(modifiers);

    auto radioGroup = [&](const char* title, const char* first, const char* second, QRadioButton*& a,
                          QRadioButton*& b) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        auto* layout = new QVBoxLayout(group);
        a = new QRadioButton(QString::fromLatin1(first), group);
        b = new QRadioButton(QString::fromLatin1(second), group);
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addStretch(1);
        // The QButtonGroup makes the two buttons exclusive within this box only, so the three mode
        // boxes do not affect each other.
        auto* buttons = new QButtonGroup(group);
        buttons->addButton(a);
        buttons->addButton(b);
        return group;
    };
    auto* modes = new QVBoxLayout;
    modes->addWidget(radioGroup("X Axis", "Samples", "Degrees", m_xSamples, m_xDegrees));
    controls->addLayout(modes);
    auto* displayEdit = new QVBoxLayout;
    displayEdit->addWidget(radioGroup("Display Mode", "Voltage", "Harmonics", m_displayVoltage, m_displayHarmonics));
    displayEdit->addWidget(radioGroup("Edit Mode", "Voltage", "Harmonics", m_editVoltage, m_editHarmonics));
    controls->addLayout(displayEdit);

    // The cursor and its read-outs.
    auto* cursor = new QGroupBox(QStringLiteral("Cursor"), this);
    auto* cursorGrid = new QGridLayout(cursor);
    m_sampleLabel = new QLabel(QStringLiteral("Sample #"), cursor);
    m_sample = new QLineEdit(cursor);
    m_sample->setAlignment(Qt::AlignRight);
    m_sample->setMaximumWidth(80);
    m_sampleLabel->setBuddy(m_sample);
    m_sampleSpin = new CUpDownButton(cursor);
    m_sampleSpin->setFixedHeight(m_sample->sizeHint().height());
    m_level = new QLineEdit(cursor);
    m_level->setReadOnly(true);
    m_level->setAlignment(Qt::AlignRight);
    m_level->setMaximumWidth(80);
    m_phaseLabel = new QLabel(QStringLiteral("Phase"), cursor);
    m_phase = new QLineEdit(cursor);
    m_phase->setReadOnly(true);
    m_phase->setAlignment(Qt::AlignRight);
    m_phase->setMaximumWidth(80);
    cursorGrid->addWidget(m_sampleLabel, 0, 0);
    cursorGrid->addWidget(m_sample, 0, 1);
    cursorGrid->addWidget(m_sampleSpin, 0, 2);
    cursorGrid->addWidget(new QLabel(QStringLiteral("Level"), cursor), 1, 0);
    cursorGrid->addWidget(m_level, 1, 1);
    cursorGrid->addWidget(m_phaseLabel, 2, 0);
    cursorGrid->addWidget(m_phase, 2, 1);
    cursorGrid->setRowStretch(3, 1);
    controls->addWidget(cursor);

    // The zoom buttons.
    auto* zoom = new QVBoxLayout;
    m_zoomIn = new QToolButton(this);
    m_zoomIn->setObjectName(QStringLiteral("ZOOMIN"));
    m_zoomIn->setIcon(MagnifierPixmap(true));
    m_zoomIn->setToolTip(QStringLiteral("Zoom In"));
    m_zoomOut = new QToolButton(this);
    m_zoomOut->setObjectName(QStringLiteral("ZOOMOUT"));
    m_zoomOut->setIcon(MagnifierPixmap(false));
    m_zoomOut->setToolTip(QStringLiteral("Zoom Out"));
    for (QToolButton* button : {m_zoomIn, m_zoomOut}) {
        button->setIconSize(QSize(24, 24));
        button->setMinimumSize(32, 32);
        zoom->addWidget(button);
    }
    zoom->addStretch(1);
    controls->addLayout(zoom);
    controls->addStretch(1);

    // The command buttons; none is a default button, so Enter in a field
    // applies the field.
    auto* buttons = new QVBoxLayout;
    top->addLayout(buttons);
    // The array's order is the buttons' top-to-bottom order, and a spacing follows Save As.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Close", [this] { reject(); }},          {"Download...", [this] { OnDownload(); }},
        {"New...", [this] { OnNew(); }},          {"Open...", [this] { OnOpen(); }},
        {"Save As...", [this] { OnSaveAs(); }},   {"Undo Edit", [this] { OnUndo(); }},
        {"Edit Table", [this] { OnEditTable(); }},
    };
    for (const auto& [text, action] : commands) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        // Both flags are cleared on each button, because with either set, Enter in a field would
        // press that button.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
        if (std::string_view(text) == "Save As...")
            buttons->addSpacing(12);
    }
    buttons->addStretch(1);

    // The chart's right-click menu; OnChartButtonDown opens it only outside zoom mode.
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(QStringLiteral("Zoom In"), this, &CWaveformEditorDlg::OnZoomIn);
    m_contextMenu->addAction(QStringLiteral("Zoom Out"), this, &CWaveformEditorDlg::OnZoomOut);
    m_contextMenu->addAction(QStringLiteral("AutoScale"), this, &CWaveformEditorDlg::OnAutoScale);

    connect(m_zoomIn, &QToolButton::clicked, this, &CWaveformEditorDlg::OnZoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &CWaveformEditorDlg::OnZoomOut);
    connect(m_clipSpin, &CUpDownButton::DeltaPos, this, &CWaveformEditorDlg::OnClipSpin);
    connect(m_scaleSpin, &CUpDownButton::DeltaPos, this, &CWaveformEditorDlg::OnScaleSpin);
    connect(m_noiseSpin, &CUpDownButton::DeltaPos, this, &CWaveformEditorDlg::OnNoiseSpin);
    connect(m_sampleSpin, &CUpDownButton::DeltaPos, this, &CWaveformEditorDlg::OnCursorSpin);
    // The mode buttons connect to clicked, not toggled, so ShowControls setting check marks from
    // code runs no handlers.
    connect(m_xSamples, &QRadioButton::clicked, this, [this] { OnXAxisMode(WaveXAxis::Samples); });
    connect(m_xDegrees, &QRadioButton::clicked, this, [this] { OnXAxisMode(WaveXAxis::Degrees); });
    connect(m_displayVoltage, &QRadioButton::clicked, this, [this] { OnDisplayMode(WAVE_MODE_SAMPLES); });
    connect(m_displayHarmonics, &QRadioButton::clicked, this, [this] { OnDisplayMode(WAVE_MODE_HARMONICS); });
    connect(m_editVoltage, &QRadioButton::clicked, this, [this] { OnEditMode(WAVE_MODE_SAMPLES); });
    connect(m_editHarmonics, &QRadioButton::clicked, this, [this] { OnEditMode(WAVE_MODE_HARMONICS); });

    // A typed modifier applies on Enter and when the field is left.
    const std::tuple<QLineEdit*, double, double*> typed[] = {
        {m_clip, WAVE_MAX_CLIP, &m_data.clipLevel},
        {m_scale, WAVE_MAX_SCALE, &m_data.scale},
        {m_noise, WAVE_MAX_NOISE, &m_data.noise},
    };
    // editingFinished fires on Enter and again on losing focus; after an Enter has applied the
    // value, ReadModifier has cleared the modified flag, so the second signal is skipped.
    for (const auto& [edit, maximum, target] : typed) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, maximum, target] {
            // A rejected value leaves the target and the chart as they were.
            if (edit->isModified() && ReadModifier(edit, 0, maximum, *target)) {
                m_changed = true;
                ApplyModifiers();
            }
        });
    }
    // The same rule holds for the cursor field: only text the user changed moves the cursor.
    connect(m_sample, &QLineEdit::editingFinished, this, [this] {
        if (m_sample->isModified())
            ReadCursorEdit();
    });
}

// Finds a command button by its exact text, such as "Save As..."; returns null when none matches.
QPushButton* CWaveformEditorDlg::Button(const char* text) const
{
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == QString::fromLatin1(text))
            return button;
    return nullptr;
}

// Gives the number of chart points in the current display.
int CWaveformEditorDlg::Len() const
{
    return m_data.displayMode == WAVE_MODE_HARMONICS ? WAVE_HARMONIC_COUNT : WAVE_SAMPLE_COUNT;
}

void CWaveformEditorDlg::ShowControls()
{
    m_clip->setText(Shown(m_data.clipLevel, kModifierDigits));
    m_scale->setText(Shown(m_data.scale, kModifierDigits));
    m_noise->setText(Shown(m_data.noise, kModifierDigits));
    // Clearing the modified flags stops the next editingFinished from re-reading text that was set
    // here.
    for (QLineEdit* edit : {m_clip, m_scale, m_noise})
        edit->setModified(false);
    m_xSamples->setChecked(m_xAxis == WaveXAxis::Samples);
    m_xDegrees->setChecked(m_xAxis == WaveXAxis::Degrees);
    m_displayVoltage->setChecked(m_data.displayMode == WAVE_MODE_SAMPLES);
    m_displayHarmonics->setChecked(m_data.displayMode == WAVE_MODE_HARMONICS);
    m_editVoltage->setChecked(m_data.editMode == WAVE_MODE_SAMPLES);
    m_editHarmonics->setChecked(m_data.editMode == WAVE_MODE_HARMONICS);
}

bool CWaveformEditorDlg::ReadModifier(QLineEdit* edit, double minimum, double maximum, double& target)
{
    double value = 0;
    // TakeDouble decides whether the text is a number within minimum..maximum.
    if (!TakeDouble(edit, minimum, maximum, value)) {
        // Nothing is applied: the field shows the value in force again.
        edit->setText(Shown(target, kModifierDigits));
        edit->setModified(false);
        edit->selectAll();
        return false;
    }
    target = value;
    edit->setText(Shown(value, kModifierDigits));
    edit->setModified(false);
    return true;
}

void CWaveformEditorDlg::ChangeModifier(double& value, int delta, double minimum, double maximum, QLineEdit* edit)
{
    // The value moves against delta and is clamped: from 50.0, delta -1 gives 50.1 and delta 1
    // gives 49.9, and at 0 a further positive delta stays at 0.
    value = std::clamp(value - delta * kModifierStep, minimum, maximum);
    edit->setText(Shown(value, kModifierDigits));
    edit->setModified(false);
    m_changed = true;
    // Each spin step redraws at once and marks the waveform changed.
    ApplyModifiers();
}

void CWaveformEditorDlg::OnClipSpin(int delta) { ChangeModifier(m_data.clipLevel, delta, 0, WAVE_MAX_CLIP, m_clip); }

// The spin lets the scale grow past 200 %; reading the field keeps it to 200.
void CWaveformEditorDlg::OnScaleSpin(int delta) { ChangeModifier(m_data.scale, delta, 0, 1e300, m_scale); }

void CWaveformEditorDlg::OnNoiseSpin(int delta) { ChangeModifier(m_data.noise, delta, 0, WAVE_MAX_NOISE, m_noise); }

void CWaveformEditorDlg::ApplyModifiers()
{
    // Harmonics always plot against their index; the degrees axis applies only to the voltage
    // display.
    const WaveXAxis axis = m_data.displayMode == WAVE_MODE_HARMONICS ? WaveXAxis::Samples : m_xAxis;
    const std::vector<WavePoint> points = ::ApplyModifiers(m_data, axis, *m_random);
    // Chart point i takes the x and y that the modifier pass computed for it.
    for (size_t i = 0; i < points.size(); ++i)
        m_chart.SetPoint(static_cast<int>(i), points[i].x, points[i].y);
    // The read-outs show the cursor's point as the chart now shows it.
    if (m_chart.GetCursor() >= 0 && m_chart.GetDragIndex() < 0)
        SetCursorIndex(m_chart.GetCursor());
    m_chartArea->update();
}

std::vector<double> CWaveformEditorDlg::ShownValues() const
{
    std::vector<double> values;
    // Gives the values of the displayed form as the chart shows them, modifiers included.
    for (int i = 0; i < Len(); ++i)
        values.push_back(m_chart.GetY(i));
    return values;
}

void CWaveformEditorDlg::BuildDisplay()
{
    if (m_data.displayMode == WAVE_MODE_HARMONICS)
        ToHarmonicsDisplay();
    else
        ToVoltageDisplay();
}

void CWaveformEditorDlg::ToHarmonicsDisplay()
{
    // When samples are the edited form, the harmonics are recomputed first so the bars show the
    // current samples.
    if (m_data.editMode == WAVE_MODE_SAMPLES)
        SamplesToHarmonics(m_data, *m_random);
    m_data.displayMode = WAVE_MODE_HARMONICS;
    // The harmonics display has one bar per harmonic on x from 0 to WAVE_HARMONIC_COUNT - 1, with
    // y from 0 to 1.
    m_chart.Init(m_chartArea, WAVE_HARMONIC_COUNT, 0, WAVE_HARMONIC_COUNT - 1, 0, 1, CPlotChart::EDIT_SKETCH);
    m_chart.SetPlotStyle(CPlotChart::STYLE_BARS);
    m_chart.SetAxisText(0, "Harmonic Number");
    m_chart.SetXDigits(0);
    // ApplyModifiers fills the new chart, then EnableForModes disables the voltage-only controls.
    ApplyModifiers();
    EnableForModes();
}

void CWaveformEditorDlg::ToVoltageDisplay()
{
    // When harmonics are the edited form, the samples are rebuilt from them before drawing.
    if (m_data.editMode == WAVE_MODE_HARMONICS)
        HarmonicsToSamples(m_data);
    m_data.displayMode = WAVE_MODE_SAMPLES;
    m_chart.SetPlotStyle(CPlotChart::STYLE_LINES);
    m_chart.Init(m_chartArea, WAVE_SAMPLE_COUNT, 0, WAVE_SAMPLE_COUNT, -1.1, 1.1, CPlotChart::EDIT_SKETCH);
    ApplyModifiers();
    // ApplyXAxisMode sets the degrees or samples view on the new chart and calls ApplyModifiers
    // again with the chosen axis.
    ApplyXAxisMode();
    EnableForModes();
}

void CWaveformEditorDlg::ApplyXAxisMode()
{
    // The harmonics display has no x-axis choice.
    if (m_data.displayMode != WAVE_MODE_SAMPLES)
        return;
    if (m_xAxis == WaveXAxis::Degrees) {
        // Degrees show the same points on a view from 0 to 360; the chart's x values come from the
        // ApplyModifiers call below with the Degrees axis.
        m_chart.SetView(0, 360, -1.1, 1.1);
        m_chart.SetAxisText(0, "Phase (Degs)");
        m_chart.SetXDigits(2);
    } else {
        m_chart.SetView(0, Len(), -1.1, 1.1);
        m_chart.SetAxisText(0, "Samples");
        m_chart.SetXDigits(0);
    }
    ApplyModifiers();
}

void CWaveformEditorDlg::EnableForModes()
{
    const bool harmonics = m_data.displayMode == WAVE_MODE_HARMONICS;
    // In the harmonics display the x-axis, clip and noise controls are disabled, while scale stays
    // usable.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_xSamples, m_xDegrees, m_clip, m_clipSpin, m_noise,
                                                           m_noiseSpin})
        widget->setEnabled(!harmonics);
    m_phase->setVisible(harmonics);
    m_phaseLabel->setVisible(harmonics);
    m_sampleLabel->setText(harmonics ? QStringLiteral("Harmonic #") : QStringLiteral("Sample #"));
    // The read-outs are enabled only while the display shows the edited form, the same condition
    // under which sketching works.
    const bool editing = m_data.displayMode == m_data.editMode;
    m_level->setEnabled(editing);
    m_phase->setEnabled(editing);
}

void CWaveformEditorDlg::OnDisplayMode(int mode)
{
    // Clicking the already checked mode does nothing.
    if (mode == m_data.displayMode)
        return;
    EndZoomMode();
    if (mode == WAVE_MODE_HARMONICS)
        ToHarmonicsDisplay();
    else
        ToVoltageDisplay();
    ShowControls();
    // The cursor keeps its index where it fits: index 500 in the voltage display is clamped to
    // Len() - 1 in the harmonics one, and with no cursor it goes to 1.
    SetCursorIndex(std::min(m_chart.GetCursor() < 0 ? 1 : m_chart.GetCursor(), Len() - 1));
}

void CWaveformEditorDlg::OnEditMode(int mode)
{
    // Only the flag and the enabling change here; the forms are converted the next time the
    // display is rebuilt.
    m_data.editMode = mode;
    EnableForModes();
}

void CWaveformEditorDlg::OnXAxisMode(WaveXAxis axis)
{
    if (axis == m_xAxis)
        return;
    // The index is read before ApplyXAxisMode changes the view, then shown again in the new units.
    const int cursor = m_chart.GetCursor();
    m_xAxis = axis;
    ApplyXAxisMode();
    if (cursor >= 0)
        SetCursorIndex(cursor);
}

void CWaveformEditorDlg::SetCursorIndex(int index)
{
    // Out-of-range requests are clamped, so -1 becomes 0 and Len() becomes Len() - 1.
    index = std::clamp(index, 0, Len() - 1);
    m_chart.SetCursor(index);
    const bool degrees = m_data.displayMode == WAVE_MODE_SAMPLES && m_xAxis == WaveXAxis::Degrees;
    // In degrees the x value shows two decimals; otherwise it shows as a whole index.
    m_sample->setText(Shown(m_chart.GetX(index), degrees ? 2 : 0));
    m_sample->setModified(false);
    m_level->setText(Shown(m_chart.GetY(index), kLevelDigits));
    // The phase read-out is visible only in the harmonics display, so it is filled only then.
    if (m_data.displayMode == WAVE_MODE_HARMONICS)
        m_phase->setText(Shown(m_data.phases[static_cast<size_t>(index)], kPhaseDigits));
    m_chartArea->update();
}

void CWaveformEditorDlg::ReadCursorEdit()
{
    const bool degrees = m_data.displayMode == WAVE_MODE_SAMPLES && m_xAxis == WaveXAxis::Degrees;
    // FieldNumber gives no value for text that is not a number; the range is enforced by
    // SetCursorIndex's clamp.
    const std::optional<double> typed = FieldNumber(m_sample);
    if (!typed) {
        // The cursor stays where it is.
        RefuseField(m_sample, DoubleRangeMessage(0, degrees ? 360 : Len() - 1));
        SetCursorIndex(m_chart.GetCursor());
        m_sample->selectAll();
        return;
    }
    // Degrees become an index through Len() * typed / 360 and truncation: with 1024 samples, 90
    // gives 256, and 90.3 gives 256.85, truncated to 256.
    SetCursorIndex(TruncateToInt(degrees ? Len() * *typed / 360 : *typed));
}

void CWaveformEditorDlg::OnCursorSpin(int delta)
{
    // The field's text, not the chart's cursor, is the starting point, so a typed but unapplied
    // value is what gets stepped.
    const double typed = TextToDouble(m_sample->text().toLatin1().toStdString());
    const bool degrees = m_data.displayMode == WAVE_MODE_SAMPLES && m_xAxis == WaveXAxis::Degrees;
    const int index = TruncateToInt(degrees ? Len() * typed / 360 : typed);
    // Each step moves one index against delta's sign, as the modifiers do, and SetCursorIndex
    // clamps at both ends.
    SetCursorIndex(index - delta);
}

void CWaveformEditorDlg::TakeUndoCopy()
{
    // Only the three data arrays are saved; scale, noise and clip are not part of undo.
    m_undoSamples = m_data.samples;
    m_undoAmplitudes = m_data.amplitudes;
    m_undoPhases = m_data.phases;
}

void CWaveformEditorDlg::OnUndo()
{
    m_data.samples = m_undoSamples;
    m_data.amplitudes = m_undoAmplitudes;
    m_data.phases = m_undoPhases;
    // Undo restores both forms and redraws, and leaves m_changed as it is.
    ApplyModifiers();
    if (m_chart.GetCursor() >= 0)
        SetCursorIndex(m_chart.GetCursor());
}
