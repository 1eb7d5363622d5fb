// Start-up of the application object.
#include <gtest/gtest.h>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "app/ProgramIdentity.h"
#include "TestBuildPaths.h"
#include "tests/ModulationDlg.h"
#include "transient/TransientEditorDlg.h"
#include "waveform/WaveformEditorDlg.h"

#include <QApplication>
#include <QFile>
#include <functional>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Without default.set in the working directory, the program starts simulated with an open session,
// no file path and an update rate of 5, and the status panes show Simulation and the model.
TEST(AcSrcApp, StartsSimulatedWithoutDefaultSettings)
{
    GuiTestApplication();
    // The scratch folder becomes the working directory, and XDG_CONFIG_HOME points at it, so any
    // settings read through that variable come from the folder.
    ScopedWorkingDirectory folder;
    ::setenv("XDG_CONFIG_HOME", std::filesystem::current_path().c_str(), 1);
    {
        // The app lives in its own block so it is destroyed before the variable is unset.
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
        // The factory lambda ignores its bool and supplies a CACPowerSource to the document.
        CKestrixDoc saved([](bool) { return std::make_unique<CACPowerSource>(); });
        saved.Settings().simulated = 1;
        saved.Settings().updateRate = 12;
        // Saved in the working directory under the name InitInstance opens at start-up, so an
        // update rate of 12 shows the file was loaded.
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

// Walks the File menu to its Recent Files submenu and returns the entry with the given label, "&1
// " prefix included; returns null when any level is missing.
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
    // Opening the file puts it on the recent list, and File > New then leaves an untitled document
    // for the question to be about.
    ASSERT_TRUE(app.OpenFile("recent.set"));
    app.OnFileNew();
    ASSERT_EQ(app.Document().GetPathName(), "");

    struct Case {
        QMessageBox::StandardButton answer;
        std::string pathAfter;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, ""}, Case{QMessageBox::No, "recent.set"}}) {
        // The document is marked modified on each pass so the question is asked again.
        app.Document().SetModified(true);
        QAction* recent = RecentFileAction(app.MainFrame(), "&1 recent.set");
        ASSERT_NE(recent, nullptr);
        QString asked;
        // trigger does not return while the message box is open, so the answer is queued on a zero
        // timer that runs inside the box's modal loop and clicks this case's button.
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
    // The update rate of 12 comes from recent.set, opened after the No answer.
    EXPECT_EQ(app.Document().Settings().updateRate, 12);
    // The document is left unmodified before the app is destroyed.
    app.Document().SetModified(false);
}

// A transient list, waveform or modulation profile given to the program (the
// file manager opens them through the MIME types the desktop entry claims)
// opens in its editor, not as a configuration.
TEST(AcSrcApp, OpensListsWaveformsAndProfilesInTheirEditors)
{
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    // Sample files of each type, taken from the source tree.
    const QString corpus = QStringLiteral(ACSRC_SOURCE_DIR "/fuzz/corpus/");
    {
        CAcSrcApp app;
        app.InitInstance(corpus + "tls/three_steps.tls");
        // One pass of the event queue runs before the editor is checked.
        QCoreApplication::processEvents();
        ASSERT_NE(app.TransientEditor(), nullptr);
        EXPECT_TRUE(app.TransientEditor()->isVisible());
        EXPECT_EQ(app.Document().GetTransientPath(), (corpus + "tls/three_steps.tls").toStdString());
        // The configuration path stays empty: the list opened in the transient editor, not as the
        // document.
        EXPECT_EQ(app.Document().GetPathName(), "");
        // The editor is closed while the app still exists.
        app.TransientEditor()->OnClose();
    }
    struct Case {
        const char* file;
        std::function<bool(QWidget*)> opened;
    };
    // Each case tells whether the modal widget on screen is the expected editor, loaded from its
    // file.
    const Case cases[] = {
        {"wfm/sine.wfm",
         [&](QWidget* modal) {
             auto* editor = qobject_cast<CWaveformEditorDlg*>(modal);
             return editor && editor->FilePath() == corpus + "wfm/sine.wfm";
         }},
        {"mpf/three_steps.mpf",
         [](QWidget* modal) {
             auto* dialog = qobject_cast<CModulationDlg*>(modal);
             return dialog && dialog->Steps().size() == 3;
         }},
    };
    for (const Case& c : cases) {
        CAcSrcApp app;
        app.InitInstance(corpus + c.file);
        bool opened = false;
        // Runs inside the editor's own loop, once it is up.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            opened = c.opened(modal);
            // Rejecting the dialog ends its modal loop so the processEvents calls below can
            // return.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        // Both passes run before the check; the timer's result is only read afterwards.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened) << c.file;
        EXPECT_EQ(app.Document().GetPathName(), "") << c.file;
    }
}

// The desktop shows the window under the program's menu entry: the desktop
// file name is the entry's, its StartupWMClass the window class (the
// application name), and the window has the program's icon.
TEST(AcSrcApp, DesktopKnowsTheWindow)
{
    GuiTestApplication();
    // ApplyProgramIdentity comes before the checks of the desktop file name, icon, application
    // name and version.
    ApplyProgramIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.acsrc.acsrc");
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(48, 48).isNull());
    QFile entry(QStringLiteral(ACSRC_SOURCE_DIR "/packaging/org.acsrc.acsrc.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(entry.readAll());
    // The newlines on both sides make the StartupWMClass and Icon lines match whole lines only,
    // exactly the application name and the desktop file name.
    EXPECT_TRUE(text.contains("\nStartupWMClass=" + QCoreApplication::applicationName() + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=" + QGuiApplication::desktopFileName() + "\n"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), ACSRC_PROJECT_VERSION);
}

} // namespace
