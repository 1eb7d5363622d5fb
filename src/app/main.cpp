#include <QApplication>
#include <QTimer>
#include <clocale>

#include "app/MainFrame.h"

namespace {

// With ACSRC_SCREENSHOT=FILE the program saves a picture of the main window
// once it has painted, then quits: used to look at the window on a machine
// without a display.
void ScheduleScreenshot(CMainFrame& frame)
{
    const QString path = qEnvironmentVariable("ACSRC_SCREENSHOT");
    if (path.isEmpty())
        return;
    QTimer::singleShot(500, &frame, [&frame, path] {
        const bool saved = frame.grab().save(path);
        QApplication::exit(saved ? 0 : 1);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt sets the C locale from the environment; commands and files need a
    // decimal point, so numbers are formatted under "C" whatever the user's
    // language is.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("acsrc"));
    QApplication::setOrganizationName(QStringLiteral("acsrc"));

    CMainFrame frame;
    frame.show();
    ScheduleScreenshot(frame);
    return app.exec();
}
