// The view's life cycle: the document's hints, the reading of the whole
// instrument state, the shared error reports, the status-bar panes and the
// placement of the two parts of the view.
#include "ui/mainview/AcsrcView.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QRadioButton>

#include "app/KestrixDoc.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "ui/mainview/ViewControls.h"

namespace {

// Asked when the connection cannot be opened; Yes emits IoConfigurationRequested.
constexpr const char* kOpenFailed =
    "Error opening the IO connection to the AC source. Would you like to edit the  IO Configuration?";
// Added after every communication error shown by ReportCommError.
constexpr const char* kEditIoConfiguration = "\nWould you like to edit the I/O Configuration parameters?";
constexpr const char* kInstrumentErrorCaption = "Instrument Error";

// Put in front of a failure's message by WithContext; the leading newline sets them apart.
constexpr const char* kModelIdContext = "\nError occurred querying Source for model ID.";
constexpr const char* kLimitsContext = "\nError occurred reading instrument limits.";
constexpr const char* kOutputStateContext = "\nError occurred querying instrument output state.";
constexpr const char* kCouplingContext = "\nError occurred querying Source re:phase coupling.";
constexpr const char* kMeasurementSetupContext = "\nError occurred setting up measurement parameters.";

// The trigger set-up every measurement relies on, sent once per connection.
constexpr const char* kTriggerSetup[] = {
    "TRIG:TRAN:SOUR BUS", "OUTP:TTLT:STAT ON", "TRIG:SYNC:SOUR PHASE;PHAS 0.0", "TRIG:TRAN:DEL 0", "TRIG:ACQ:SOUR TTLT",
};

// Each identity field is cut to 64 characters.
constexpr int kIdentityFieldLength = 64;
constexpr int kMargin = 4;

// Runs step and passes any failure on as a CAcSrcException with the context
// in front of its message.
template <class Step>
auto WithContext(const char* context, Step&& step) -> decltype(step())
{
    // Any exception, standard or not, leaves as a CAcSrcException carrying the context.
    try {
        return step();
    } catch (...) {
        throw ToAcSrcException(std::current_exception(), context);
    }
}

// The fields of an identification reply as "%[^,],%[^,],%[^,],%[^,]" reads
// them: up to four, each non-empty and running to the next comma; reading
// stops at the first empty field.
std::vector<std::string> IdentityFields(const std::string& reply)
{
    // Example: "Maker,M1,123,2.0" gives four fields. "A,,B" gives only "A". For "a,b,c,d,e" the
    // fourth field is "d", and the rest is not read.
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < 4) {
        const size_t comma = reply.find(',', start);
        std::string field = reply.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field.empty())
            break;
        fields.push_back(field.substr(0, kIdentityFieldLength));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

} // namespace

// Order matters: placing the widgets needs the output group created, and the stored values are
// shown last.
CACsrcView::CACsrcView(CKestrixDoc& document, QWidget* parent) : QWidget(parent), m_doc(document)
{
    CreateMeasurementArea();
    CreateOutputPanel();
    PlaceInitialGeometry();
    ShowStoredValues();
}

CACsrcView::~CACsrcView()
{
    // A zero id means the view never registered with the document.
    if (m_viewId)
        m_doc.RemoveView(m_viewId);
}

CACPowerSource& CACsrcView::Source() const { return m_doc.Instrument(); }

void CACsrcView::RegisterControl(int id, QWidget* control)
{
    m_controls.insert(id, control);
    // Unnamed controls get the name "IDC_" plus their id, for example "IDC_12".
    if (control->objectName().isEmpty())
        control->setObjectName(QStringLiteral("IDC_%1").arg(id));
}

// ---- life cycle ----

void CACsrcView::OnInitialUpdate()
{
    // Registered only once, so calling this again does not add a second update callback.
    if (!m_viewId)
        m_viewId = m_doc.AddView([this](int hint) { OnUpdate(hint); });
    m_mainMask = m_doc.Settings().mainMeasurementMask;
    // A selected output of 0 stands for all phases.
    if (m_doc.Settings().selectedOutput == 0)
        m_values.allPhases = true;
    PrepareMeasurementDisplay();
    // A failed read is reported with a Yes/No prompt, and the view carries on with what it has.
    try {
        ResetAndRefresh();
    } catch (...) {
        ReportCommError("Failed to read instrument state:", std::current_exception());
    }
    UpdateStatusPanes();
    if (m_doc.IsSimulated())
        MeasureAtStartUp();
}

void CACsrcView::OnUpdate(int hint)
{
    // Measurement settings are copied for every hint, before the hint is handled.
    CopyMeasurementSettings();
    try {
        switch (hint) {
        case HINT_REFRESH:
            ResetAndRefresh();
            break;
        case HINT_SHAPES:
            ReloadShapeList();
            break;
        case HINT_TIMEBASE:
            ApplyTimebase();
            break;
        case HINT_OUTPUT:
            // The panel's values are what the next measurement triggers
            // with, so they follow what a client set.
            ReadOutputSettings();
            m_values.outputState = Source().GetOutputState();
            ShowStoredValues();
            break;
        // Any other hint only repaints.
        default:
            update();
            break;
        }
    } catch (...) {
        // The context goes into the message here, so ReportCommError gets an empty one.
        const CAcSrcException converted =
            ToAcSrcException(std::current_exception(), "Error getting AC Source settings:");
        ReportCommError("", std::make_exception_ptr(converted));
    }
    // The panes are updated even after a failure.
    UpdateStatusPanes();
}

// ---- shared helpers ----

void CACsrcView::ReportCommError(const std::string& context, std::exception_ptr caught)
{
    // Yes asks the window, through IoConfigurationRequested, to edit the I/O configuration.
    const CAcSrcException failure = ToAcSrcException(caught, "");
    const std::string text = context + "\n" + failure.GetMessage() + kEditIoConfiguration;
    if (ShowPrompt(text, PromptIcon::Error, PromptButtons::YesNo) == PromptAnswer::Yes)
        emit IoConfigurationRequested();
}

bool CACsrcView::CheckInstrumentErrors(bool show)
{
    // Reads one entry; 0 means the queue was empty. The result is true whenever an error was
    // waiting, shown or not.
    const short number = Source().ReadErrorQueue();
    if (number == 0)
        return false;
    if (show)
        ShowPrompt(Format("Error number %d: ", number) + CInstrument::GetErrorText(number), PromptIcon::Warning,
                   PromptButtons::Ok, kInstrumentErrorCaption);
    return true;
}

void CACsrcView::ShowExceptionMessage(std::exception_ptr caught)
{
    try {
        // Rethrown so the message can be chosen by the exception's type.
        std::rethrow_exception(caught);
    } catch (const CAcSrcException& e) {
        ShowPrompt(e.GetMessage(), PromptIcon::Warning);
    } catch (const std::exception& e) {
        ShowPrompt(e.what(), PromptIcon::Warning);
    } catch (...) {
        ShowPrompt(ToAcSrcException(std::current_exception(), "Error:").GetMessage(), PromptIcon::Warning);
    }
}

void CACsrcView::ResetAndRefresh()
{
    // The busy cursor lasts until this method returns.
    BusyCursor busy;
    ResetMeasurementDisplay();
    // Reset before opening, so a failed open leaves the output shown as off and the model as
    // "Unknown".
    m_values.outputState = 0;
    m_modelText = "Unknown";
    m_mainMask = m_doc.Settings().mainMeasurementMask;
    // A refresh ends edit mode: the values read now replace what was typed.
    if (m_pendingEdits) {
        m_pendingEdits = 0;
        RestorePanelControls();
    }
    UpdateStatusPanes();

    // A non-zero result from Open is a failure; the masks and the stored values are still shown.
    if (Source().Open() != 0) {
        if (ShowPrompt(kOpenFailed, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
            emit IoConfigurationRequested();
    } else {
        ReadInstrumentState();
    }
    CopyMeasurementMasks();
    ShowStoredValues();
}

void CACsrcView::ReadInstrumentState()
{
    CACPowerSource& source = Source();
    m_modelText = "Unknown";
    // The error queue is read first and its value discarded.
    const std::string identity = WithContext(kModelIdContext, [&] {
        source.ReadErrorQueue();
        return source.Identify();
    });
    if (!identity.empty()) {
        const std::vector<std::string> fields = IdentityFields(identity);
        // With fewer than two fields the model stays "Unknown"; the firmware text changes only
        // when there are four fields.
        if (fields.size() >= 2) {
            m_modelText = fields[1];
            source.SetModel(m_modelText);
        }
        if (fields.size() >= 4)
            m_firmwareText = fields[3];
    }
    UpdateStatusPanes();

    const int capabilities = source.GetCapabilities();
    if (capabilities & CAP_SYST_CONF) {
        // A source that does not answer gets the command all the same, and
        // the rest of the state is read. The maker's library turns the
        // reply's newline into a blank.
        std::string mode;
        source.Session().Query("SYST:CONF?", mode, 256);
        if (mode != "NORM ")
            source.WriteLong("SYST:CONF NORM");
    }

    // Builds the failure from the status and the session's last error text, with the limits
    // context; throwing ends the read here, and the caller reports it.
    const auto throwStatus = [&source](int status) {
        CAcSrcException failure(status, source.Session().GetLastErrorText());
        failure.PrependMessage(kLimitsContext);
        throw failure;
    };
    // The waveform list is read before the panel controls are restored, and the limits after them.
    if (const int status = source.RefreshWaveformList())
        throwStatus(status);
    RestorePanelControls();
    if (const int status = source.ReadLimits())
        throwStatus(status);

    m_values.outputState = WithContext(kOutputStateContext, [&] { return source.GetOutputState(); });
    UpdateStatusPanes();

    // On a multi-output source, output n selects phase index n - 1; phases 2 and 3 are enabled
    // only when the source has more than one output.
    const bool threeOutputs = capabilities & CAP_MULTI_OUTPUT;
    bool moreThanOneOutput = false;
    if (threeOutputs) {
        m_values.allPhases = WithContext(kCouplingContext, [&] { return source.IsCoupledAll(); });
        const int selectedOutput = m_doc.Settings().selectedOutput;
        m_values.phaseIndex = selectedOutput - 1;
        source.SelectOutput(selectedOutput);
        moreThanOneOutput = source.GetNumberOfOutputs() != 1;
    } else {
        m_values.allPhases = false;
        m_values.phaseIndex = 0;
    }
    Control(IDC_PHASE2)->setEnabled(moreThanOneOutput);
    Control(IDC_PHASE3)->setEnabled(moreThanOneOutput);

    ReadOutputSettings();
    ShowStoredValues();
    ReloadShapeList();

    // Commands go out in order; the first one that fails stops the rest and throws with the set-up
    // context.
    WithContext(kMeasurementSetupContext, [&] {
        for (const char* command : kTriggerSetup)
            source.WriteOrThrow(command);
    });

    ApplyTimebase();
    ShowStoredValues();
    CheckInstrumentErrors(true);
}

void CACsrcView::ReadOutputSettings()
{
    CACPowerSource& source = Source();
    const int capabilities = source.GetCapabilities();
    m_values.voltage = source.GetVoltage();
    m_values.currentLimit = source.GetCurrentLimit();
    m_values.frequency = source.GetFrequency();
    // Peak current and DC offset are read only when supported; otherwise they keep their previous
    // values.
    if (capabilities & CAP_PEAK_CURRENT)
        m_values.peakCurrent = source.GetPeakCurrentLimit();
    if (capabilities & CAP_DC_OFFSET)
        m_values.dcOffset = source.GetDcOffset();
    // The voltage range when the source has ranges, else its maximum voltage.
    m_voltageRangeBasis = (capabilities & CAP_VOLT_RANGE) ? source.GetVoltageRange() : source.GetVoltageMax();
}

void CACsrcView::CopyMeasurementMasks()
{
    m_mainMask = m_doc.Settings().mainMeasurementMask;
    // Without an external input the external mask is 0.
    m_externalMask = (Source().GetCapabilities() & CAP_EXT_INPUT) ? m_doc.Settings().externalMeasurementMask : 0;
}

// ---- status bar ----

QString CACsrcView::ConnectionPaneText() const
{
    // A simulated document shows "Simulation" whatever the I/O type is.
    if (m_doc.IsSimulated())
        return QStringLiteral("Simulation");
    switch (Source().GetIoType()) {
    case VendorGpib:
        return QStringLiteral("ZQIB");
    case NiGpib:
        return QStringLiteral("GPIB");
    case SerialPort:
        return QStringLiteral("Serial");
    case Simulation:
        return QStringLiteral("Simulation");
    case Lan:
        return QStringLiteral("LAN");
    case Prologix:
        return QStringLiteral("Prologix");
    default:
        return QStringLiteral("Unknown");
    }
}

void CACsrcView::UpdateStatusPanes()
{
    // The output shows as on only when the state is exactly 1.
    emit StatusPanesChanged(ConnectionPaneText(), QString::fromLatin1(m_modelText), m_values.outputState == 1);
}

// ---- the measurement area and the placement of the two parts ----

void CACsrcView::CreateMeasurementArea()
{
    auto* display = new QFrame(this);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display->setAutoFillBackground(true);
    QPalette palette = display->palette();
    palette.setColor(QPalette::Window, Qt::white);
    display->setPalette(palette);
    RegisterControl(IDC_DISPLAY_AREA, display);

    // The view filters the area's events, with tracking on so that moves without a pressed button
    // arrive too.
    display->installEventFilter(this);
    display->setMouseTracking(true);

    // A hidden widget used only for its geometry: it marks where the top row ends.
    auto* topRowEnd = new QWidget(this);
    topRowEnd->hide();
    RegisterControl(IDC_TOP_ROW_END, topRowEnd);
    CreateMeasurementControls();
}

void CACsrcView::PlaceInitialGeometry()
{
    // The form is laid out in dialog units of the view's font, as the
    // original template was: 4 units across an average character, 8 down
    // a line.
    const QFontMetrics metrics = fontMetrics();
    // Example: an average width of 7 and a height of 16 give unitsX(236) = 413 and unitsY(18) = 36
    // pixels.
    const auto unitsX = [&metrics](int units) { return units * metrics.averageCharWidth() / 4; };
    const auto unitsY = [&metrics](int units) { return units * metrics.height() / 8; };

    // The top row holds the measurement controls; the marker sits where
    // they end.
    const int topRowHeight = unitsY(18);
    Control(IDC_TOP_ROW_END)->setGeometry(kMargin, kMargin, unitsX(236), topRowHeight - 2 * kMargin);
    const QRect marker = Control(IDC_TOP_ROW_END)->geometry();

    QWidget* group = Control(IDC_OUTPUT_GROUP);
    group->adjustSize();
    // The group sits to the right of the marker, with its top at the top row's height.
    group->move(marker.x() + marker.width() + kMargin, topRowHeight);

    // The view is as wide as the group's right edge plus 2, and at least 217 units high.
    const int width = group->x() + group->width() + 2;
    const int height = std::max(group->y() + group->height() + kMargin, unitsY(217));
    // The display fills the space from the margin to one margin short of the group.
    Control(IDC_DISPLAY_AREA)->setGeometry(kMargin, topRowHeight, group->x() - kMargin - kMargin,
                                           height - kMargin - topRowHeight);
    setMinimumSize(width, height);
    resize(width, height);
    PlaceMeasurementControls();
}

void CACsrcView::ArrangeForSize(const QSize& size)
{
    const QWidget* group = Control(IDC_OUTPUT_GROUP);
    const QWidget* marker = Control(IDC_TOP_ROW_END);
    const int left = group->x();
    const int right = group->x() + group->width();
    // The group's left edge when its right edge is 2 pixels from the view's edge. If that would
    // reach the marker, nothing moves, so a view narrower than the first layout keeps its
    // placement.
    const int newLeft = size.width() - (right - left) - 2;
    if (newLeft <= marker->x() + marker->width())
        return;
    // Negative when the view shrinks; every control that follows the right edge moves by the same
    // amount.
    const int shift = size.width() - right - 2;
    for (const int id : kControlsFollowingRightEdge) {
        if (QWidget* control = Control(id))
            control->move(control->x() + shift, control->y());
    }
    QWidget* display = Control(IDC_DISPLAY_AREA);
    const QPoint topLeft = display->pos();
    // The display stretches to one margin short of the moved group and of the bottom.
    display->setGeometry(topLeft.x(), topLeft.y(), newLeft - kMargin - topLeft.x(), size.height() - kMargin - topLeft.y());
}

void CACsrcView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base class runs first, then the parts are placed for the new size.
    ArrangeForSize(size());
}

// ---- keyboard and mouse ----

void CACsrcView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter applies and Escape cancels the edits; neither key reaches the base class.
        ApplyEdits();
        return;
    case Qt::Key_Escape:
        CancelEdits();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CACsrcView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a left double-click opens the measurement set-up; other buttons are ignored.
    if (event->button() == Qt::LeftButton)
        emit MeasurementConfigRequested();
}
