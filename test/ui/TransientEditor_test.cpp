// The transient editor on the simulated source: axes, the number of steps,
// Insert Step, Close and New with unsaved changes, files, the table window,
// generated lists and a run on a fake clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <limits>

#include <functional>

#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "ui/mainview/AcsrcView.h"
#include "ScriptedPrompt.h"
#include "app/InstrumentFactory.h"
#include "app/KestrixDoc.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "platform/Clock.h"
#include "transient/TransientEditorDlg.h"
#include "transient/TransientListFile.h"
#include "transient/TransientTableDlg.h"
#include "ui/controls/UpDownButton.h"
#include "ui/grid/ProfileGridWnd.h"

namespace {

using P = TransientParam;
using Editor = CTransientEditorDlg;

// Lets a test build a simulator whose capability mask is the given value, by setting the inherited
// m_capabilities in the constructor.
class CapabilitySimulator : public CACPowerSourceSimulator {
public:
    explicit CapabilitySimulator(int capabilities) { m_capabilities = capabilities; }
};

class TransientEditorTest : public testing::Test {
protected:
    // GuiTestApplication() runs before any widget is made. The document's instrument is opened
    // here because an editor over a source that was never opened reports an error and shows zero
    // volts (see SourceThatCannotBeReadIsReportedAndTheEditorOpens).
    TransientEditorTest()
    {
        GuiTestApplication();
        doc.Instrument().Open(); // as the program opens its simulator
    }

    // Builds the editor over the fixture's document and installs the hooks before showing it. Each
    // beep increments beeps. Each file dialog records (save, proposed) in proposals and returns
    // chosen, so an empty chosen acts as a cancelled dialog.
    void Open()
    {
        editor = std::make_unique<Editor>(doc);
        editor->SetBeeper([this] { ++beeps; });
        editor->SetFileChooser([this](bool save, const QString& proposed) {
            proposals.push_back({save, proposed});
            return chosen;
        });
        editor->show();
    }
    // Every file a test writes lives in the temporary directory, which is removed with the
    // fixture.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QLineEdit* Edit(int id) const { return editor->ControlAs<QLineEdit>(id); }
    QComboBox* Combo(int id) const { return editor->ControlAs<QComboBox>(id); }
    // The field is selected first so the typed text replaces it rather than appending. keyClicks
    // sends one key at a time, so the editor sees each prefix: typing "999" passes through "9",
    // "99" and then "999".
    void Type(int id, const char* text)
    {
        Edit(id)->selectAll();
        QTest::keyClicks(Edit(id), QString::fromLatin1(text));
    }
    // Sets the voltage of steps 0, 1, … in order and asserts that each call returns 0. An ASSERT
    // failure only leaves this helper, not the calling test.
    void SetVolts(std::initializer_list<double> volts)
    {
        int i = 0;
        for (const double v : volts)
            ASSERT_EQ(editor->SetStepValue(i++, P::Voltage, v, true), 0);
    }
    // Reads one parameter from every step in the editor's current list, in step order.
    std::vector<double> Column(P param) const
    {
        std::vector<double> values;
        for (int i = 0; i < editor->List().GetStepCount(); ++i)
            values.push_back(editor->List().GetStep(i)->GetValue(param));
        return values;
    }

    // Members are built in declaration order, so the fake clock is registered as the Clock service
    // before doc and editor exist. They are destroyed in reverse order, so editor goes before doc,
    // dir and the clock.
    FakeClock clock;
    ScopedService<Clock> clockScope{clock};
    // Records every message the code under test shows and replies with the answers queued by
    // QueueAnswer.
    ScopedScriptedPrompt prompt;
    CKestrixDoc doc{&MakeInstrument};
    QTemporaryDir dir;
    std::unique_ptr<Editor> editor;
    int beeps = 0;
    // What the file chooser hook returns; tests set it before each Open, Save As or New that
    // reaches the dialog.
    QString chosen;
    // One entry per dialog shown: whether it was a save dialog and the path it proposed.
    std::vector<std::pair<bool, QString>> proposals;
};

// A new editor takes its three steps from the source's present settings, 120 V and 60 Hz here, and
// is not marked changed.
TEST_F(TransientEditorTest, OpensWithThreeStepsFromTheSourceState)
{
    Open();
    EXPECT_TRUE(prompt.Messages().empty());
    EXPECT_EQ(editor->StepCount(), 3);
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 120, 120}));
    EXPECT_EQ(Column(P::Frequency), (std::vector<double>{60, 60, 60}));
    EXPECT_EQ(editor->Chart().GetTitle(), "Output Transients (Untitled)");
    EXPECT_EQ(Combo(Editor::IDC_LEFT_AXIS)->currentText(), "Voltage");
    EXPECT_EQ(Combo(Editor::IDC_RIGHT_AXIS)->currentText(), "None");
    EXPECT_EQ(Combo(Editor::IDC_LEFT_AXIS)->count(), 6);
    // Only the step times are programmed in a new list.
    EXPECT_TRUE(editor->List().IsParamInList(P::Duration));
    // Voltage is code 3 and Frequency code 5 (see the axis tests), so this range covers them and
    // every later code up to 11.
    for (int code = 3; code <= 11; ++code)
        EXPECT_FALSE(editor->List().IsParamInList(static_cast<P>(code))) << code;
    EXPECT_FALSE(editor->IsChanged());
    // The repeat-count field stays disabled until the Repeat mode is chosen.
    EXPECT_FALSE(editor->ControlAs<QWidget>(Editor::IDC_TIMES)->isEnabled());
}

// A source with only CAP_VOLT_RANGE offers four axis choices, two fewer than the six of the
// default simulator.
TEST_F(TransientEditorTest, AxisListsFollowTheSourcesCapabilities)
{
    CKestrixDoc plain([](bool) { return std::make_unique<CapabilitySimulator>(CAP_VOLT_RANGE); });
    Editor withoutDc(plain);
    QStringList items;
    // Both the left and the right combo get the same list.
    for (const int id : {Editor::IDC_LEFT_AXIS, Editor::IDC_RIGHT_AXIS}) {
        items.clear();
        auto* list = withoutDc.ControlAs<QComboBox>(id);
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items, (QStringList{"None", "Voltage", "Frequency", "Phase"}));
    }
}

// A CACPowerSource that was never opened cannot be read; the editor still opens, with three steps
// at 0 V, after exactly one message.
TEST_F(TransientEditorTest, SourceThatCannotBeReadIsReportedAndTheEditorOpens)
{
    CKestrixDoc closed([](bool) { return std::make_unique<CACPowerSource>(); }); // never opened
    Editor unread(closed);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    // rfind(prefix, 0) returns 0 only when the text starts with prefix, so this checks the first
    // line and allows more text after it.
    EXPECT_EQ(prompt.Messages()[0].text.rfind("Error retrieving settings from the AC Source.\n", 0), 0u)
        << prompt.Messages()[0].text;
    EXPECT_EQ(unread.List().GetStepCount(), 3);
    EXPECT_EQ(unread.List().GetStep(0)->GetValue(P::Voltage), 0);
    // The limits need no I/O: they are the driver's.
    EXPECT_EQ(unread.List().MaxLimits().GetValue(P::Voltage), closed.Instrument().GetVoltageMax());
}

// The shown offsets are whole multiples of 2.5e-05. "-0.01" is -400 of them; one arrow step up
// gives -399 × 2.5e-05 = -0.009975. "-1" is clamped to -0.102375, which is -4095 of them, and a
// further arrow down stays there. "0.0000374" rounds to one point, 2.5e-05.
TEST_F(TransientEditorTest, OffsetIsKeptInWholeAcquisitionPoints)
{
    Open();
    struct Case {
        const char* typed;
        int arrow; // the spin's position change: -1 up, +1 down
        const char* shown;
    };
    // The box switches the step and offset fields; the marker follows.
    auto* box = editor->ControlAs<QCheckBox>(Editor::IDC_MEASURE);
    // Unchecking measurement disables both fields and hides the chart marker (-1). Checking it
    // again brings the marker back at step 0.
    box->click();
    EXPECT_FALSE(Edit(Editor::IDC_OFFSET)->isEnabled());
    EXPECT_FALSE(Edit(Editor::IDC_MEASURE_STEP)->isEnabled());
    EXPECT_EQ(editor->Chart().GetMeasureStep(), -1);
    box->click();
    EXPECT_TRUE(Edit(Editor::IDC_OFFSET)->isEnabled());
    EXPECT_EQ(editor->Chart().GetMeasureStep(), 0);
    const Case cases[] = {
        {"-0.01", 0, "-0.01"},
        {"-0.01", -1, "-0.009975"},
        {"-1", 0, "-0.102375"},
        {"-0.102375", 1, "-0.102375"}, // at the limit
        {"0.0000374", 0, "2.5e-05"},
    };
    for (const Case& c : cases) {
        Edit(Editor::IDC_OFFSET)->setText(QString::fromLatin1(c.typed));
        // The typed offset is only taken when Enter is handled, so this runs before any arrow.
        editor->OnEnter();
        // Emitting DeltaPos directly stands in for a click on the spin's arrow.
        if (c.arrow)
            emit editor->ControlAs<CUpDownButton>(Editor::IDC_OFFSET_SPIN)->DeltaPos(c.arrow);
        EXPECT_EQ(Edit(Editor::IDC_OFFSET)->text(), c.shown) << c.typed << " " << c.arrow;
    }
}

// Right axis on Frequency (index 2, after "None" and "Voltage") gives parameter code 5.
TEST_F(TransientEditorTest, DuplicateAxisChoiceBeepsAndShowsNone)
{
    Open();
    editor->OnAxisChosen(false, 2); // right: Frequency
    EXPECT_EQ(editor->RightParam(), 5);
    EXPECT_TRUE(editor->Chart().IsPlot2Shown());
    // The combo is moved first, as a real selection would do, so the handler has a current index
    // to reset.
    Combo(Editor::IDC_LEFT_AXIS)->setCurrentIndex(2);
    // Choosing the parameter the right axis already shows beeps once, puts the left combo back on
    // "None" (code 0), hides plot 1 and leaves the right axis as it was.
    editor->OnAxisChosen(true, 2); // left: Frequency as well
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Combo(Editor::IDC_LEFT_AXIS)->currentText(), "None");
    EXPECT_EQ(editor->LeftParam(), 0);
    EXPECT_FALSE(editor->Chart().IsPlot1Shown());
    EXPECT_EQ(editor->RightParam(), 5);
    // A parameter not used by the other axis is taken without a beep: code 3, labelled "Output
    // Voltage".
    editor->OnAxisChosen(true, 1); // Voltage is free
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor->LeftParam(), 3);
    EXPECT_EQ(editor->Chart().GetAxisText(1), "Output Voltage");
}

// The step count cannot drop below the measurement step. With 5 steps and measurement at step 4,
// typing 2 leaves 4 steps and the field is rewritten to "4".
TEST_F(TransientEditorTest, TypedStepCountNeverRemovesTheMeasurementStep)
{
    Open();
    Type(Editor::IDC_STEPS, "5");
    ASSERT_EQ(editor->List().GetStepCount(), 5);
    Type(Editor::IDC_MEASURE_STEP, "4");
    ASSERT_EQ(editor->RunSettings().measurementStep, 4);
    Type(Editor::IDC_STEPS, "2");
    EXPECT_EQ(editor->List().GetStepCount(), 4);
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->text(), "4");
    EXPECT_TRUE(editor->IsChanged());
    // Out of range: refused with the standard message, nothing changes.
    Edit(Editor::IDC_STEPS)->setText("101");
    emit Edit(Editor::IDC_STEPS)->textEdited("101");
    EXPECT_EQ(prompt.Texts().back(), "Please enter an integer between 1 and 100.");
    EXPECT_EQ(editor->List().GetStepCount(), 4);
}

// Typing 999: the list stops at 99 steps, and the field shows 99 again
// (selected, so the next key replaces it) instead of the refused number.
TEST_F(TransientEditorTest, RefusedStepCountGivesWayToTheListsCount)
{
    Open();
    Type(Editor::IDC_STEPS, "999");
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 100."});
    EXPECT_EQ(editor->List().GetStepCount(), 99);
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->text(), "99");
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->selectedText(), "99");
    QTest::keyClicks(Edit(Editor::IDC_STEPS), "x");
    EXPECT_EQ(prompt.Texts().size(), 2u);
    EXPECT_EQ(editor->List().GetStepCount(), 99);
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->text(), "99");
    // Enter with a repeat count that is not a whole number: refused too.
    Edit(Editor::IDC_TIMES)->setText("12abc"); // enabled for "Repeat" only
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(prompt.Texts().back(), "Please enter an integer between 1 and 200000000.");
    EXPECT_EQ(Edit(Editor::IDC_TIMES)->selectedText(), "12abc");
    EXPECT_EQ(editor->RunSettings().repeatTimes, 1);
}

// A file that reads but holds what the editor cannot take is refused with
// the reason, and the editor starts a new list.
TEST_F(TransientEditorTest, FilesWithValuesTheEditorCannotTakeAreRefused)
{
    Open();
    const struct {
        const char* file;
        std::function<void(CTransientList&)> spoil;
        const char* reason;
    } cases[] = {
        {"named.tls", [](CTransientList& l) { l.GetStep(1)->SetText(P::Waveform, "SINUSOID;:OUTP OFF"); },
         "the file names waveform \"SINUSOID;:OUTP OFF\" which is not a valid waveform name"},
        {"endless.tls",
         [](CTransientList& l) { l.GetStep(0)->SetValue(P::Duration, std::numeric_limits<double>::infinity()); },
         "step 1: Step Duration (s) is inf, which is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CTransientList list;
        list.ResizeWithDefaults(2);
        list.GetStep(0)->SetText(P::Waveform, "SINUSOID");
        list.GetStep(1)->SetText(P::Waveform, "SINUSOID");
        c.spoil(list);
        chosen = Path(c.file);
        CTransientListFile::Write(chosen.toStdString(), TransientEditorHeader(), list);
        // A changed voltage of 90 before opening shows that the refused file really replaced the
        // list with a new one of three 120 V steps.
        SetVolts({90});
        // Clears earlier messages so the comparison sees only what OnOpen reported.
        prompt.Clear();
        editor->OnOpen();
        EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Error: Unknown file format for file: " +
                                                           chosen.toStdString() + "\n" + c.reason});
        EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 120, 120}));
    }
}

// The marker at the start time of step index 2 is the line that closes step 2, so a click on it in
// the strip sets the cursor to 2.
TEST_F(TransientEditorTest, InsertStepAfterSelectingStepTwoOfThree)
{
    Open();
    SetVolts({100, 110, 120});
    // The marker closing step 2 in the strip under the chart.
    const CTransientChart& chart = editor->Chart();
    const QPoint marker(chart.XToPixel(editor->List().GetStep(2)->GetValue(P::StartTime)),
                        chart.StripRect().center().y());
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, marker);
    ASSERT_EQ(chart.GetCursor(), 2);
    // The new step copies step 2's 110 V and its 0.1 s, so the list becomes 100, 110, 110, 120 and
    // lasts 4 × 0.1 = 0.4 s.
    editor->OnInsertStep();
    EXPECT_EQ(editor->List().GetStepCount(), 4);
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->text(), "4");
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{100, 110, 110, 120}));
    EXPECT_NEAR(editor->List().TotalDuration(), 0.4, 1e-12);
    EXPECT_TRUE(editor->IsChanged());
}

// Cursor 1 deletes the 110 V step. The next two deletes leave one step, because the last step is
// never removed.
TEST_F(TransientEditorTest, DeleteStepRemovesTheSelectedStepAndKeepsOne)
{
    Open();
    SetVolts({100, 110, 120});
    editor->Chart().SetCursor(1);
    editor->OnDeleteStep();
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{100, 120}));
    EXPECT_EQ(Edit(Editor::IDC_STEPS)->text(), "2");
    editor->OnDeleteStep();
    editor->OnDeleteStep();
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{100}));
}

// With unsaved changes, Close asks Yes/No/Cancel. Yes opens the save dialog once; an empty chosen
// cancels it, so OnClose returns false, the window stays and Closed is not emitted.
TEST_F(TransientEditorTest, CloseWithUnsavedChangesAndACancelledSaveStaysOpen)
{
    Open();
    QSignalSpy closed(editor.get(), &Editor::Closed);
    SetVolts({100});
    prompt.QueueAnswer(PromptAnswer::Yes);
    chosen.clear(); // the file dialog is cancelled
    EXPECT_FALSE(editor->OnClose());
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{Editor::MSG_LIST_CHANGED});
    EXPECT_EQ(prompt.Messages()[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(proposals.size(), 1u);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(closed.count(), 0);

    // No discards the changes; the window hides and Closed fires once.
    prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_TRUE(editor->OnClose());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(editor->isVisible());
}

// Yes saves to chosen before clearing. The new list is the three source-state steps, unchanged and
// titled Untitled, but FilePath still holds the saved path.
TEST_F(TransientEditorTest, NewWithUnsavedChangesSavesFirstWhenAsked)
{
    Open();
    SetVolts({100, 90});
    chosen = Path("before-new.tls");
    prompt.QueueAnswer(PromptAnswer::Yes);
    editor->OnNew();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 120, 120}));
    EXPECT_FALSE(editor->IsChanged());
    EXPECT_EQ(editor->Chart().GetTitle(), "Output Transients (Untitled)");
    EXPECT_EQ(editor->FilePath(), chosen.toStdString()); // Save As proposes it again
}

// Sets every header field it can reach: 4 steps, per-step values, axes, Repeat mode with 7 times,
// measurement step 2, offset 0.05, a zoom and the table shown. It saves them, starts a new list,
// opens the file again and expects the same header and steps.
TEST_F(TransientEditorTest, SaveAsThenOpenRestoresEveryHeaderFieldAndTheList)
{
    Open();
    Type(Editor::IDC_STEPS, "4");
    SetVolts({100, 80, 150, 60});
    editor->SetStepValue(1, P::Duration, 0.25, true);
    editor->SetStepValue(2, P::Frequency, 50, true);
    editor->SetStepText(3, P::Waveform, "SQUARE", true);
    editor->OnAxisChosen(true, 2);  // Frequency
    editor->OnAxisChosen(false, 1); // Voltage
    editor->ControlAs<QAbstractButton>(Editor::IDC_REPEAT)->click();
    Type(Editor::IDC_TIMES, "7");
    Type(Editor::IDC_MEASURE_STEP, "2");
    Type(Editor::IDC_OFFSET, "0.05");
    // Commits the typed offset, as in OffsetIsKeptInWholeAcquisitionPoints.
    editor->OnEnter();
    editor->Chart().Zoom(QRect(QPoint(100, 60), QPoint(400, 200)));
    editor->OnViewTable(true);
    ASSERT_NE(editor->Table(), nullptr);
    // Header and list are copied after all edits, so the round trip compares against exactly what
    // was saved.
    const TransientEditorHeader saved = editor->CurrentHeader();
    const CTransientList list = editor->List();
    // Repeat mode is stored as executionMode 2, and Frequency on the left as leftAxisParam 5.
    ASSERT_EQ(saved.repeatTimes, 7);
    ASSERT_EQ(saved.executionMode, 2);
    ASSERT_EQ(saved.tableShown, 1);
    ASSERT_EQ(saved.leftAxisParam, 5);

    chosen = Path("profile.tls");
    // A successful Save As clears the changed state, titles the chart with the file's base name
    // and makes the document remember the path.
    editor->OnSaveAs();
    EXPECT_FALSE(editor->IsChanged());
    EXPECT_EQ(editor->Chart().GetTitle(), "Output Transients (profile)");
    EXPECT_EQ(doc.GetTransientPath(), chosen.toStdString());

    // The table window is closed before New, so after Open the checked button can only come from
    // the file. Opening restores the box state but creates no window.
    editor->OnViewTable(false);
    editor->OnNew();
    ASSERT_EQ(editor->List().GetStepCount(), 3);
    // chosen still holds profile.tls, so the dialog hook hands the same file back.
    editor->OnOpen();
    EXPECT_TRUE(prompt.Messages().empty()) << prompt.Texts().front();
    EXPECT_EQ(editor->CurrentHeader(), saved);
    ASSERT_EQ(editor->List().GetStepCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(*editor->List().GetStep(i) == *list.GetStep(i)) << i;
    EXPECT_EQ(editor->List().ListParams(), list.ListParams());
    EXPECT_EQ(Combo(Editor::IDC_LEFT_AXIS)->currentText(), "Frequency");
    EXPECT_EQ(Combo(Editor::IDC_RIGHT_AXIS)->currentText(), "Voltage");
    EXPECT_EQ(Edit(Editor::IDC_TIMES)->text(), "7");
    EXPECT_TRUE(editor->ControlAs<QPushButton>(Editor::IDC_VIEW_TABLE)->isChecked());
    EXPECT_EQ(editor->Table(), nullptr); // the box only: no table window
    EXPECT_FALSE(editor->IsChanged());

    // The next editor opens the file the document remembers.
    Editor reopened(doc);
    EXPECT_EQ(reopened.CurrentHeader(), saved);
    EXPECT_EQ(reopened.FilePath(), chosen.toStdString());
    EXPECT_EQ(reopened.Chart().GetTitle(), "Output Transients (profile)");
}

TEST_F(TransientEditorTest, DamagedOrMissingFilesChangeNothingButTheList)
{
    Open();
    // Saving first gives the editor a remembered path, so the later failures can show that it is
    // kept.
    chosen = Path("kept.tls");
    editor->OnSaveAs();
    SetVolts({90});
    // Missing: the message, and nothing changes.
    chosen = Path("missing.tls");
    // A missing file leaves everything alone, including the changed voltage of 90.
    editor->OnOpen();
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].text, "Error Opening Transient file: " + chosen.toStdString());
    EXPECT_EQ(prompt.Messages()[0].caption, "Error");
    EXPECT_EQ(Column(P::Voltage)[0], 90);
    // Damaged: the message and a new list; the remembered path stays.
    chosen = Path("damaged.tls");
    // Writes a short file that the reader refuses. The length argument keeps the embedded zero
    // bytes that a plain char* constructor would stop at.
    std::ofstream(chosen.toStdString(), std::ios::binary) << std::string("\x03\x00\x00\x00garbage", 11);
    editor->OnOpen();
    ASSERT_EQ(prompt.Messages().size(), 2u);
    EXPECT_EQ(prompt.Messages()[1].text, "Error: Unknown file format for file: " + chosen.toStdString());
    // A damaged file resets to a new, unchanged list of source-state steps, yet FilePath stays on
    // kept.tls.
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 120, 120}));
    EXPECT_EQ(editor->FilePath(), Path("kept.tls").toStdString());
    EXPECT_FALSE(editor->IsChanged());
    // A file that cannot be created: message 149, nothing saved.
    SetVolts({95});
    // The folder does not exist, so the file cannot be created; the list stays changed and the
    // path unchanged.
    chosen = Path("no-such-folder/list.tls");
    editor->OnSaveAs();
    ASSERT_EQ(prompt.Messages().size(), 3u);
    EXPECT_EQ(prompt.Messages()[2].text, "Error opening file.");
    EXPECT_TRUE(editor->IsChanged());
    EXPECT_EQ(editor->FilePath(), Path("kept.tls").toStdString());
}

// The table has 11 columns in list order (step times, voltage at column 2, phase at 8, waveform at
// 10) and numbers its rows from 1.
TEST_F(TransientEditorTest, TableShowsTheListAndStoresEdits)
{
    Open();
    editor->OnViewTable(true);
    CTransientGridWnd& grid = editor->Table()->Grid();
    CTransientGridModel& model = grid.Model();
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Elaspsed Time (s)");
    EXPECT_EQ(model.headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), "Waveform");
    EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "3");

    // Values are set on the list directly, not through the model; the following data() calls
    // already show them. An infinite phase and a NaN phase both display as "FLOATMAX".
    editor->List().GetStep(1)->SetValue(P::Phase, std::numeric_limits<double>::infinity());
    editor->List().GetStep(2)->SetValue(P::Phase, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(model.index(1, 8).data().toString(), "FLOATMAX");
    EXPECT_EQ(model.index(2, 8).data().toString(), "FLOATMAX");
    EXPECT_EQ(model.index(0, 2).data().toString(), "   120");

    // A duration edit moves the start times of the later rows, and the
    // start and duration columns of every row are redrawn.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 0 becomes 0.5 s long, so row 1 starts at 0.5 and row 2 at 0.5 + 0.1 = 0.6. One
    // dataChanged spans columns 0–1 of every row, from (0,0) to (2,1).
    EXPECT_TRUE(model.setData(model.index(0, 1), "0.5", Qt::EditRole));
    EXPECT_EQ(model.index(1, 0).data().toString(), "   0.5");
    EXPECT_EQ(model.index(2, 0).data().toString(), "   0.6");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(2, 1));
    // Other columns redraw their row from the edited column on.
    EXPECT_TRUE(model.setData(model.index(1, 2), " 100 ", Qt::EditRole));
    EXPECT_EQ(changed[1][0].toModelIndex(), model.index(1, 2));
    EXPECT_EQ(changed[1][1].toModelIndex(), model.index(1, 10));
    EXPECT_EQ(editor->List().GetStep(1)->GetValue(P::Voltage), 100);
    EXPECT_TRUE(editor->List().IsParamInList(P::Voltage));
    // A cell takes one finite number: no prefix, no 0 for text, no infinite
    // time (1e999 reads as infinity).
    const struct {
        int column;
        const char* typed;
    } refused[] = {{2, "abc"}, {2, "100 V"}, {2, ""}, {1, "1e999"}, {1, "inf"}, {4, "nan"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        prompt.Clear();
        EXPECT_FALSE(model.setData(model.index(2, r.column), r.typed, Qt::EditRole));
        EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Please enter a finite number."});
    }
    // None of the refused edits reached the list, and Frequency never became a programmed
    // parameter.
    EXPECT_EQ(editor->List().GetStep(2)->GetValue(P::Voltage), 120);
    EXPECT_EQ(editor->List().GetStep(2)->GetValue(P::Duration), 0.1);
    EXPECT_FALSE(editor->List().IsParamInList(P::Frequency));
    // A waveform name outside the source's syntax is refused with a message.
    for (const char* name : {"SINUSOID;:OUTP OFF", "ABCDEFGHIJKLM", "9LIVES", ""}) {
        SCOPED_TRACE(name);
        prompt.Clear();
        EXPECT_FALSE(model.setData(model.index(1, 10), name, Qt::EditRole));
        EXPECT_EQ(prompt.Texts(),
                  std::vector<std::string>{"\"" + std::string(name) +
                                           "\" is not a valid waveform name (a letter, then letters, digits or "
                                           "underscores, at most 12 characters)."});
    }
    EXPECT_FALSE(editor->List().IsParamInList(P::Waveform));
    // Step 1 cannot start later than the list.
    EXPECT_FALSE(model.setData(model.index(0, 0), "0.2", Qt::EditRole));
    EXPECT_EQ(editor->List().GetStep(0)->GetValue(P::StartTime), 0);
    EXPECT_TRUE(model.setData(model.index(1, 10), "SQUARE", Qt::EditRole));
    EXPECT_EQ(editor->List().GetStep(1)->GetText(P::Waveform), "SQUARE");
    EXPECT_TRUE(editor->IsChanged());
}

// Rows 0–1 × columns 1–2 copy as tab-separated cells, each row ending in a newline. Pasting two
// lines at (1,1) fills duration and voltage of rows 1 and 2.
TEST_F(TransientEditorTest, TableCopiesAndPastesTabSeparatedText)
{
    Open();
    editor->OnViewTable(true);
    CTransientGridWnd& grid = editor->Table()->Grid();
    grid.selectionModel()->select(QItemSelection(grid.Model().index(0, 1), grid.Model().index(1, 2)),
                                  QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.SelectionText(), "0.1\t120\n0.1\t120\n");
    grid.selectionModel()->select(grid.Model().index(1, 1), QItemSelectionModel::ClearAndSelect);
    grid.PasteText("0.3\t90\n0.2\t80\n");
    EXPECT_EQ(Column(P::Duration), (std::vector<double>{0.1, 0.3, 0.2}));
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 90, 80}));
}

TEST_F(TransientEditorTest, TableWindowComesBackWhereItWasInsideTheDesktop)
{
    Open();
    // Stored as left, top, right, bottom: 600 × 300 at x = -5000, which is outside every screen.
    doc.SetTransientTableRect({-5000, 40, -4400, 340}); // left of every screen
    // The window is moved back inside the desktop horizontally, while its top of 40 and its 600 ×
    // 300 size are kept.
    editor->OnViewTable(true);
    const QRect placed = editor->Table()->geometry();
    EXPECT_GE(placed.left(), 0);
    EXPECT_EQ(placed.top(), 40);
    EXPECT_EQ(placed.width(), 600);
    EXPECT_EQ(placed.height(), 300);
    // Closing by the window's own button also releases the editor's pointer and unchecks View
    // Table. The stored rectangle keeps width 600 and top 40.
    editor->Table()->CloseButton()->click();
    EXPECT_EQ(editor->Table(), nullptr);
    EXPECT_FALSE(editor->ControlAs<QPushButton>(Editor::IDC_VIEW_TABLE)->isChecked());
    const auto stored = doc.GetTransientTableRect();
    EXPECT_EQ(stored[2] - stored[0], 600);
    EXPECT_EQ(stored[1], 40);
}

// Arrays are read for the given count; a nullptr array leaves that parameter unprogrammed. The
// last argument is the 1-based measurement step, so 2 puts the chart marker on index 1.
TEST_F(TransientEditorTest, GeneratedListReplacesTheList)
{
    Open();
    const double volts[] = {120, 60, 120, 100};
    const double durations[] = {0.05, 0.02, 0.1, 0.2};
    const double dc[] = {0, 5, 0, 0};
    editor->LoadGeneratedList(4, volts, durations, nullptr, dc, nullptr, 2);
    EXPECT_EQ(editor->StepCount(), 4);
    EXPECT_EQ(Column(P::Voltage), (std::vector<double>{120, 60, 120, 100}));
    EXPECT_EQ(Column(P::Duration), (std::vector<double>{0.05, 0.02, 0.1, 0.2}));
    EXPECT_EQ(Column(P::DcOffset), (std::vector<double>{0, 5, 0, 0}));
    // Each DC offset step gets TRANSIENT_SLEW_IMMEDIATE as its slew, though no slew array was
    // passed.
    EXPECT_EQ(Column(P::DcOffsetSlew), (std::vector<double>(4, TRANSIENT_SLEW_IMMEDIATE)));
    EXPECT_TRUE(editor->List().IsParamInList(P::Voltage));
    EXPECT_TRUE(editor->List().IsParamInList(P::DcOffset));
    EXPECT_FALSE(editor->List().IsParamInList(P::Frequency));
    EXPECT_TRUE(editor->RunSettings().measurementEnabled);
    EXPECT_EQ(editor->RunSettings().measurementStep, 2);
    EXPECT_EQ(editor->Chart().GetMeasureStep(), 1);
    EXPECT_TRUE(editor->IsChanged());
    // A measurement step of -1 turns measurement off and hides the marker.
    editor->LoadGeneratedList(2, volts, durations, nullptr, nullptr, nullptr, -1);
    EXPECT_FALSE(editor->RunSettings().measurementEnabled);
    EXPECT_EQ(editor->Chart().GetMeasureStep(), -1);
}

// Output is turned on before Start. The run lasts the three default 0.1 s steps, so advancing the
// fake clock by 301 passes the end, and one timer tick finishes it.
TEST_F(TransientEditorTest, RunShowsAbortUntilTheEndTick)
{
    Open();
    auto* start = editor->ControlAs<QPushButton>(Editor::IDC_START);
    int fetches = 0;
    editor->SetMeasurementFetcher([&] { ++fetches; });
    doc.Instrument().SetOutputState(true);
    start->click();
    ASSERT_TRUE(prompt.Messages().empty()) << prompt.Texts().front();
    EXPECT_EQ(start->text(), "ABORT");
    EXPECT_TRUE(editor->IsRunning());
    clock.Advance(301);
    editor->OnTransientTimer();
    EXPECT_EQ(start->text(), "Start Transient");
    EXPECT_FALSE(editor->IsRunning());
    EXPECT_EQ(fetches, 1); // the measurement at step 1

    // Closing while a run goes on asks first.
    start->click();
    prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_FALSE(editor->OnClose());
    EXPECT_EQ(prompt.Texts().back(), Editor::MSG_STILL_RUNNING);
    start->click(); // ABORT
    EXPECT_EQ(start->text(), "Start Transient");
    EXPECT_FALSE(editor->IsRunning());
}

// Builds one mouse event with Left as the acting button and the given held buttons, and sends it
// synchronously, so it is handled before the call returns. A release passes NoButton as held, as
// after a real release.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(TransientEditorTest, MouseDragEditsTheListAndARubberBandZooms)
{
    Open();
    const CTransientChart& chart = editor->Chart();
    // Step 2's level handle pulled down to 60 V.
    const QPoint handle(chart.XToPixel(0.1), chart.YToPixel(120, 1));
    const QPoint target(chart.XToPixel(0.1), chart.YToPixel(60, 1));
    SendMouse(editor.get(), QEvent::MouseButtonPress, handle, Qt::LeftButton);
    // A first move at the press point comes before the move to the target.
    SendMouse(editor.get(), QEvent::MouseMove, handle, Qt::LeftButton);
    SendMouse(editor.get(), QEvent::MouseMove, target, Qt::LeftButton);
    SendMouse(editor.get(), QEvent::MouseButtonRelease, target, Qt::NoButton);
    EXPECT_NEAR(Column(P::Voltage)[1], 60, 1.5);
    EXPECT_TRUE(editor->List().IsParamInList(P::Voltage));
    EXPECT_TRUE(editor->IsChanged());

    // Away from every handle, a drag draws a rectangle and zooms to it.
    const QPoint from(chart.XToPixel(0.2), chart.YToPixel(250, 1));
    const QPoint to(chart.XToPixel(0.28), chart.YToPixel(150, 1));
    SendMouse(editor.get(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(editor.get(), QEvent::MouseMove, from + QPoint(5, 5), Qt::LeftButton);
    SendMouse(editor.get(), QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(editor.get(), QEvent::MouseButtonRelease, to, Qt::NoButton);
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMin, 0.2, 0.002);
    EXPECT_NEAR(xMax, 0.28, 0.002);
    EXPECT_NEAR(yMin, 150, 2);
    EXPECT_NEAR(yMax, 250, 2);
}

TEST_F(TransientEditorTest, EscLeavesZoomModeWithoutClosing)
{
    Open();
    // Outside zoom mode, Escape leaves the window open.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible());
    editor->OnZoomIn();
    EXPECT_TRUE(editor->IsZoomMode());
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->IsZoomMode());
    EXPECT_TRUE(editor->isVisible());
    // A click inside the chart zooms 2x about it.
    editor->OnZoomIn();
    const QRect plot = editor->Chart().PlotRect();
    // A click at the plot's centre halves the visible time span, e.g. 0.3 s total becomes 0.15 s,
    // and ends zoom mode. Zoom Out brings xMax back to the list's total duration.
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, plot.center());
    EXPECT_FALSE(editor->IsZoomMode());
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    editor->Chart().GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMax - xMin, editor->List().TotalDuration() / 2, 0.002);
    editor->OnZoomOut();
    editor->Chart().GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMax, editor->List().TotalDuration(), 1e-12);
}

// CheckValue returns whether the text is accepted and fills warning with a padded range message
// when it is not. An empty text is accepted with no warning.
TEST(ProfileGrid, ColumnsRefuseValuesOutsideTheirRange)
{
    GuiTestApplication();
    struct Case {
        int column;
        const char* text;
        bool accepted;
        const char* warning;
    };
    const Case cases[] = {
        {2, "301", false, "Please enter a value between      0 and    300"},
        {3, "300", true, ""},
        {4, "0", false, "Please enter a value between 0.0001 and    300"},
        {7, "0.5", false, "Please enter a value between      1 and  2e+09"},
        {1, "425", true, ""},
        {6, "-1", false, "Please enter a value between      0 and    425"},
        {2, "", true, ""},
    };
    for (const Case& c : cases) {
        std::string warning;
        EXPECT_EQ(CProfileGridWnd::CheckValue(c.column, c.text, warning), c.accepted) << c.column << " " << c.text;
        EXPECT_EQ(warning, c.warning) << c.column << " " << c.text;
    }
}

TEST(ProfileGrid, RefusedEditStaysOpenWithTheWarning)
{
    GuiTestApplication();
    ScopedScriptedPrompt prompt;
    // 2 rows × 8 columns; table column 1 is profile column 2, whose range from the checks above is
    // 0 to 300.
    CProfileGridWnd grid;
    grid.setRowCount(2);
    grid.setColumnCount(8);
    grid.SetCellText(0, 1, "10");
    grid.show();
    grid.setCurrentCell(0, 1); // the profile's column 2
    grid.editItem(grid.item(0, 1));
    // The delegate's line edit is the grid's only QLineEdit child while a cell is being edited.
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // 301 is out of range: the warning is shown, the cell keeps "10" and the editor stays open for
    // another try. 250 is then committed.
    editor->setText("301");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits after the key
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Please enter a value between      0 and    300"});
    EXPECT_EQ(grid.CellText(0, 1), "10");
    EXPECT_TRUE(grid.IsEditing());
    editor->setText("250");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid.CellText(0, 1), "250");
    // Pasting passes the same check.
    grid.setCurrentCell(1, 0);
    grid.PasteText("400\t20\n");
    EXPECT_EQ(grid.CellText(1, 0), "400");
    EXPECT_EQ(grid.CellText(1, 1), "20");
    grid.setCurrentCell(1, 1);
    grid.PasteText("999\n");
    EXPECT_EQ(grid.CellText(1, 1), "20");
}

} // namespace

namespace {

// The editor with a surge-like list and its table; with ACSRC_SCREENSHOT_DIR
// set, both are saved there as PNG files.
TEST_F(TransientEditorTest, SurgeListDrawsItsProfile)
{
    // The table rectangle is set before the table opens, so the window is placed from it.
    Open();
    doc.SetTransientTableRect({100, 600, 900, 860});
    const double volts[] = {120, 180, 150, 85, 100, 120};
    const double durations[] = {0.05, 0.03, 0.1, 0.05, 0.08, 0.1};
    const double slews[] = {TRANSIENT_SLEW_IMMEDIATE, 6000, 1000, TRANSIENT_SLEW_IMMEDIATE, 500, 1000};
    // Six steps with per-step slews, no DC or last array, and measurement at step 2.
    editor->LoadGeneratedList(6, volts, durations, slews, nullptr, nullptr, 2);
    editor->OnAxisChosen(false, 2); // frequency on the right
    editor->Chart().SetCursor(2);
    editor->OnViewTable(true);
    const QImage image = editor->grab().toImage();
    const QImage table = editor->Table()->grab().toImage();
    // The voltage trace is drawn in blue inside the plot.
    const QRect plot = editor->Chart().PlotRect();
    // Counts pure blue pixels inside the plot rectangle; more than 100 means the voltage trace was
    // drawn there.
    int blue = 0;
    for (int y = plot.top(); y < plot.bottom(); ++y)
        for (int x = plot.left(); x < plot.right(); ++x)
            blue += image.pixelColor(x, y) == QColor(Qt::blue);
    EXPECT_GT(blue, 100);
    // Screenshots are only written when the variable is set, to the two fixed file names.
    if (const char* dir = std::getenv("ACSRC_SCREENSHOT_DIR")) {
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/transient-editor.png"));
        table.save(QString::fromLocal8Bit(dir) + QStringLiteral("/transient-table.png"));
    }
}

} // namespace

namespace {

// Looks only in the top-level menu whose text is "&Source", mnemonic ampersand included, and
// returns the first action with exactly this text. It returns nullptr when none matches.
QAction* SourceAction(QMenuBar* bar, const QString& text)
{
    for (QAction* top : bar->actions()) {
        if (top->text() != "&Source" || !top->menu())
            continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

TEST(TransientEditorCommand, SourceMenuOpensOneEditorAndLocksTheSourceWhileOpen)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder; // no default.set: simulated operation
    // Points XDG_CONFIG_HOME at the temporary folder, so the settings the application reads and
    // writes live there.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    ScopedScriptedPrompt prompt;
    CAcSrcApp app;
    app.InitInstance({});
    QMenuBar* bar = app.MainFrame().menuBar();
    QAction* transients = SourceAction(bar, "Output &Transients...");
    QAction* ioConfiguration = SourceAction(bar, "I/O &Configuration...");
    QAction* simulated = SourceAction(bar, "&Simulated Operation");
    ASSERT_TRUE(transients && ioConfiguration && simulated);
    EXPECT_TRUE(ioConfiguration->isEnabled());

    // Opening the editor disables I/O Configuration and Simulated Operation. A second trigger
    // returns the same window rather than a new one.
    transients->trigger();
    CTransientEditorDlg* editor = app.TransientEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Output Transient Editor");
    EXPECT_FALSE(ioConfiguration->isEnabled());
    EXPECT_FALSE(simulated->isEnabled());
    transients->trigger(); // already open: the same window
    EXPECT_EQ(app.TransientEditor(), editor);

    // A measurement now only triggers the acquisition.
    RecordingCommandLog log;
    app.View().TriggerAcquisition();
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"INIT:IMM:SEQ3", "TRIG:SEQ3:IMM"}));

    // Closing clears the application's editor pointer and enables both menu items again. An
    // acquisition then sends more than the two trigger commands.
    ASSERT_TRUE(editor->OnClose());
    EXPECT_EQ(app.TransientEditor(), nullptr);
    EXPECT_TRUE(ioConfiguration->isEnabled());
    EXPECT_TRUE(simulated->isEnabled());
    log.Clear();
    app.View().TriggerAcquisition();
    EXPECT_GT(log.Sent().size(), 2u);
}

} // namespace
