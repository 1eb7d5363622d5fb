#pragma once
// "RTCA / DO-160 Testing": the user side of the DO-160 suite. The user
// chooses the power type, the category and the tests (a tree with check
// boxes), starts, pauses and follows a run and prints its one-page report.
//
// The dialog owns the sequencer (Do160Sequencer.h) and drives it once per
// second. The seconds are kept against the monotonic clock
// (Do160TickSchedule.h): a single-shot precise timer is armed for the next
// second mark after every tick, so the work of a tick never delays the
// following ones. While the dialog exists it is the main view's print
// target: the view's Print command prints the report on its page.
//
// While a run goes, every control that would change the running sequence
// (the tree, the power type and category lists, Start Test, Options...) is
// disabled. Each run keeps a text record (Do160RunRecord.h) in
// RecordsFolder(), written as its tests end. Closing (Close, the close box
// or Escape) stops a run and puts back the output state the source had when
// the dialog opened.

#include <QDialog>
#include <QTimer>
#include <memory>

#include "do160/Do160PrintTarget.h"
#include "do160/Do160RunRecord.h"
#include "do160/Do160Sequencer.h"
#include "do160/Do160TickSchedule.h"
#include "records/Do160DialogRecord.h"

class CACPowerSource;
class CACsrcView;
class CTreeCtrlX;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidgetItem;

class CDo160Dlg : public QDialog, public CDo160Host, public CDo160PrintTarget {
    Q_OBJECT
public:
    // view may be null (then failures are shown as plain messages and the
    // Print button writes nothing through the view).
    CDo160Dlg(CACPowerSource& source, CACsrcView* view, QWidget* parent = nullptr);
    ~CDo160Dlg() override;

    CDo160Sequencer& Sequencer() { return *m_sequencer; }
    CTreeCtrlX* Tree() const { return m_tree; }
    bool IsRunning() const { return m_timerStarted; }
    const QTimer& TickTimer() const { return m_timer; }

    // The handlers, one per control.
    void OnPowerTypeChanged(int index);
    void OnCategoryChanged(int index);
    void OnStartTest();
    void OnPause();
    void OnPrint();
    // Asks for a file until the report is written there or the user cancels.
    void OnSaveAsPdf();
    // Writes the report as PDF on the locale's paper; a path that fails is
    // reported ("choose another") and the results stay.
    bool SaveReportTo(const QString& path);
    void OnOptions();
    void OnTreeCheckChanged();
    // One second of the run (the timer's work).
    void OnTimer();
    void OnClose();

    // CDo160PrintTarget
    void PrintReport(CPrintPage& page) override;
    // CDo160Host
    void ReportCommError(const std::string& context, std::exception_ptr caught) override;
    void SetDo160PrintHost(bool host) override;

    // Where the runs' text records go: "acsrc/do160" under the user's data
    // folder ($XDG_DATA_HOME, by default ~/.local/share).
    static QString RecordsFolder();
    // The user asked, in a failure report, to edit the I/O configuration:
    // the dialog closed for it, and the view opens the configuration once
    // the dialog is gone (the source object may change there).
    bool IoConfigurationWanted() const { return m_ioConfigurationWanted; }
    // The record of the present or last run; null before the first run.
    const CDo160RunRecord* Record() const { return m_record.get(); }

    // The window title during a run (Do160Caption) or at rest.
    static QString IdleCaption() { return QStringLiteral("RTCA / DO-160 Testing"); }

public slots:
    void reject() override;

private:
    void CreateControls();
    void BuildTestTree();
    void ShowTimes();
    void SetSlider();
    void SetRunning(bool running);
    void ArmTimer();
    void StartRecord();

    CACsrcView* m_view;
    std::unique_ptr<CDo160Sequencer> m_sequencer;
    CTreeCtrlX* m_tree = nullptr;
    QComboBox* m_phaseList = nullptr;
    QComboBox* m_powerTypeList = nullptr;
    QComboBox* m_categoryList = nullptr;
    QLineEdit* m_estimatedTime = nullptr;
    QLineEdit* m_elapsedTime = nullptr;
    QLineEdit* m_status = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_pauseButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    std::unique_ptr<CDo160RunRecord> m_record; // the run's text record, line by line
    QTimer m_timer;
    CDo160TickSchedule m_schedule;
    bool m_timerStarted = false;
    bool m_closing = false;
    bool m_ioConfigurationWanted = false;
    std::unique_ptr<CDo160DialogRecord> m_testRecord; // the run in the test records database
};
