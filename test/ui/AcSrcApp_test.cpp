// Start-up of the application object.
#include <gtest/gtest.h>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"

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

} // namespace
