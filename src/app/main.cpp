#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <clocale>

#include "app/AcSrcApp.h"
#include "app/ProgramIdentity.h"
#include "app/AutomationStart.h"
#include "app/GuardedApplication.h"
#include "app/MainFrame.h"
#include "records/RecordStartupSync.h"
#include "ui/platform/FirstPaintReport.h"

namespace {

// With ACSRC_SCREENSHOT=FILE the program saves a picture of the main window
// once it has painted, then quits: used to look at the window on a machine
// without a display.
void ScheduleScreenshot(CMainFrame& frame)
{
    const QString path = qEnvironmentVariable("ACSRC_SCREENSHOT");
    if (path.isEmpty())
        return;
    QTimer::singleShot(1500, &frame, [&frame, path] {
        const bool saved = frame.grab().save(path);
        QApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    CGuardedApplication application(argc, argv);
    // Qt sets the C locale from the environment; commands and files need a
    // decimal point, so numbers are formatted under "C" whatever the user's
    // language is.
    std::setlocale(LC_NUMERIC, "C");
    ApplyProgramIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controls a programmable AC power source."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A settings file (*.set) to open."));
    const QCommandLineOption automation(
        QStringLiteral("automation"),
        QStringLiteral("Serve automation clients on the D-Bus session bus (Tarvone.Document), without a window."));
    parser.addOption(automation);
    parser.process(application);
    if (parser.isSet(automation))
        return RunAutomationServer();

    CAcSrcApp app;
    app.InitInstance(parser.positionalArguments().value(0));
    const CRecordStartupSync recordSync;
    ScheduleScreenshot(app.MainFrame());
    FirstPaintReport::InstallFor(app.MainFrame());
    return application.exec();
}
