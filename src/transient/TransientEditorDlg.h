#pragma once
// The "Output Transient Editor": a modeless window in which the user builds
// an output transient list, sees it as a time profile (CTransientChart), edits
// it with the mouse or in the "Transient List Table", saves and loads it as a
// *.tls file and runs it on the source (CTransientExecution).
//
// The window reads the source's present output and limits when it opens; the
// list's first step then ramps from that output. Every edit sets the changed
// flag, which Save As and Open clear and Close and New ask about. While a run
// is in progress the "Start Transient" button reads "ABORT" and a 500 ms timer
// watches the run; at the end of a run with a measurement, the measurement
// fetcher (the main view) reads and draws the triggered acquisition.
//
// The power-line test builders fill the editor through LoadGeneratedList.
// File choices, the beep and the measurement fetch are hooks, so the window
// runs the same under tests.

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "transient/TransientExecution.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"
#include "transient/TransientTableDlg.h"
#include "ui/chart/TransientChart.h"
#include "ui/grid/TransientGridWnd.h"

class CKestrixDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRubberBand;

class CTransientEditorDlg : public QDialog, public TransientTableEditor {
    Q_OBJECT
public:
    // Control identifiers (the window's resource numbers).
    enum ControlId : int {
        IDC_CLOSE = 2,
        IDC_FRAME = 1047,
        IDC_REDRAW_AREA = 1233,
        IDC_NEW = 1250,
        IDC_OPEN = 1135,
        IDC_SAVE_AS = 1214,
        IDC_STEPS = 1133,
        IDC_STEPS_SPIN = 1134,
        IDC_ZOOM_IN = 1099,
        IDC_ZOOM_OUT = 1276,
        IDC_VIEW_TABLE = 1131,
        IDC_LEFT_AXIS = 1212,
        IDC_RIGHT_AXIS = 1213,
        IDC_ONCE = 1056,
        IDC_REPEAT = 1137,
        IDC_SYNC_REPEAT = 1057,
        IDC_TIMES = 1136,
        IDC_TIMES_SPIN = 1138,
        IDC_START = 1242,
        IDC_MEASURE = 1154,
        IDC_MEASURE_STEP = 1155,
        IDC_MEASURE_STEP_SPIN = 1156,
        IDC_MEASURE_STEP_LABEL = 1157,
        IDC_OFFSET = 1221,
        IDC_OFFSET_SPIN = 1286,
        IDC_OFFSET_LABEL = 1287,
    };

    static constexpr const char* MSG_LIST_CHANGED = // message 32796
        "The Transient list has been changed. Do you want to save it?";
    static constexpr const char* MSG_STILL_RUNNING = // message 1035
        "A transient list is still running. If you close the Transient Editor now, you will have to use the RESET "
        "button to stop the transient list. \nDo you still want to close the Transient Editor?";
    // A table cell that is not one finite number ("abc", "12abc", "1e999").
    static constexpr const char* MSG_NOT_A_FINITE_NUMBER = "Please enter a finite number.";
    static constexpr const char* UNTITLED = "Output Transients (Untitled)";

    // A file dialog: save or open, with the present path proposed; an empty
    // result means cancelled.
    using FileChooser = std::function<QString(bool save, const QString& proposed)>;

    // Opens on the document's source: reads its state and limits, makes a
    // three-step list (or opens the document's remembered file).
    explicit CTransientEditorDlg(CKestrixDoc& doc, QWidget* parent = nullptr);
    ~CTransientEditorDlg() override;

    void SetMeasurementFetcher(std::function<void()> fetch) { m_fetchMeasurement = std::move(fetch); }
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetBeeper(std::function<void()> beep) { m_beep = std::move(beep); }

    // Replaces the list by count generated steps: volts and durations for
    // every step; slews (voltage), dc (offset, changing at once) and freqs
    // may be null. A measurementStep below 0 disables the measurement.
    void LoadGeneratedList(int count, const double* volts, const double* durations, const double* slews,
                           const double* dc, const double* freqs, int measurementStep);

    // The editing entry points of the table (and the editor itself): 1 for a
    // row beyond the list or a positive start for row 0, else 0.
    int SetStepValue(int row, TransientParam param, double value, bool redraw) override;
    int SetStepText(int row, TransientParam param, const std::string& text, bool redraw) override;

    // ---- commands ----
    void OnNew();
    void OnOpen();
    // Opens a list file without asking for it (a file given to the program).
    void OpenFile(const QString& path) { ReadFile(path.toLocal8Bit().toStdString()); }
    void OnSaveAs();
    // True when the editor closed (it then emits Closed and hides).
    bool OnClose();
    void OnStartTransient();
    void OnZoomIn();
    void OnZoomOut();
    void OnInsertStep();
    void OnDeleteStep();
    void OnViewTable(bool show);
    void OnAxisChosen(bool left, int position);
    void OnEnter();
    void OnTransientTimer();

    // ---- state, for the host and tests ----
    CTransientList& List() { return m_list; }
    CTransientChart& Chart() { return m_chart; }
    CTransientTableDlg* Table() const { return m_table; }
    QWidget* Control(int id) const;
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    bool IsChanged() const { return m_changed; }
    bool IsZoomMode() const { return m_zoomMode; }
    bool IsRunning() const { return m_run.IsRunning() || m_timer.isActive(); }
    const std::string& FilePath() const { return m_path; }
    int LeftParam() const { return m_leftParam; }
    int RightParam() const { return m_rightParam; }
    int StepCount() const { return m_stepCount; }
    const TransientRunSettings& RunSettings() const { return m_settings; }
    const std::vector<std::string>& Catalog() const { return m_catalog; }
    // The header the next Save As writes.
    TransientEditorHeader CurrentHeader() const;
    // The table window's rectangle was stored in the document (or the table closed).
    void OnTableClosed();

    // Position of a parameter in the axis lists; -1 when it has none.
    static int AxisPosition(int param);

signals:
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void RegisterControl(int id, QWidget* control);
    void ReadSource();
    void ResetList(int count);
    void SetupAxes();
    void ShowValues();
    bool TakeValues();
    void EnableTimes();
    void ApplyMeasurementBox();
    void QuantizeOffset();
    void OnStepsEdited();
    void OnOffsetSpin(int delta);
    void OnStepsSpin(int delta);
    void OnTimesSpin(int delta);
    void OnMeasureStepSpin(int delta);
    void ApplyStepCount(int count);
    void AfterListEdit();
    void ReadFile(const std::string& path);
    void SetTitleFromPath();
    void RefreshTable(bool rows);
    void LeaveZoomMode();
    void Redraw();
    void ShowRunning(bool running);
    double SampleInterval() const;
    CACPowerSource& Source();
    QRect FrameRect() const;

    CKestrixDoc& m_doc;
    CTransientList m_list;
    CTransientChart m_chart;
    CTransientExecution m_run;
    TransientRunSettings m_settings;
    std::string m_path;
    bool m_changed = false;
    bool m_zoomMode = false;
    bool m_showing = false;
    int m_leftParam = 3;
    int m_rightParam = 0;
    int m_stepCount = 3;
    bool m_tableShown = false;
    std::array<double, 3> m_reservedValues{0.0, 0.1, 0.1};
    std::array<int32_t, 16> m_reservedInts{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    std::vector<std::string> m_catalog;
    std::map<int, QWidget*> m_controls;
    QComboBox* m_leftAxis = nullptr;
    QComboBox* m_rightAxis = nullptr;
    QPointer<CTransientTableDlg> m_table;
    QRubberBand* m_rubberBand = nullptr;
    QPoint m_pressPoint;
    bool m_tracking = false;
    QTimer m_timer;
    std::function<void()> m_fetchMeasurement;
    FileChooser m_chooseFile;
    std::function<void()> m_beep;
};
