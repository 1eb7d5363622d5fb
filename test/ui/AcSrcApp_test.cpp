// Start-up of the application object.
#include <gtest/gtest.h>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(AcSrcApp, StartsSimulatedWithoutDefaultSettings)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ::setenv("XDG_CONFIG_HOME", std::filesystem::current_path().c_str(), 1);
    {
        CAcSrcApp app;
        app.InitInstance({});
        EXPECT_TRUE(app.Document().IsSimulated());
        EXPECT_TRUE(app.Document().Instrument().Session().IsOpen());
        EXPECT_EQ(app.Document().GetPathName(), "");
        EXPECT_EQ(app.Document().Settings().updateRate, 5);
        EXPECT_EQ(app.MainFrame().ConnectionPaneText().toStdString(), "Simulation");
        EXPECT_EQ(app.MainFrame().ModelPaneText().toStdString(), "5203B");
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(AcSrcApp, OpensDefaultSettingsFromTheWorkingDirectory)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ::setenv("XDG_CONFIG_HOME", std::filesystem::current_path().c_str(), 1);
    {
        CKestrixDoc saved([](bool) { return std::make_unique<CACPowerSource>(); });
        saved.Settings().simulated = 1;
        saved.Settings().updateRate = 12;
        ASSERT_TRUE(saved.SaveFile("default.set"));
    }
    {
        CAcSrcApp app;
        app.InitInstance({});
        EXPECT_EQ(app.Document().Settings().updateRate, 12);
        EXPECT_TRUE(app.Document().IsSimulated());
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

QAction* RecentFileAction(CMainFrame& frame, const QString& label)
{
    for (QAction* top : frame.menuBar()->actions()) {
        if (top->text() != "&File")
            continue;
        for (QAction* entry : top->menu()->actions())
            if (entry->menu() && entry->text() == "Recent &Files")
                for (QAction* file : entry->menu()->actions())
                    if (file->text() == label)
                        return file;
    }
    return nullptr;
}

// Like File > Open, a file of the recent list asks first whether to save the
// modified document; Cancel keeps it, No opens the file.
TEST(AcSrcApp, RecentFileAsksToSaveAModifiedDocument)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    {
        CKestrixDoc saved([](bool) { return std::make_unique<CACPowerSource>(); });
        saved.Settings().updateRate = 12;
        ASSERT_TRUE(saved.SaveFile("recent.set"));
    }
    CAcSrcApp app;
    app.InitInstance({});
    ASSERT_TRUE(app.OpenFile("recent.set"));
    app.OnFileNew();
    ASSERT_EQ(app.Document().GetPathName(), "");

    struct Case {
        QMessageBox::StandardButton answer;
        std::string pathAfter;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, ""}, Case{QMessageBox::No, "recent.set"}}) {
        app.Document().SetModified(true);
        QAction* recent = RecentFileAction(app.MainFrame(), "&1 recent.set");
        ASSERT_NE(recent, nullptr);
        QString asked;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(c.answer)->click();
            }
        });
        recent->trigger();
        EXPECT_EQ(asked.toStdString(), "Save changes to Untitled?");
        EXPECT_EQ(std::filesystem::path(app.Document().GetPathName()).filename().string(), c.pathAfter);
    }
    EXPECT_EQ(app.Document().Settings().updateRate, 12);
    app.Document().SetModified(false);
}

} // namespace
