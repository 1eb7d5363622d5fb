#pragma once
// "AM and FM Modulation": the modulation profile in a table, saved and
// loaded as *.mpf files, and run on the source by the core runner once a
// second (timer 1). Each step modulates around the main view's stored output
// voltage and frequency. While a profile runs the table and "Close" are
// disabled and the default button reads "Abort".
//
// The table always ends with one empty row after the steps (a new step is
// typed there); like every row it is read, run (it ends the run) and saved.

#include <QDialog>
#include <QHash>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "tests/ModulationRunner.h"
#include "tests/ModulationStep.h"

class CACPowerSource;
class CACsrcView;
class CProfileGridWnd;
class QPushButton;

class CModulationDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDC_RUN = 1,
        IDC_CLOSE = 2,
        IDC_ADD_STEP = 1099,
        IDC_PROFILE_GRID = 1299,
        IDC_DELETE_STEP = 1300,
        IDC_LOAD_PROFILE = 1301,
        IDC_SAVE_PROFILE = 1302,
    };
    // Table columns as the profile numbers them (column 0 is the row header).
    enum Column { COL_TYPE = 1, COL_START_AMPL, COL_STOP_AMPL, COL_START_FREQ, COL_STOP_FREQ, COL_SWEEP_TYPE,
                  COL_SWEEP_TIME };

    // source or view may be missing: Run then shows string 104.
    CModulationDlg(CACPowerSource* source, CACsrcView* view, QWidget* parent = nullptr);
    ~CModulationDlg() override;

    void FillTable();
    void ReadTable();
    bool StartStep() { return m_runner.StartStep(); }
    void StopRun() { m_runner.StopRun(); }

    // Button handlers.
    void OnRun();
    void OnAddStep();
    void OnDeleteStep();
    void OnSaveProfile();
    void OnLoadProfile();
    // Timer 1: one second of the running step.
    void OnTimer();
    // The file part of Save and Load, after the file dialog.
    bool SaveProfileTo(const std::string& path);
    bool LoadProfileFrom(const std::string& path);

    QWidget* Control(int id) const { return m_controls.value(id); }
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    CProfileGridWnd* Grid() const { return m_grid; }
    const std::vector<ModulationStep>& Steps() const { return m_profile; }
    const CModulationRunner& Runner() const { return m_runner; }
    const QTimer& Timer() const { return m_timer; }
    const std::string& FilePath() const { return m_filePath; }
    // The data row a step of the run highlights, or -1.
    int HighlightedRow() const;

    // The cell texts of a step, and the step of a row's texts.
    static std::vector<std::string> RowTexts(const ModulationStep& step);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Register(int id, QWidget* control) { m_controls.insert(id, control); }
    void FillRow(int row, const ModulationStep& step);
    void Highlight(int row);
    void SetRunning(bool running);
    bool Levels(double& volts, double& hertz) const;

    CACPowerSource* m_source;
    CACsrcView* m_view;
    QHash<int, QWidget*> m_controls;
    CProfileGridWnd* m_grid = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<ModulationStep> m_profile;
    std::string m_filePath = "Untitled";
    QTimer m_timer;
    CModulationRunner m_runner;
};
