/*
 * Drives the DO-160 test dialog on a view whose instrument replies from a table of canned answers,
 * and checks what the dialog shows and what it sends. SetUp fills the answers, connects, clears
 * the command record and only then builds the dialog, so Sent() in each test starts with the
 * queries the dialog makes on opening. Runs are stepped by calling OnTimer directly instead of
 * waiting for the timer. Tests are selected either through the tree with real mouse and key events
 * or directly on the sequencer. The last tests print the view's report to PDF, save screenshots
 * when asked, and open the dialog from the application's Tests menu.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "ScopedWorkingDirectory.h"
#include "ShellCommand.h"
#include "ViewFixture.h"
#include "do160/Do160Dlg.h"
#include "do160/Do160OptionsDlg.h"
#include "ui/controls/TreeCtrlX.h"

namespace {

using namespace do160;

// The dialog on the main view of a 5203B behind the fake vendor library.
class Do160Dialog : public ViewFixture {
protected:
    void SetUp() override
    {
        // Replies to the queries made on opening. The Escape test expects the levels, slews and
        // output state to be restored from these same values.
        m_answers["OUTP:STAT?"] = "1\n";
        m_answers["Volt?"] = "120\n";
        m_answers["Meas:Power:AC?"] = "100\n";
        m_answers["Volt:Slew?"] = "9.9e37\n";
        m_answers["Freq:slew?"] = "9.9e37\n";
        m_answers["outp:coup?"] = "AC\n";
        m_answers["Volt:Offset:Slew?"] = "9.9e37\n";
        Connect();
        ClearRecords();
        m_dialog = std::make_unique<CDo160Dlg>(m_doc->Instrument(), m_view.get());
        m_dialog->show();
    }

    template <class Widget>
    Widget* Find(const char* name)
    {
        // A missing child fails the test with its name and returns null.
        auto* widget = m_dialog->findChild<Widget*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    std::string FieldText(const char* name) { return Find<QLineEdit>(name)->text().toStdString(); }
    QTreeWidgetItem* Root(int index) { return m_dialog->Tree()->topLevelItem(index); }
    // Toggles an item's box with the mouse, as a user does.
    void ClickBox(QTreeWidgetItem* item)
    {
        CTreeCtrlX* tree = m_dialog->Tree();
        // Clicks the centre of the item's state icon on the viewport, so the tree's own mouse
        // handling changes the box.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateIconRect(item).center());
    }
    void SelectOnly(std::initializer_list<int> items)
    {
        // Marks each sequencer item selected exactly when its index is in the list, without going
        // through the tree; {7} leaves only item 7 selected.
        CDo160Sequencer& s = m_dialog->Sequencer();
        for (int item = 0; item < s.ItemCount(); ++item)
            s.SetItemSelected(item, std::find(items.begin(), items.end(), item) != items.end());
    }

    std::unique_ptr<CDo160Dlg> m_dialog;
};

TEST_F(Do160Dialog, OpensWithEveryAcTestSelected)
{
    EXPECT_EQ(m_dialog->windowTitle(), "RTCA / DO-160 Testing");
    // The estimate with every AC test selected on opening.
    EXPECT_EQ(FieldText("estimatedTime"), "2:25:20");
    EXPECT_EQ(FieldText("elapsedTime"), "0:00:00");
    EXPECT_EQ(Find<QComboBox>("phase")->currentText(), "Single");
    EXPECT_FALSE(Find<QComboBox>("phase")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("pause")->isEnabled());
    EXPECT_EQ(Find<QSlider>("progress")->value(), 0);
    // The output state read at opening.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"OUTP:STAT?", "Volt?", "Freq?", "Volt:Slew?", "Freq:slew?", "FUNC?",
                                                "outp:coup?", "Volt:Offset?", "Volt:Offset:Slew?"}));
    // Two roots; every test checked, so the roots show the partial mark.
    CTreeCtrlX* tree = m_dialog->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(Root(0)->text(0), "Normal Operating Conditions (AC)");
    EXPECT_EQ(Root(0)->childCount(), 8);
    EXPECT_EQ(Root(1)->text(0), "Abnormal Operation Conditions (AC)");
    EXPECT_EQ(Root(1)->child(3)->text(0), "Abnormal Surge Voltage");
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(0)), CTreeCtrlX::STATE_PARTIAL);
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(0)->child(0)), CTreeCtrlX::STATE_CHECKED);
    EXPECT_TRUE(Root(0)->isExpanded());
    // The view prints the report while the dialog exists.
    EXPECT_EQ(m_view->Do160PrintTarget(), m_dialog.get());
    // Destroying the dialog must clear the view's print target.
    m_dialog.reset();
    EXPECT_EQ(m_view->Do160PrintTarget(), nullptr);
}

TEST_F(Do160Dialog, TreeClicksAndSpaceChangeTheSelectionAndEstimate)
{
    // A root's box checks the root and its children, then unchecks them all.
    ClickBox(Root(0));
    // The first click on a root whose children are all checked leaves it checked-partial, with the
    // estimate unchanged.
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(0)), CTreeCtrlX::STATE_CHECKED_PARTIAL);
    EXPECT_EQ(FieldText("estimatedTime"), "2:25:20");
    ClickBox(Root(0));
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(0)), CTreeCtrlX::STATE_UNCHECKED);
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(0)->child(4)), CTreeCtrlX::STATE_UNCHECKED);
    // Item 1 falls under root 0 and is cleared, while item 10 is under root 1 and stays selected.
    EXPECT_FALSE(m_dialog->Sequencer().IsSelected(1));
    EXPECT_TRUE(m_dialog->Sequencer().IsSelected(10));
    EXPECT_EQ(FieldText("estimatedTime"), "0:14:17"); // 302 + 302 + 129 + 124 s
    // Space on a selected child toggles it like a click.
    CTreeCtrlX* tree = m_dialog->Tree();
    tree->setFocus();
    tree->setCurrentItem(Root(1)->child(0));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_FALSE(m_dialog->Sequencer().IsSelected(10));
    // Item 10 alone accounted for 302 s: 857 s (0:14:17) less 302 s is 555 s, shown as 0:09:15.
    EXPECT_EQ(FieldText("estimatedTime"), "0:09:15");
    EXPECT_EQ(CTreeCtrlX::GetStateImage(Root(1)), CTreeCtrlX::STATE_PARTIAL);
}

TEST_F(Do160Dialog, DcAfterCategoryEUsesCategoryA)
{
    auto* category = Find<QComboBox>("category");
    // Index 2 is category E in the AC list, as the next check shows.
    category->setCurrentIndex(2);
    m_dialog->OnCategoryChanged(2);
    EXPECT_EQ(m_dialog->Sequencer().GetCategory(), CategoryE);
    Find<QComboBox>("powerType")->setCurrentIndex(1);
    m_dialog->OnPowerTypeChanged(1);
    // Switching to DC gives three entries with Z at index 2, and the E chosen before falls back to
    // A.
    ASSERT_EQ(category->count(), 3);
    EXPECT_EQ(category->itemText(2), "Z");
    EXPECT_EQ(category->currentText(), "A");
    EXPECT_EQ(m_dialog->Sequencer().GetCategory(), CategoryA);
    EXPECT_EQ(FieldText("estimatedTime"), "1:40:36");
    ASSERT_EQ(m_dialog->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Root(0)->text(0), "Normal Operating Conditions (DC)");
    EXPECT_EQ(Root(0)->childCount(), 6);
    // The same index 2 now means Z.
    category->setCurrentIndex(2);
    m_dialog->OnCategoryChanged(2);
    EXPECT_EQ(m_dialog->Sequencer().GetCategory(), CategoryZ);
}

TEST_F(Do160Dialog, RunWithNothingSelectedEndsAtTheFirstTick)
{
    ClickBox(Root(0));
    ClickBox(Root(0));
    ClickBox(Root(1));
    ClickBox(Root(1));
    EXPECT_EQ(FieldText("estimatedTime"), "0:00:00");
    // With nothing selected the run still starts and locks the tree. The first tick finds no test,
    // stops the timer and reports that there was no testing.
    m_dialog->OnStartTest();
    EXPECT_TRUE(m_dialog->IsRunning());
    EXPECT_FALSE(m_dialog->Tree()->isEnabled());
    m_dialog->OnTimer();
    EXPECT_FALSE(m_dialog->IsRunning());
    EXPECT_FALSE(m_dialog->TickTimer().isActive());
    EXPECT_EQ(FieldText("status"), "Testing result: no testing");
    EXPECT_EQ(Find<QSlider>("progress")->value(), 0);
    EXPECT_TRUE(Find<QPushButton>("startTest")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("pause")->isEnabled());
}

TEST_F(Do160Dialog, RunPauseAndProgress)
{
    // Item 7 runs alone, with an estimate of 25 s.
    SelectOnly({7});
    m_dialog->OnStartTest();
    EXPECT_EQ(FieldText("estimatedTime"), "0:00:25");
    EXPECT_TRUE(m_dialog->TickTimer().isActive());
    EXPECT_FALSE(Find<QPushButton>("startTest")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("options")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("pause")->isEnabled());
    for (int tick = 0; tick < 5; ++tick)
        m_dialog->OnTimer();
    EXPECT_EQ(m_dialog->windowTitle(), "DO-160 Testing : T1: 10.0 msec, T2: 20.0 msec, T3:  5.0 msec, VMIN:50");
    EXPECT_EQ(FieldText("status"), "Momentary Power Interruption");
    EXPECT_EQ(FieldText("elapsedTime"), "0:00:05");
    EXPECT_EQ(Find<QSlider>("progress")->value(), 16); // 4 of 25 seconds: the estimate counts down after
    // Paused: ticks do nothing.
    QTest::mouseClick(Find<QPushButton>("pause"), Qt::LeftButton);
    EXPECT_EQ(Find<QPushButton>("pause")->text(), "Continue");
    // While paused, a tick changes nothing: the elapsed time stays at 5 s.
    m_dialog->OnTimer();
    EXPECT_EQ(FieldText("elapsedTime"), "0:00:05");
    QTest::mouseClick(Find<QPushButton>("pause"), Qt::LeftButton);
    EXPECT_EQ(Find<QPushButton>("pause")->text(), "Pause");
    // Twenty-one more ticks, 26 counted in all, carry the run past its 25 s to the end, with
    // progress at 100 and one pass.
    for (int tick = 5; tick < 26; ++tick)
        m_dialog->OnTimer();
    EXPECT_FALSE(m_dialog->IsRunning());
    EXPECT_EQ(Find<QSlider>("progress")->value(), 100);
    EXPECT_EQ(FieldText("status"), "Result: 1 item PASS");
    EXPECT_EQ(m_dialog->windowTitle(), "RCTA / DO-160 AC Testing");
    EXPECT_TRUE(m_dialog->Tree()->isEnabled());
}

TEST_F(Do160Dialog, EscapeDuringARunStopsItAndRestoresTheOutput)
{
    SelectOnly({10});
    m_dialog->OnStartTest();
    m_dialog->OnTimer();
    m_dialog->OnTimer();
    // The record is cleared after two ticks, so Sent() holds only what Escape causes.
    ClearRecords();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->TickTimer().isActive());
    // Every program stopped and the output off without offset first, then
    // the coupling, the levels and the output as they were.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ABORT", "VOLT:MODE FIX", "VOLT:SLEW:MODE FIX", "FREQ:MODE FIX",
                                                "FREQ:SLEW:MODE FIX", "VOLT:OFFS:MODE FIX", "VOLT:OFFS:SLEW:MODE FIX",
                                                "FUNC:MODE FIX", "OUTP:STAT 0", "volt:offset     0.000",
                                                "Outp:Coup ac", "Func SINUSOID", "volt   120.000", "freq    60.000",
                                                "volt:Slew   9.9e+37", "Freq:Slew   9.9e+37",
                                                "Volt:Offset:Slew   9.9e+37", "OUTP:STAT 1"}));
    // The test in progress reads "STOPPED", the one not reached "NOT RUN".
    EXPECT_EQ(m_dialog->Sequencer().ItemResultText(10), "STOPPED");
}

TEST_F(Do160Dialog, DcRunOnASourceWithoutDcOffsetAsksFirst)
{
    // The fixture's dialog, view and document are torn down and the session reconnected with
    // k5207, then a fresh dialog is built for it.
    m_dialog.reset();
    m_view.reset(); // the view leaves its document first
    m_doc.reset();
    Connect(k5207); // no DC offset
    m_dialog = std::make_unique<CDo160Dlg>(m_doc->Instrument(), m_view.get());
    // Power type index 1 is DC, as the category test shows, so Start checks the source for DC
    // offset.
    m_dialog->OnPowerTypeChanged(1);
    ClearRecords();
    // The queued No answers the prompt that Start shows, and the run must not start.
    m_prompt.QueueAnswer(PromptAnswer::No);
    m_dialog->OnStartTest();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"This test requires an AC Source that has DC offset capability.  "
                                                     "The connected source does not have DC output.\nDo you want to "
                                                     "continue?"});
    EXPECT_FALSE(m_dialog->IsRunning());
    // Yes runs the DC tests with the output switched only.
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    m_dialog->OnStartTest();
    EXPECT_TRUE(m_dialog->IsRunning());
    ClearRecords();
    m_dialog->OnTimer();
    // On the first tick the source gets only the voltage and the output switch, with no offset
    // command.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"volt     0.000", "OUTP:STAT 1"}));
}

TEST_F(Do160Dialog, OptionsCheckTheirFieldsInOrder)
{
    // Each case opens a fresh options dialog and changes a single field, so one bad value is
    // checked at a time.
    struct Case {
        const char* field;
        const char* text;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        {"acPercent", "0.05", "Please enter a number between      0.1 and    100.0 for AC power Percent"},
        {"dcPercent", "100.5", "Please enter a number between      0.1 and    100.0 for DC power Percent"},
        {"acMinPower", "-1", "Please enter a number between      0.0 and   3938.9 for AC Minium Power"}, // 300 V x 13.13 A
        {"dcMinPower", "4250", "Please enter a number between      0.0 and   4249.9 for DC Minium Power"},
        {"acMinPower", "abc", "Please enter a number between      0.0 and   3938.9 for AC Minium Power"},
        {"dcPercent", "12abc", "Please enter a number between      0.1 and    100.0 for DC power Percent"},
        {"dcMinPower", "4249.9", nullptr},
        {"acPercent", "12.34", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        CDo160OptionsDlg options(m_doc->Instrument());
        options.show();
        options.findChild<QLineEdit*>(QLatin1String(c.field))->setText(QString::fromLatin1(c.text));
        ClearRecords();
        options.accept();
        // A refused value shows its message, leaves the result Rejected and keeps the dialog open.
        if (c.message) {
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(options.result(), QDialog::Rejected);
            EXPECT_TRUE(options.isVisible());
        } else {
            EXPECT_TRUE(ShownTexts().empty());
            EXPECT_EQ(options.result(), QDialog::Accepted);
        }
    }
    // Manual criteria disable the fields and skip their checks.
    CDo160OptionsDlg options(m_doc->Instrument());
    options.show();
    // Zero would fail the AC percent check, but the manual choice disables the field and its check
    // is skipped.
    options.findChild<QLineEdit*>(QStringLiteral("acPercent"))->setText(QStringLiteral("0"));
    QTest::mouseClick(options.findChild<QRadioButton*>(QStringLiteral("manual")), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(options.findChild<QLineEdit*>(QStringLiteral("acPercent"))->isEnabled());
    ClearRecords();
    options.accept();
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_FALSE(options.m_automatic);
    // The untouched minimum-power field reads 10.0 after accept.
    EXPECT_EQ(options.findChild<QLineEdit*>(QStringLiteral("acMinPower"))->text(), "10.0");
}

TEST_F(Do160Dialog, TheViewPrintsTheReportWhileTheDialogExists)
{
    ScopedWorkingDirectory folder;
    // Prints the view into a PDF in a temporary working folder; pdftotext turns it back into text
    // so the report's lines can be searched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("view.pdf"));
    m_view->PrintDisplay(printer);
    const std::string text = RunShellCommand("pdftotext view.pdf -").output;
    EXPECT_NE(text.find("RTCA/DO-160D testing report"), std::string::npos) << text;
    EXPECT_NE(text.find("Model number: Quorvan 5203B AC Power Source/Analyser"), std::string::npos);
    EXPECT_NE(text.find("Abnormal Surge Voltage"), std::string::npos);
}

} // namespace

namespace {

// Saves the dialog in the middle of a run and the options dialog as PNG
// files into the folder ACSRC_SCREENSHOT_DIR names (doc/screenshots/README.md).
TEST_F(Do160Dialog, Screenshots)
{
    // Without ACSRC_SCREENSHOT_DIR the test is skipped and writes nothing.
    const char* folder = std::getenv("ACSRC_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "ACSRC_SCREENSHOT_DIR not set";
    // Tests 5 and 7 of the first group and 13 of the second, chosen with the mouse.
    for (int root = 0; root < 2; ++root) {
        // Two clicks check and then uncheck a whole root, as the tree test shows, which clears
        // every test before three are picked.
        ClickBox(Root(root));
        ClickBox(Root(root));
    }
    ClickBox(Root(0)->child(4));
    ClickBox(Root(0)->child(6));
    ClickBox(Root(1)->child(3));
    m_dialog->OnStartTest();
    // The ticks move the run partway through the chosen tests before the picture is taken.
    for (int tick = 0; tick < 130; ++tick)
        m_dialog->OnTimer();
    m_dialog->resize(m_dialog->sizeHint());
    // The short wait lets the resized dialog be laid out and painted before grab.
    QTest::qWait(50);
    m_dialog->grab().save(QString::fromLatin1(folder) + QStringLiteral("/do160-dialog.png"));
    CDo160OptionsDlg options(m_doc->Instrument(), m_dialog.get());
    options.show();
    QTest::qWait(50);
    options.grab().save(QString::fromLatin1(folder) + QStringLiteral("/do160-options.png"));
}

} // namespace

#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include "app/AcSrcApp.h"
#include "app/MainFrame.h"

namespace {

TEST(Do160Command, TestsMenuOpensTheDialogAsThePrintTarget)
{
    // Builds the whole application in a temporary folder with XDG_CONFIG_HOME pointed at it, so no
    // stored settings are read.
    GuiTestApplication();
    ScopedWorkingDirectory folder; // no default.set: simulated operation
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    CAcSrcApp app;
    app.InitInstance({});
    QAction* command = nullptr;
    // Finds the DO-160 item inside the Tests menu by its text, mnemonic ampersands included.
    for (QAction* top : app.MainFrame().menuBar()->actions())
        if (top->text() == "&Tests" && top->menu())
            for (QAction* action : top->menu()->actions())
                if (action->text() == "RTCA / &DO-160...")
                    command = action;
    ASSERT_NE(command, nullptr);
    CDo160Dlg* shown = nullptr;
    CDo160PrintTarget* target = nullptr;
    QStringList otherWindows;
    // Waits for the modal dialog, notes and closes any other modal window.
    QTimer poll;
    // 250 polls of 20 ms give the dialog about five seconds to appear before polling stops.
    int attempts = 0;
    // trigger() returns only after the modal dialog closes, so the checks run from this timer
    // while the dialog is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<CDo160Dlg*>(modal)) {
            shown = dialog;
            // The print target is read while the dialog is still open. It must be the dialog
            // itself, and it must be cleared once the dialog is rejected.
            target = app.View().Do160PrintTarget();
            poll.stop();
            dialog->reject();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            // Any other modal window is noted and closed, so the test fails with its title instead
            // of hanging.
            otherWindows << other->windowTitle();
            other->reject();
        } else if (++attempts > 250) {
            poll.stop();
        }
    });
    poll.start(20);
    command->trigger();
    ASSERT_NE(shown, nullptr) << otherWindows.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(otherWindows.isEmpty()) << otherWindows.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(target, static_cast<CDo160PrintTarget*>(shown));
    EXPECT_EQ(app.View().Do160PrintTarget(), nullptr);
    // Clears the document's modified flag before the application object is destroyed.
    app.Document().SetModified(false);
}

} // namespace
