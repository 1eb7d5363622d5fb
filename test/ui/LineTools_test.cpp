// The modulation profile, transfer time and phase difference dialogs on
// emulated sources behind the maker's GPIB library, and the Tests menu's
// enabling of their commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "EmulatedSource.h"
#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "app/AcSrcApp.h"
#include "app/LineTestCommands.h"
#include "app/MainFrame.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "tests/ModulationDlg.h"
#include "tests/ModulationProfileFile.h"
#include "tests/PhaseDifferenceDlg.h"
#include "tests/PowerLineTexts.h"
#include "tests/TransferTimeDlg.h"
#include "transient/TransientEditorDlg.h"
#include "ui/grid/ProfileGridWnd.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"
#include "TestBuildPaths.h"

namespace {

// The exact commands, in order, that ending a modulation run sends, whether by Abort or by
// reaching the empty row; two tests compare the whole log to it. Its last two commands set back
// the 120 V and 60 Hz that the fixture gives the source.
const std::vector<std::string> kStopProgram = {"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 120",
                                               "FREQ 60"};

// Reads one row's cells left to right, one string per column. On the seven-column modulation grid
// an empty row gives seven empty strings, which is what the tests compare against.
std::vector<std::string> Row(const CProfileGridWnd& grid, int row)
{
    std::vector<std::string> texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts.push_back(grid.CellText(row, c));
    return texts;
}

// Writes only the first texts.size() columns of the row and leaves the others as they were. The
// casts keep the index an int for the grid and a size_t for the vector.
void SetRow(CProfileGridWnd& grid, int row, const std::vector<std::string>& texts)
{
    for (int c = 0; c < static_cast<int>(texts.size()); ++c)
        grid.SetCellText(row, c, texts[static_cast<size_t>(c)]);
}

// A live document on an emulated source at 120 V, 60 Hz, output on, with
// its main view.
class LineTools : public testing::Test {
protected:
    // The default device string is the plain emulated source. Subclasses pass the same device with
    // options after a "|" for the emulation. Members are built before this body runs, so
    // m_emulated already holds &m_clock here.
    explicit LineTools(const std::string& devices = "zqib7,5=5203B/22") : m_emulated(devices, &m_clock)
    {
        // The QApplication must exist before the view, which is a widget, is created below.
        GuiTestApplication();
        // The starting state every test relies on: the modulation run checks that the output is
        // on, and the stop program sets these same values again.
        m_emulated.Source().WriteOrThrow("VOLT 120;:FREQ 60;:OUTP ON");
        m_view = std::make_unique<CACsrcView>(*m_emulated.doc);
        m_view->OnInitialUpdate();
        // Drops any message the setup produced, so each test's prompt checks see only its own.
        m_prompt.Clear();
    }
    CACPowerSource& Source() { return m_emulated.Source(); }
    QPushButton* Button(QWidget* w) { return qobject_cast<QPushButton*>(w); }

    // Members are built in declaration order and destroyed in reverse. Each ScopedService comes
    // right after the object it refers to, so it goes before that object does. The view comes
    // after the document it is built on, so it is destroyed first.
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    MemoryProfile m_profile;
    ScopedService<Profile> m_profileScope{m_profile};
    ScopedScriptedPrompt m_prompt;
    EmulatedSourceDocument m_emulated;
    std::unique_ptr<CACsrcView> m_view;
};

// With an empty profile, the kept step shows its defaults, and the dialog adds one empty row after
// it for a new step.
TEST_F(LineTools, ModulationTableOpensWithTheKeptStepAndAnEmptyRow)
{
    CModulationDlg dialog(&Source(), m_view.get());
    CProfileGridWnd& grid = *dialog.Grid();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"AM", "2", "2", "2", "2", "None", "60"}));
    EXPECT_EQ(Row(grid, 1), std::vector<std::string>(7, ""));
    std::vector<QString> titles;
    for (int c = 0; c < 7; ++c)
        titles.push_back(grid.horizontalHeaderItem(c)->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Type", "Start Ampl (RMS)", "Stop Ampl (RMS)", "Start Freq", "Stop Freq",
                                            "Sweep Type", "Sweep Time (sec)"}));
    // The trailing space in "Run " is part of the expected text; after a run the same button reads
    // "Run" without it.
    EXPECT_EQ(Button(dialog.Control(CModulationDlg::IDC_RUN))->text(), "Run ");

    // The kept step comes from the profile.
    m_profile.WriteInt("Modulation", "ModType", 2);
    m_profile.WriteString("Modulation", "StartAmpl", "0.25");
    m_profile.WriteString("Modulation", "SweepPeriod", "12.5");
    m_profile.WriteInt("Modulation", "SweepType", 2);
    // Only ModType, StartAmpl, SweepPeriod and SweepType were written, so this row shows type 2 as
    // "FM" and sweep type 2 as "Log". The stop amplitude and both frequencies keep their default
    // "2".
    CModulationDlg again(&Source(), m_view.get());
    EXPECT_EQ(Row(*again.Grid(), 0), (std::vector<std::string>{"FM", "0.25", "2", "2", "2", "Log", "12.5"}));
}

// Add inserts a copy of the current row right after it, which pushes the empty row down. Delete
// removes the current row and puts the current cell in the row above, at column 0.
TEST_F(LineTools, AddAndDeleteStep)
{
    CModulationDlg dialog(&Source(), m_view.get());
    CProfileGridWnd& grid = *dialog.Grid();
    grid.setCurrentCell(0, 2);
    dialog.OnAddStep();
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(Row(grid, 1), Row(grid, 0));
    EXPECT_EQ(Row(grid, 2), std::vector<std::string>(7, ""));

    grid.setCurrentCell(2, 0);
    dialog.OnDeleteStep();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 0);
    dialog.OnDeleteStep();
    ASSERT_EQ(grid.rowCount(), 1);
    // A single row stays.
    grid.setCurrentCell(0, 3);
    dialog.OnDeleteStep();
    EXPECT_EQ(grid.rowCount(), 1);
    // Without a current cell nothing is deleted; Add copies the last row.
    dialog.OnAddStep();
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST_F(LineTools, RunStepsOnTimerOneAndAbortSendsTheStopProgram)
{
    CModulationDlg dialog(&Source(), m_view.get());
    CProfileGridWnd& grid = *dialog.Grid();
    // A step with a 3-second sweep time; the output is on from the fixture, so Run asks nothing.
    SetRow(grid, 0, {"AM", "1", "1", "2", "2", "None", "3"});
    auto* run = Button(dialog.Control(CModulationDlg::IDC_RUN));
    auto* close = dialog.Control(CModulationDlg::IDC_CLOSE);
    RecordingCommandLog log;
    run->click();
    EXPECT_TRUE(m_prompt.Messages().empty());
    EXPECT_EQ(run->text(), "Abort");
    EXPECT_FALSE(grid.isEnabled());
    EXPECT_FALSE(close->isEnabled());
    // The run advances on a 1000 ms timer. While it runs, the grid and Close are disabled so the
    // table can't change under it.
    EXPECT_TRUE(dialog.Timer().isActive());
    EXPECT_EQ(dialog.Timer().interval(), 1000);
    EXPECT_EQ(dialog.HighlightedRow(), 0);
    ASSERT_FALSE(log.Sent().empty());
    // The first command asks for the output state, which decides whether the user is asked before
    // the run. The last command starts the programmed list.
    EXPECT_EQ(log.Sent().front(), "OUTP:STAT?");
    EXPECT_EQ(log.Sent().back(), "LIST:DWELL 0.00500741;:INIT:SEQ1;:TRIG:IMM");
    // Run wrote step 0 to the profile.
    EXPECT_EQ(m_profile.GetString("Modulation", "SweepPeriod", ""), "3");
    EXPECT_EQ(m_profile.GetString("Modulation", "StartAmpl", ""), "1");

    log.Clear();
    // One tick sends two commands for the running step, the first starting with "LIST:VOLT ".
    dialog.OnTimer();
    ASSERT_EQ(log.Sent().size(), 2u);
    EXPECT_EQ(log.Sent()[0].rfind("LIST:VOLT ", 0), 0u);
    log.Clear();
    // Abort sends the stop program and gives back the Run text, the grid, Close and the highlight,
    // and it stops the timer.
    run->click(); // Abort
    EXPECT_EQ(log.Sent(), kStopProgram);
    EXPECT_EQ(run->text(), "Run");
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(dialog.Timer().isActive());
    EXPECT_EQ(dialog.HighlightedRow(), -1);
}

TEST_F(LineTools, RunToTheEndOfTheTable)
{
    CModulationDlg dialog(&Source(), m_view.get());
    // A 1.5 s sweep on a 1 s timer: the first tick leaves 1.5 − 1 = 0.5 s, and the second takes
    // the time below zero. The next row is the empty one, so the run ends there.
    SetRow(*dialog.Grid(), 0, {"FM", "1", "1", "2", "2", "None", "1.5"});
    dialog.OnRun();
    EXPECT_EQ(dialog.HighlightedRow(), 0);
    RecordingCommandLog log;
    dialog.OnTimer(); // 0.5 s left
    EXPECT_EQ(log.Sent().size(), 2u);
    log.Clear();
    dialog.OnTimer(); // over: the empty row ends the run
    EXPECT_EQ(log.Sent(), kStopProgram);
    EXPECT_FALSE(dialog.Runner().IsRunning());
    EXPECT_EQ(Button(dialog.Control(CModulationDlg::IDC_RUN))->text(), "Run");
}

TEST_F(LineTools, OutputOffAsksAndMissingSourceRefuses)
{
    // Turning the output off makes Run ask before it starts; the queued answers decide.
    Source().WriteOrThrow("OUTP OFF");
    CModulationDlg dialog(&Source(), m_view.get());
    RecordingCommandLog log;
    m_prompt.QueueAnswer(PromptAnswer::No);
    dialog.OnRun();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{IDS_OUTPUT_OFF_MODULATION});
    EXPECT_FALSE(dialog.Runner().IsRunning());
    // Every command sent holds a '?', so the No answer led to queries only and nothing that
    // changes the source.
    for (const std::string& sent : log.Sent())
        EXPECT_NE(sent.find('?'), std::string::npos) << sent; // only the output state was asked
    m_prompt.Clear();
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    dialog.OnRun();
    EXPECT_TRUE(dialog.Runner().IsRunning());
    // Stops the run started by the Yes answer before the loop builds other dialogs.
    dialog.StopRun();

    // A missing source and a missing view are each refused with the same communication error,
    // before any command is sent.
    for (auto [source, view] : {std::pair<CACPowerSource*, CACsrcView*>{nullptr, m_view.get()}, {&Source(), nullptr}}) {
        m_prompt.Clear();
        log.Clear();
        CModulationDlg lacking(source, view);
        lacking.OnRun();
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{IDS_ERROR_COMMUNICATING});
        EXPECT_TRUE(log.Sent().empty());
    }
}

TEST_F(LineTools, SaveAndLoadProfiles)
{
    ScopedWorkingDirectory folder;
    CModulationDlg dialog(&Source(), m_view.get());
    CProfileGridWnd& grid = *dialog.Grid();
    dialog.OnAddStep();
    SetRow(grid, 1, {"FM", "0.5", "1.5", "1", "100", "Log", "10"});
    // Three rows: two steps and the empty one, which is saved as a step too.
    ASSERT_TRUE(dialog.SaveProfileTo("three.mpf"));
    // 36 bytes plus 48 for each of the three rows, 36 + 48 × 3 = 180 bytes, including the empty
    // row.
    EXPECT_EQ(std::filesystem::file_size("three.mpf"), 36u + 48u * 3);
    EXPECT_EQ(dialog.FilePath(), "three.mpf");

    // A file whose first bytes are some other header. Loading it fails without any message.
    std::ofstream("other.mpf", std::ios::binary) << "\x1fZQ AC Source Modulation PROFILE\x01";
    // Valid profile bytes with the last five cut off. Loading this fails with one message, unlike
    // the foreign header.
    std::vector<uint8_t> damaged = CModulationProfileFile::ToBytes(dialog.Steps());
    damaged.resize(damaged.size() - 5);
    std::ofstream("damaged.mpf", std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                          static_cast<std::streamsize>(damaged.size()));
    SetRow(grid, 0, {"AM", "3", "3", "3", "3", "None", "3"});
    const std::vector<std::string> before = Row(grid, 0);
    EXPECT_FALSE(dialog.LoadProfileFrom("other.mpf"));
    EXPECT_TRUE(m_prompt.Messages().empty()); // another header is ignored silently
    EXPECT_FALSE(dialog.LoadProfileFrom("damaged.mpf"));
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_FALSE(dialog.LoadProfileFrom("missing.mpf"));
    EXPECT_EQ(m_prompt.Texts().back(), IDS_ERROR_OPENING_FILE);
    // None of the three failed loads changed the grid: the row and the row count are as before.
    EXPECT_EQ(Row(grid, 0), before);
    EXPECT_EQ(grid.rowCount(), 3);

    ASSERT_TRUE(dialog.LoadProfileFrom("three.mpf"));
    // Loading replaces the table with the three saved rows. The empty row comes back as type
    // "None" with zeros, and a new empty row follows it.
    ASSERT_EQ(grid.rowCount(), 4); // the three saved rows and a new empty one
    EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"AM", "2", "2", "2", "2", "None", "60"}));
    EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"FM", "0.5", "1.5", "1", "100", "Log", "10"}));
    EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{"None", "0", "0", "0", "0", "None", "0"}));
    EXPECT_EQ(Row(grid, 3), std::vector<std::string>(7, ""));
    m_prompt.Clear();
    // A path in a folder that doesn't exist fails with the same error as a missing file.
    EXPECT_FALSE(dialog.SaveProfileTo("no-such-folder/x.mpf"));
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{IDS_ERROR_OPENING_FILE});
}

class LineToolsTransfer : public LineTools {
protected:
    // The same emulated device with options for the transfer measurement.
    LineToolsTransfer() : LineTools("zqib7,5=5203B/22|dropout=60,recovery=0.012") {}
    // Picks the entry by its visible text. findText gives -1 for text it doesn't hold, and
    // setCurrentIndex(-1) leaves no entry selected.
    void ChooseTimebase(const char* entry)
    {
        auto* timebase = m_view->ControlAs<QComboBox>(IDC_TIMEBASE);
        timebase->setCurrentIndex(timebase->findText(QString::fromLatin1(entry)));
    }
};

TEST_F(LineToolsTransfer, MeasuresTwelveMillisecondsAfterOneDivision)
{
    ChooseTimebase("10ms/div");
    // At 10 ms per division the document samples every 25 µs.
    ASSERT_DOUBLE_EQ(m_emulated.doc->Settings().sampleInterval, 25e-6);
    // The clock advances before the dialog is built and before the run.
    m_clock.Advance(100);
    m_profile.WriteString("Xfertime", "Level", "0.0");
    CTransferTimeDlg dialog(*m_emulated.doc, m_view.get());
    // The defaults the dialog shows when the profile holds only the Level written above.
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(CTransferTimeDlg::IDC_DURATION)->text(), "0.5");
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(CTransferTimeDlg::IDC_THRESHOLD)->text(), "100");
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(CTransferTimeDlg::IDC_MIN_WIDTH)->text(), "0");
    RecordingCommandLog log;
    Button(dialog.Control(CTransferTimeDlg::IDC_RUN_TEST))->click();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    EXPECT_TRUE(dialog.Timer().isActive());
    // The run polls for its result every 10 ms.
    EXPECT_EQ(dialog.Timer().interval(), 10);
    // −400 points × 25 µs = −10 ms, one division of the chosen timebase, set before the trigger.
    EXPECT_NE(std::find(log.Sent().begin(), log.Sent().end(), "Sens:Swe:Offs:Poin -400"), log.Sent().end());
    EXPECT_EQ(log.Sent().back(), "TRIG:IMM");
    // The clock moves past the 10 ms interval before the result is read.
    m_clock.Advance(10);
    dialog.FinishTransferTest();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    const std::string result = dialog.ResultText().toLatin1().toStdString();
    EXPECT_EQ(result.substr(result.size() - 4), "msec") << result;
    // The result text ends in "msec" and must read 12 ms within 0.025 ms. The last command sent
    // selects "Sens:nsel 1".
    EXPECT_NEAR(TextToDouble(result), 12.0, 0.025) << result;
    EXPECT_EQ(log.Sent().back(), "Sens:nsel 1");
}

TEST_F(LineToolsTransfer, OutOfRangeFieldsSendNothingAndCloseKeepsTheValues)
{
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    // One out-of-range entry per field, each with the range message its check shows.
    const Case cases[] = {
        {CTransferTimeDlg::IDC_DURATION, "0", "Please enter a number between 0.0001 and 2000."},
        {CTransferTimeDlg::IDC_LEVEL, "301", "Please enter a number between 0 and 300."},
        {CTransferTimeDlg::IDC_TURN_OFF_ANGLE, "-361", "Please enter a number between -360 and 360."},
        {CTransferTimeDlg::IDC_THRESHOLD, "-1", "Please enter a number between 0 and 300."},
        {CTransferTimeDlg::IDC_MIN_WIDTH, "2e6", "Please enter a number between 0 and 1000000."},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog, so only the one bad field differs from the defaults.
        auto* dialog = new CTransferTimeDlg(*m_emulated.doc, m_view.get());
        dialog->ControlAs<QLineEdit>(c.field)->setText(QString::fromLatin1(c.text));
        RecordingCommandLog log;
        m_prompt.Clear();
        dialog->RunTransferTest();
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_TRUE(log.Sent().empty()) << c.text;
        EXPECT_FALSE(dialog->Timer().isActive());
        delete dialog;
    }
    QPointer<CTransferTimeDlg> dialog = new CTransferTimeDlg(*m_emulated.doc, m_view.get());
    dialog->ControlAs<QLineEdit>(CTransferTimeDlg::IDC_DURATION)->setText("0.125");
    dialog->ControlAs<QLineEdit>(CTransferTimeDlg::IDC_MIN_WIDTH)->setText("0.002");
    // Close deletes the dialog later, so posted deferred deletes are processed before the QPointer
    // is checked.
    dialog->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The profile stores the values right-aligned in eight characters. The 0.002 entered for the
    // minimum width comes back as "0" below.
    EXPECT_EQ(m_profile.GetString("Xfertime", "Duration", ""), "   0.125");
    EXPECT_EQ(m_profile.GetString("Xfertime", "VThreshold", ""), "     100");
    CTransferTimeDlg reopened(*m_emulated.doc, m_view.get());
    EXPECT_EQ(reopened.ControlAs<QLineEdit>(CTransferTimeDlg::IDC_DURATION)->text(), "0.125");
    EXPECT_EQ(reopened.ControlAs<QLineEdit>(CTransferTimeDlg::IDC_MIN_WIDTH)->text(), "0");
}

class LineToolsPhase : public LineTools {
protected:
    // The same emulated device with a lag option for the phase measurement.
    LineToolsPhase() : LineTools("zqib7,5=5203B/22|lag=21.6") {}
};

TEST_F(LineToolsPhase, OneMillisecondLagAndTheFailedCases)
{
    // The dialog works on an acquisition already taken, so the view measures first.
    m_view->OnMeasure(); // the acquisition the dialog works on
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    CPhaseDifferenceDlg dialog(Source());
    EXPECT_EQ(dialog.Text(CPhaseDifferenceDlg::IDC_INT_THRESHOLD), "25");
    Button(dialog.Control(CPhaseDifferenceDlg::IDC_MEASURE))->click();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    for (int id : {CPhaseDifferenceDlg::IDC_MIN, CPhaseDifferenceDlg::IDC_MAX}) {
        const std::string text = dialog.Text(id).toLatin1().toStdString();
        EXPECT_EQ(text.substr(text.size() - 2), "ms") << text;
        // Both the minimum and the maximum read about −1 ms, within 0.025 ms, and at least six
        // cycles are counted.
        EXPECT_NEAR(TextToDouble(text), -1.0, 0.025) << text;
    }
    const QString cycles = dialog.Text(CPhaseDifferenceDlg::IDC_CYCLES);
    EXPECT_GE(cycles.toInt(), 6);

    // No first crossing on the internal input: message 168, "Error", the count kept.
    dialog.ControlAs<QLineEdit>(CPhaseDifferenceDlg::IDC_INT_THRESHOLD)->setText("200");
    // A failed measurement shows "Error" in both result fields but leaves the cycle count from the
    // last good run.
    dialog.MeasurePhaseDifference();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{IDS_NO_MEANINGFUL_RESULT});
    EXPECT_EQ(dialog.Text(CPhaseDifferenceDlg::IDC_MIN), "Error");
    EXPECT_EQ(dialog.Text(CPhaseDifferenceDlg::IDC_MAX), "Error");
    EXPECT_EQ(dialog.Text(CPhaseDifferenceDlg::IDC_CYCLES), cycles);

    // Out of range: refused before anything is sent.
    m_prompt.Clear();
    RecordingCommandLog log;
    // −300.5 is just outside the external input's −300 to 300 range. The internal threshold is set
    // back to a valid 25 so that only the external one fails.
    dialog.ControlAs<QLineEdit>(CPhaseDifferenceDlg::IDC_EXT_THRESHOLD)->setText("-300.5");
    dialog.ControlAs<QLineEdit>(CPhaseDifferenceDlg::IDC_INT_THRESHOLD)->setText("25");
    dialog.MeasurePhaseDifference();
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter a number between -300 and 300."});
    EXPECT_TRUE(log.Sent().empty());

    dialog.ControlAs<QLineEdit>(CPhaseDifferenceDlg::IDC_EXT_THRESHOLD)->setText("30");
    // Close stores both thresholds right-aligned in six characters, narrower than the transfer
    // dialog's eight.
    dialog.OnClose();
    EXPECT_EQ(m_profile.GetString("VPhase", "IntThreshold", ""), "    25");
    EXPECT_EQ(m_profile.GetString("VPhase", "ExtThreshold", ""), "    30");
}

// Pictures of the three windows for doc/screenshots/: taken only when
// ACSRC_LINE_TOOLS_SCREENSHOTS names a folder.
class LineToolsScreenshots : public LineTools {
protected:
    // The device options of both the phase and the transfer fixtures, so all three dialogs can be
    // captured.
    LineToolsScreenshots() : LineTools("zqib7,5=5203B/22|lag=21.6,dropout=60,recovery=0.012") {}
    // The window is shown and waited on until exposed, then given 50 ms more before the grab. A
    // failed ASSERT here returns only from Save, and the test goes on.
    static void Save(QWidget& widget, const QString& folder, const char* name)
    {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        QTest::qWait(50);
        EXPECT_TRUE(widget.grab().save(folder + "/" + name));
    }
};

// Without the folder the test is skipped, and no picture is taken.
TEST_F(LineToolsScreenshots, Dialogs)
{
    const QString folder = qEnvironmentVariable("ACSRC_LINE_TOOLS_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ACSRC_LINE_TOOLS_SCREENSHOTS to a folder to take the pictures";
    CModulationDlg modulation(&Source(), m_view.get());
    CProfileGridWnd& grid = *modulation.Grid();
    SetRow(grid, 0, {"AM", "0.5", "1.5", "2", "2", "Linear", "10"});
    modulation.OnAddStep();
    SetRow(grid, 1, {"FM", "1", "1", "1", "100", "Log", "10"});
    modulation.OnAddStep();
    SetRow(grid, 2, {"None", "0", "0", "2", "2", "None", "5"});
    grid.setCurrentCell(0, 0);
    // A run with two ticks, so the picture shows a run in progress with its highlighted row.
    modulation.OnRun();
    modulation.OnTimer();
    modulation.OnTimer();
    // The width comes from the size hint and the height is fixed at 300.
    modulation.resize(modulation.sizeHint().width(), 300);
    Save(modulation, folder, "modulation.png");
    // Stops the run so its timer doesn't go on through the other captures.
    modulation.StopRun();

    auto* timebase = m_view->ControlAs<QComboBox>(IDC_TIMEBASE);
    timebase->setCurrentIndex(timebase->findText("10ms/div"));
    m_clock.Advance(100);
    CTransferTimeDlg transfer(*m_emulated.doc, m_view.get());
    transfer.RunTransferTest();
    m_clock.Advance(10);
    transfer.FinishTransferTest();
    Save(transfer, folder, "transfer-time.png");

    // The source is set back to 120 V, 60 Hz with output on, and the clock advanced, before the
    // phase acquisition is taken.
    Source().WriteOrThrow("VOLT 120;:FREQ 60;:OUTP ON");
    m_clock.Advance(1000);
    m_view->OnMeasure();
    CPhaseDifferenceDlg phase(Source());
    phase.MeasurePhaseDifference();
    Save(phase, folder, "phase-difference.png");
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
}

// Matches menu and item texts exactly, "&" mnemonics included, and gives the first match or
// nullptr.
QAction* FindAction(QMenuBar* bar, const QString& menu, const QString& text)
{
    for (QAction* top : bar->actions())
        if (top->text() == menu && top->menu())
            for (QAction* action : top->menu()->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}

// Emits aboutToShow without showing the menu, so the enabling tied to that signal runs and the
// states can be read.
void OpenMenu(QMenuBar* bar, const QString& title)
{
    for (QAction* top : bar->actions())
        if (top->text() == title && top->menu())
            emit top->menu()->aboutToShow();
}

TEST(LineToolsMenu, EnablingFollowsTheExternalInputAndTheOpenWindows)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    CAcSrcApp app;
    app.InitInstance({});
    ScopedScriptedPrompt prompt;
    QMenuBar* bar = app.MainFrame().menuBar();
    QAction* modulation = FindAction(bar, "&Tests", "&Modulation...");
    QAction* transfer = FindAction(bar, "&Tests", "&Transfer Time...");
    QAction* phase = FindAction(bar, "&Tests", "&Phase Difference...");
    QAction* fm = FindAction(bar, "&Source", "&Frequency Modulation...");
    QAction* transients = FindAction(bar, "&Source", "Output &Transients...");
    ASSERT_TRUE(modulation && transfer && phase && fm && transients);
    // Both menus are "opened" on each call so the states are fresh. The order is modulation,
    // transfer, phase, FM, transients.
    auto states = [&] {
        OpenMenu(bar, "&Source");
        OpenMenu(bar, "&Tests");
        return std::vector<bool>{modulation->isEnabled(), transfer->isEnabled(), phase->isEnabled(), fm->isEnabled(),
                                 transients->isEnabled()};
    };
    // Live sources without and with the external input.
    ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
    // Loads the same fake vendor library to reach its configure entry, which sets the devices it
    // reports.
    SharedLibrary library;
    std::string error;
    library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
    // A live document, so the instrument is opened through the GPIB library, not simulated.
    app.Document().Settings().simulated = 0;
    // With "/22" the source has the external input, which turns transfer time, phase difference
    // and FM on. Modulation and transients are on in both cases.
    for (const auto& [devices, external] : {std::pair{"zqib7,5=5203B", false}, {"zqib7,5=5203B/22", true}}) {
        library.Entry<int (*)(const char*)>("fakegpib_configure")(devices);
        app.Document().NewDocument(false, nullptr);
        app.Document().Instrument().OpenGpib(VendorGpib, "zqib7", 5, 5000);
        app.Document().Instrument().Identify();
        EXPECT_EQ(states(), (std::vector<bool>{true, external, external, external, true})) << devices;
    }

    // The transfer time window: no transients, no modulation, no FM.
    transfer->trigger();
    ASSERT_TRUE(app.IsTransferTimeOpen());
    CTransferTimeDlg* window = app.LineTestCommands()->TransferTimeWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true, false, false}));
    // A second trigger brings up the same window and doesn't open another.
    transfer->trigger(); // only brings it up
    EXPECT_EQ(app.LineTestCommands()->TransferTimeWindow(), window);
    // Close deletes the window later; after the deferred delete, every command is on again.
    window->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(app.IsTransferTimeOpen());
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true}));

    // The transient editor: no transfer time.
    transients->trigger();
    ASSERT_TRUE(app.IsTransientEditorOpen());
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true, true}));
    // Clears the variable so later tests don't load the fake library.
    app.TransientEditor()->close();
    ::unsetenv("ACSRC_VENDOR_LIBRARY");
}

} // namespace
