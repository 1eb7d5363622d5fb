#pragma once
// The main view: the content of the main window. Its right-hand column is
// the output control panel, with which the user sets the source's output
// (RMS voltage, DC offset, frequency, current limits, waveshape, output on or
// off, selected phase); its left part is the measurement display.
//
// The panel holds its own copy of the output values, each the value last
// sent to or read from the source, and keeps the two directions apart:
// ShowStoredValues writes the stored values into the controls under a guard,
// so that the program's own writing never counts as a user edit;
// TakeControlValues reads what the user typed, validates it against the
// user-defined limits and the source's ratings, and only then stores it.
//
// Typing into one of the five numeric fields starts edit mode: the field's
// bit goes into the pending-edit mask, the other fields and the output and
// measurement controls are disabled, and the Enter button comes on. Enter
// (ApplyEdits) sends the edited values; Escape, or the focus leaving the
// field for anything but the Enter button, cancels (CancelEdits).
//
// The left part is the measurement display: two charts (chart A for the
// source's output, chart B for the external power analyzer's input) over a
// panel of scalar results, with the timebase and scale lists, the Measure
// button and continuous measurement on timer 736 above them. The charts are
// plain painters; the display area's events come to the view, which forwards
// them to the chart they concern.
//
// The view reaches the source only through the document's instrument and
// its driver operations. All I/O runs on the user-interface thread.

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/chart/PlotChart.h"
#include "ui/mainview/MeasurementLog.h"
#include "ui/mainview/MeasurementModel.h"

class CACPowerSource;
class CDo160PrintTarget;
class CKestrixDoc;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QPrinter;
class QPushButton;
class QRubberBand;

class CACsrcView : public QWidget {
    Q_OBJECT
public:
    // The values the panel holds; the numbers are those last sent to or read
    // from the source.
    struct PanelValues {
        double voltage = 0;
        double dcOffset = 0;
        double frequency = 0;
        double currentLimit = 0;
        double peakCurrent = 0;
        int phaseIndex = 0;    // selected output - 1; -1 when no single output is selected
        bool allPhases = false;
        int outputState = 0;   // 0 off, 1 on
    };

    // The five numeric fields, in the order ApplyEdits sends them.
    enum class Field { Voltage, Frequency, CurrentLimit, PeakCurrent, DcOffset };

    // Bits of the pending-edit mask.
    enum EditBit : int {
        EDIT_VOLTAGE = 0x1,
        EDIT_FREQUENCY = 0x2,
        EDIT_DC_OFFSET = 0x4,
        EDIT_CURRENT_LIMIT = 0x8,
        EDIT_PEAK_CURRENT = 0x10,
    };

    explicit CACsrcView(CKestrixDoc& document, QWidget* parent = nullptr);
    ~CACsrcView() override;

    // Subscribes to the document's update hints and reads the source's whole
    // state; failures are reported with ReportCommError.
    void OnInitialUpdate();
    // 42 refresh, 43 reload the waveshape list, 44 the timebase; any other
    // hint redraws.
    void OnUpdate(int hint);

    // Shared with the rest of the program.
    // Shows the context, the failure's message and the offer to edit the I/O
    // configuration; Yes emits IoConfigurationRequested.
    void ReportCommError(const std::string& context, std::exception_ptr caught);
    // Empties the source's error queue; with show, a reported error is shown
    // in an "Instrument Error" box. True when the source reported an error.
    bool CheckInstrumentErrors(bool show);
    // Resets the display and, when the connection opens, reads the whole
    // instrument state. Failures of the reading are thrown to the caller.
    void ResetAndRefresh();
    void ReadInstrumentState();
    void ReadOutputSettings();
    void ReloadShapeList();

    // The panel's two directions and edit mode.
    void ShowStoredValues();
    // Validates every field and stores all values, or shows the first
    // failure and stores nothing. False on a failure.
    bool TakeControlValues();
    void ApplyEdits();
    void CancelEdits();
    void RestorePanelControls();

    // The control registered under a number of ViewControls.h, or nullptr.
    QWidget* Control(int id) const { return m_controls.value(id); }
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    void RegisterControl(int id, QWidget* control);

    const PanelValues& Values() const { return m_values; }
    int PendingEdits() const { return m_pendingEdits; }
    const std::string& ModelText() const { return m_modelText; }
    const std::string& FirmwareText() const { return m_firmwareText; }
    double VoltageRangeBasis() const { return m_voltageRangeBasis; }
    int MainMeasurementMask() const { return m_mainMask; }
    int ExternalMeasurementMask() const { return m_externalMask; }
    QString ConnectionPaneText() const;

    // The resizing rule: the panel keeps to the right edge as long as it
    // stays right of the top row's controls, and the display area fills the
    // rest. Runs on every resize.
    void ArrangeForSize(const QSize& size);

    // ---- the measurement display ----
    // Sends the trigger set-up and starts one acquisition; false (reported,
    // continuous measurement ended) on a failure.
    bool TriggerAcquisition();
    // Reads what the masks select into the charts and the panel.
    void TakeMeasurement();
    void MeasureMainOutput();
    void MeasureExternalAnalyzer();
    // The Measure button and the Measure menu's "Start Measurement".
    void OnMeasure();
    // One tick of continuous measurement (timer 736).
    void OnMeasureTimer();
    // The chart the scale lists, zooming and the menus act on.
    CPlotChart& ActiveChart();
    CPlotChart& ChartA() { return m_chartA; }
    CPlotChart& ChartB() { return m_chartB; }
    // Half the height of the voltage axis.
    double VoltageSpan() const;
    void FillScaleCombo(QComboBox* list, ScaleKind kind);
    void ApplyVoltScale(bool chartB);
    void ApplyAmpScale(bool chartB);
    // Chart commands of the View menu and the display's context menu.
    void OnZoomIn();
    void OnZoomOut();
    void OnAutoScale();
    bool IsZoomClickPending() const { return m_zoomClickPending; }
    // While the output transient editor is open, a measurement triggers its
    // sequencer only.
    void SetTransientEditorOpen(bool open) { m_transientEditorOpen = open; }
    const MeasurementResults& MainResults() const { return m_mainResults; }
    const MeasurementResults& ExternalResults() const { return m_externalResults; }
    int KeptPointCount() const { return m_keptPointCount; }
    const QTimer& MeasurementTimer() const { return m_measureTimer; }

    // Draws the display (the panel of results and the charts) in area.
    void DrawDisplay(QPainter& painter, const QRect& area);
    // The printed display: the rectangle a page W pixels wide gets, and the
    // page itself.
    static QRect PrintRect(int pageWidth);
    void PrintDisplay(QPrinter& printer);
    // The File menu's print commands. Without a printer the print dialog
    // offers a PDF file.
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();

    // ---- the view's automation interface (AcsrcViewAutomation.cpp) ----
    // A text a client may set and read; nothing else uses it.
    const QString& ResourceID() const { return m_resourceId; }
    void SetResourceID(const QString& text) { m_resourceId = text; }
    // "*RST" on the instrument, nothing more.
    void Reset();
    // One AC+DC measurement; 0.0 after a failure.
    double MeasureVoltage();
    double MeasureCurrent();
    // Triggers an acquisition and fetches at most n samples of the waveform
    // into samples (resized to what arrived). unused has no effect. False
    // after a failure, or when n is below 1 (then nothing is sent).
    bool MeasureVoltageArray(std::vector<double>& samples, short n, short unused);
    bool MeasureCurrentArray(std::vector<double>& samples, short n, short unused);
    // The Tests menu's DO-160 command: the test dialog, modal. While it
    // exists it is the print target, and every printed page is its report.
    void OnDo160();
    void SetDo160PrintTarget(CDo160PrintTarget* target) { m_do160Target = target; }
    CDo160PrintTarget* Do160PrintTarget() const { return m_do160Target; }
    void PrintDo160Page(QPrinter& printer);
    // The logs and exports (AcsrcViewLogs.cpp): a chart's samples, and the
    // header block of the waveform log from the panel's values.
    static WaveformTable ChartTable(const CPlotChart& chart);
    WaveformLogHeader WaveformHeader() const;

signals:
    // The I/O configuration command. The original posted it to the main
    // window, so connect it queued.
    void IoConfigurationRequested();
    // The three status-bar panes: the connection, the model text and the
    // output state.
    void StatusPanesChanged(const QString& connection, const QString& model, bool outputOn);
    // A double-click inside the "Output Control" group, and anywhere else on
    // the view; the output control dialog and the measurement configuration
    // answer them.
    void OutputControlRequested();
    void MeasurementConfigRequested();
    // The status bar's message pane.
    void StatusTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldInfo;
    static const FieldInfo& Info(Field field);

    CACPowerSource& Source() const;
    void CreateOutputPanel();
    void CreateMeasurementArea();
    void PlaceInitialGeometry();
    QLineEdit* Edit(Field field) const;
    void UpdateStatusPanes();
    void CopyMeasurementMasks();

    // Handlers of the panel's controls.
    void OnFieldEdited(Field field);
    void OnSpin(Field field, int delta);
    void OnOutputState(bool on);
    void OnAllPhases();
    void OnPhase(int index);
    void OnShapeChosen(int index);

    // Reads and validates the controls into taken; false (with the message
    // shown and the focus on the field) on the first failure.
    bool ReadControls(PanelValues& taken);
    // Sends one field's value the way ApplyEdits does and stores it when the
    // source accepted it. A refusal by the user limits shows their message;
    // a failed transfer is reported with failureContext.
    bool SendField(Field field, double value, const char* failureContext);
    void SelectShape(const std::string& name);
    void ShowExceptionMessage(std::exception_ptr caught);

    // The measurement display's part of the view (AcsrcViewMeasure.cpp).
    void PrepareMeasurementDisplay();
    void CopyMeasurementSettings();
    void ResetMeasurementDisplay();
    void ApplyTimebase();
    void EndZoomClick();
    void MeasureAtStartUp();
    void MeasureOnce();
    void StopContinuousMeasurement();
    bool IsContinuousRunning() const;
    // One step of a continuous run; the timer is armed again after it when
    // the run goes on (an update rate from slowestRate up) and nothing failed.
    void RunContinuousStep(const std::function<void()>& measure, int slowestRate);
    void UpdateChart(CPlotChart& chart, int mask, bool external);
    void ShowWaveform(CPlotChart& chart, bool current, int mask, bool external, double& dt);
    void ShowHarmonics(CPlotChart& chart, int mask, bool external);
    QComboBox* ScaleList(int id) const;
    // The display area, its controls and its events (AcsrcViewDisplay.cpp,
    // AcsrcViewInteraction.cpp).
    void CreateMeasurementControls();
    void PlaceMeasurementControls();
    void ConnectScrollBars();
    void RedrawDisplay();
    void DrawMeasurementPanel(QPainter& painter, const QRect& area, const std::vector<std::string>& texts);
    bool DisplayEvent(QEvent* event);
    void OnDisplayPress(QMouseEvent* event);
    void OnDisplayMove(QMouseEvent* event);
    void OnDisplayRelease(QMouseEvent* event);
    void OnVoltScaleChosen(int index);
    void OnAmpScaleChosen(int index);
    void HighlightChartAt(const QPoint& pt);
    bool ChartBHighlighted() const;
    void SyncOtherChart(const CPlotChart& active);
    void ShowContextMenu(const QPoint& globalPos);
    QPrinter& Printer();
    // After a measurement: the line of the measurement log, and a chart's
    // waveforms into the waveform log.
    void LogMeasurement();
    void LogWaveforms(const CPlotChart& chart, int mask);

    CKestrixDoc& m_doc;
    int m_viewId = 0;
    QHash<int, QWidget*> m_controls;
    QButtonGroup* m_outputGroup = nullptr;
    QButtonGroup* m_phaseGroup = nullptr;

    PanelValues m_values;
    int m_pendingEdits = 0;
    bool m_showing = false;  // the program is writing the controls
    bool m_applying = false; // ApplyEdits moves the focus itself
    std::string m_modelText = "Unknown";
    std::string m_firmwareText;
    double m_voltageRangeBasis = 0;
    int m_mainMask = 0;
    int m_externalMask = 0;

    // The measurement display.
    CPlotChart m_chartA;
    CPlotChart m_chartB;
    MeasurementResults m_mainResults;
    MeasurementResults m_externalResults;
    int m_keptPointCount = 1024;
    // The chosen V/div and A/div entries, chart A and chart B.
    int m_voltScaleIndex[2] = {kScaleFactorCount, kScaleFactorCount};
    int m_ampScaleIndex[2] = {kScaleFactorCount, kScaleFactorCount};
    QTimer m_measureTimer;
    bool m_transientEditorOpen = false;
    bool m_zoomClickPending = false;
    std::unique_ptr<QPrinter> m_printer;
    QRubberBand* m_rubberBand = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
    // Where the charts were drawn when both are shown.
    QRect m_chartAreaA;
    QRect m_chartAreaB;
    QString m_resourceId;
    CDo160PrintTarget* m_do160Target = nullptr;
    // Which scalars the present measurement has read, for its log line.
    bool m_mainScalarsRead = false;
    bool m_externalScalarsRead = false;
};
