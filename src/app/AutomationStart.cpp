#include "app/AutomationStart.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "app/AcSrcApp.h"
#include "app/AutomationServer.h"
#include "app/MainFrame.h"

namespace {

constexpr int kBusCheckMs = 1000;

int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the event loop,
// so the instrument is closed and the program's clean-up runs.
class CQuitOnSignals {
public:
    CQuitOnSignals()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[1], &byte, 1);
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }
    ~CQuitOnSignals()
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
        m_notifier.reset();
        for (int& fd : g_signalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    CQuitOnSignals(const CQuitOnSignals&) = delete;
    CQuitOnSignals& operator=(const CQuitOnSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Ends the program when the user has closed the main window (once shown,
// it is the server's face; a message box or the "Please Wait" window
// closing must not end it).
class CQuitWhenClosed : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            // The frame may refuse to close (the user cancelled saving).
            QTimer::singleShot(0, window, [window] {
                if (!window->isVisible())
                    QCoreApplication::quit();
            });
        }
        return false;
    }
};

void ReportHandOver()
{
    std::fprintf(stderr, "acsrc: an automation server (%s) is already running on the session bus; "
                         "its clients are served there.\n",
                 CAutomationServer::kServiceName);
}

} // namespace

int RunAutomationServer()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "acsrc: cannot reach the D-Bus session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(CAutomationServer::kServiceName))) {
        ReportHandOver();
        return 0;
    }

    QApplication::setQuitOnLastWindowClosed(false);
    CAcSrcApp app;
    app.InitAutomation();
    CAutomationServer server(app.Document(), app.View());
    switch (server.Register(bus)) {
    case CAutomationServer::Registration::Registered:
        break;
    case CAutomationServer::Registration::NameTaken:
        // Another server started at the same moment and won the name.
        ReportHandOver();
        return 0;
    case CAutomationServer::Registration::Failed:
        std::fprintf(stderr, "acsrc: cannot register the automation server on the session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }

    CQuitOnSignals quitOnSignals;
    CQuitWhenClosed quitWhenClosed;
    app.MainFrame().installEventFilter(&quitWhenClosed);
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QCoreApplication::quit();
    });
    busWatch.start(kBusCheckMs);
    const int code = QApplication::exec();
    app.MainFrame().removeEventFilter(&quitWhenClosed);
    return code;
}
