// The instrument command viewer: the 5000-line list, the show flags, Copy,
// Clear, the remembered placement and the resize rule, and its opening
// through the instrument's ShowCommandLog.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "GuiTestApplication.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "ui/mainview/CommandViewerDlg.h"

namespace {

// Texts in row order, including the "-> " or "<- " prefix that AddLine adds.
QStringList Lines(const CCommandViewerDlg& viewer)
{
    QStringList lines;
    for (int row = 0; row < viewer.List()->count(); ++row)
        lines << viewer.List()->item(row)->text();
    return lines;
}

class CommandViewer : public testing::Test {
protected:
    // Ensures the GUI application exists before any widget is built.
    CommandViewer() { GuiTestApplication(); }

    // The stored-placement callback copies into m_stored, so the tests can see what closing saved.
    std::unique_ptr<CCommandViewerDlg> Open(const CCommandViewerDlg::Placement& placement = {})
    {
        auto viewer = std::make_unique<CCommandViewerDlg>(
            placement, [this](const CCommandViewerDlg::Placement& stored) { m_stored = stored; }, nullptr);
        // With delete-on-close off, closing does not delete the dialog, so the unique_ptr stays
        // its only owner.
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        return viewer;
    }

    ScopedScriptedPrompt m_prompt;
    // Starts all zero, so a nonzero right coordinate after a close shows that a store happened.
    CCommandViewerDlg::Placement m_stored{};
};

// At 5000 lines, the next line first removes the 100 oldest, leaving 4900 + 1 = 4901. Commands
// (true) get "-> " and responses "<- ".
TEST_F(CommandViewer, TheLineAfterTheLimitFirstRemovesTheHundredOldest)
{
    auto viewer = Open();
    for (int i = 1; i <= 5000; ++i)
        viewer->AddLine("line " + std::to_string(i), true);
    ASSERT_EQ(viewer->List()->count(), 5000);
    EXPECT_EQ(viewer->List()->item(0)->text(), "-> line 1");
    viewer->AddLine("line 5001", false);
    EXPECT_EQ(viewer->List()->count(), 4901);
    EXPECT_EQ(viewer->List()->item(0)->text(), "-> line 101");
    EXPECT_EQ(viewer->List()->item(4900)->text(), "<- line 5001");
}

TEST_F(CommandViewer, ShowFlagsFilterCommandsAndResponses)
{
    auto viewer = Open();
    EXPECT_EQ(viewer->windowTitle(), "Instrument Command Viewer");
    EXPECT_TRUE(viewer->ShowCommandsAction()->isChecked());
    EXPECT_TRUE(viewer->ShowResponseAction()->isChecked());
    EXPECT_EQ(viewer->ShowCommandsAction()->statusTip(), "Shows the command sent to the instrument");
    EXPECT_EQ(viewer->ShowResponseAction()->statusTip(), "Displays the response from the Instrument");

    // Turning a flag off drops matching lines when they are added; lines already in the list stay.
    viewer->ShowResponseAction()->trigger();
    EXPECT_FALSE(viewer->ShowsResponses());
    EXPECT_FALSE(viewer->ShowResponseAction()->isChecked());
    viewer->AddLine("Volt?", true);
    viewer->AddLine("120", false);
    EXPECT_EQ(Lines(*viewer), (QStringList{"-> Volt?"}));

    // Now commands are off and responses on: Freq? is dropped, 60 is kept, and the earlier "->
    // Volt?" remains.
    viewer->ShowCommandsAction()->trigger();
    viewer->ShowResponseAction()->trigger();
    viewer->AddLine("Freq?", true);
    viewer->AddLine("60", false);
    EXPECT_EQ(Lines(*viewer), (QStringList{"-> Volt?", "<- 60"}));
}

// Selected rows are copied in row order, each ending with CR LF, including the last; the
// unselected row 1 is left out.
TEST_F(CommandViewer, CopyEndsEachSelectedLineWithCarriageReturnLineFeed)
{
    auto viewer = Open();
    for (const char* line : {"*IDN?", "Volt?", "Freq?", "OUTP ON"})
        viewer->AddLine(line, true);
    viewer->List()->item(0)->setSelected(true);
    viewer->List()->item(2)->setSelected(true);
    viewer->List()->item(3)->setSelected(true);
    viewer->OnCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "-> *IDN?\r\n-> Freq?\r\n-> OUTP ON\r\n");
    EXPECT_TRUE(m_prompt.Messages().empty());

    viewer->OnClear();
    EXPECT_EQ(viewer->List()->count(), 0);
}

// A coordinate at or beyond the right or bottom edge, such as x 1280 on a 1280-wide desktop, moves
// to the desktop's left or top. A negative coordinate is raised to 0, and an inside one is kept.
TEST_F(CommandViewer, RememberedPlacementIsKeptOnTheDesktop)
{
    const QRect desktop(0, 0, 1280, 1024);
    struct Case {
        QPoint remembered;
        QPoint opened;
    };
    const Case cases[] = {
        {{100, 200}, {100, 200}},
        {{1280, 200}, {0, 200}},   // at the right edge
        {{5000, 200}, {0, 200}},   // beyond it
        {{-40, -10}, {0, 0}},      // left of and above the desktop
        {{300, 1024}, {300, 0}},   // at the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommandViewerDlg::KeepOnDesktop(c.remembered, desktop), c.opened) << c.remembered.x();

    // A window remembered off the right edge of this screen reopens at the
    // desktop's left, with its remembered size.
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    const int left = screen.x() + screen.width() + 50;
    // A placement is left, top, right, bottom, so {left, 120, left + 400, 420} opens at 400×300,
    // moved to the screen's left because it starts past the right edge.
    auto viewer = Open({left, 120, left + 400, 420});
    EXPECT_EQ(viewer->geometry(), QRect(screen.x(), 120, 400, 300));

    // Closing stores where it is.
    viewer->show();
    viewer->move(screen.x() + 30, 40);
    const QRect now = viewer->geometry();
    viewer->CloseButton()->click();
    // The stored right and bottom are x + width and y + height, one past QRect::right() and
    // bottom().
    EXPECT_EQ(m_stored, (CCommandViewerDlg::Placement{now.x(), now.y(), now.x() + now.width(), now.y() + now.height()}));
    EXPECT_TRUE(viewer->IsClosing());
}

TEST_F(CommandViewer, EscapeClosesAndStoresThePlacement)
{
    auto viewer = Open();
    viewer->show();
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_TRUE(viewer->IsClosing());
    // Index 2 is the stored right coordinate; nonzero shows that Escape went through the same
    // store as the Close button.
    EXPECT_NE(m_stored[2], 0);
}

TEST_F(CommandViewer, ResizingKeepsTheButtonAndFillsWithTheList)
{
    auto viewer = Open();
    viewer->show();
    viewer->resize(600, 400);
    // Waits until the layout has placed the button 10 pixels above the bottom before reading any
    // geometry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->CloseButton()->geometry().bottom() + 1 == 400 - 10; }));
    const QRect button = viewer->CloseButton()->geometry();
    const QRect list = viewer->List()->geometry();
    const int menu = viewer->findChild<QMenuBar*>()->height();
    EXPECT_EQ(button.size(), viewer->CloseButton()->sizeHint());
    // The button keeps its size hint and is centred; the list keeps 10-pixel margins, sits 10
    // below the menu bar and ends 10 above the button.
    EXPECT_EQ(button.x(), (600 - button.width()) / 2);
    EXPECT_EQ(button.bottom() + 1, 400 - 10);
    EXPECT_EQ(list.left(), 10);
    EXPECT_EQ(list.right() + 1, 600 - 10);
    EXPECT_EQ(list.top(), menu + 10);
    EXPECT_EQ(list.bottom() + 1, button.top() - 10);
}

// The controller keeps at most one viewer. ShowCommandLog(true) shows it or reuses the existing
// one. After OnClose the placement is stored and logging reaches no viewer. The next true creates
// a new, empty viewer, and false clears it to null.
TEST_F(CommandViewer, InstrumentShowCommandLogOpensTheOneViewer)
{
    CCommandViewerDlg::Placement document{};
    CCommandViewerController controller(
        nullptr, [&] { return document; }, [&](const CCommandViewerDlg::Placement& stored) { document = stored; });
    CACPowerSourceSimulator source;
    ASSERT_EQ(source.Open(), 0);
    source.ShowCommandLog(true);
    CCommandViewerDlg* viewer = controller.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    source.SetVoltage(115);
    // SetVoltage logs its command with the value in the same eight-character, three-decimal field
    // as the panel.
    EXPECT_EQ(Lines(*viewer), (QStringList{"-> volt   115.000"}));
    source.ShowCommandLog(true);
    EXPECT_EQ(controller.Viewer(), viewer); // still the one

    viewer->OnClose();
    EXPECT_NE(document[2], 0);
    source.SetVoltage(100); // nobody listens any more
    source.ShowCommandLog(true);
    ASSERT_NE(controller.Viewer(), nullptr);
    EXPECT_NE(controller.Viewer(), viewer);
    EXPECT_EQ(controller.Viewer()->List()->count(), 0);
    source.ShowCommandLog(false);
    EXPECT_EQ(controller.Viewer(), nullptr);
}

} // namespace
