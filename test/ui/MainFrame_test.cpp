// The main window's commands of the measurement display and the command
// viewer, on the whole program in simulated operation.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/CommandViewerDlg.h"

namespace {

// Looks only one level down: first the top-level menu whose text matches exactly, mnemonic
// ampersand included, then its direct actions. The first action with the exact text wins; nullptr
// means no such menu or action.
QAction* FindAction(QMenuBar* bar, const QString& menu, const QString& text)
{
    for (QAction* top : bar->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction* action : top->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

TEST(MainFrame, MenusReachTheDisplayAndTheCommandViewer)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder; // no default.set: simulated operation
    // Pointing XDG_CONFIG_HOME at the scratch folder keeps configuration lookups that follow it
    // inside that folder for this test.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    CAcSrcApp app;
    app.InitInstance({});
    QMenuBar* bar = app.MainFrame().menuBar();

    QAction* commands = FindAction(bar, "&View", "Instrument &Commands...");
    ASSERT_NE(commands, nullptr);
    commands->trigger();
    auto* viewer = app.MainFrame().findChild<CCommandViewerDlg*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());

    // "Start Measurement" measures; the viewer shows the traffic.
    QAction* start = FindAction(bar, "&Measure", "Start Measurement");
    ASSERT_NE(start, nullptr);
    start->trigger();
    EXPECT_FALSE(viewer->List()->findItems("-> TRIG:IMM", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(app.MainFrame().statusBar()->currentMessage(), "Ready");

    QAction* zoomIn = FindAction(bar, "&View", "Zoom In");
    ASSERT_NE(zoomIn, nullptr);
    zoomIn->trigger();
    EXPECT_TRUE(app.View().IsZoomClickPending());
    // Escape sent to the view cancels the zoom click that Zoom In left pending.
    QTest::keyClick(&app.View(), Qt::Key_Escape);
    EXPECT_FALSE(app.View().IsZoomClickPending());
    EXPECT_NE(FindAction(bar, "&View", "Zoom Out"), nullptr);
    for (const char* print : {"&Print...", "Print Pre&view", "P&rint Setup..."})
        EXPECT_NE(FindAction(bar, "&File", print), nullptr) << print;

    // Closing the viewer leaves its place in the document.
    viewer->CloseButton()->click();
    // A nonzero placement entry 2 shows the viewer's position was written back to the document
    // settings when it closed.
    EXPECT_NE(app.Document().Settings().commandLogPlacement[2], 0);
    // The modified flag is cleared before app goes out of scope at the end of the test.
    app.Document().SetModified(false);
}

} // namespace
