#pragma once
// With ACSRC_EXIT_AFTER_FIRST_PAINT=1 a program prints one line on standard
// output once its main window has finished its first paint, and quits:
//   first-paint rss_kb=N
// (N the resident memory at that moment, in KiB). The start-up benchmark
// times a program up to that line; the bare Qt window it is compared with
// reports the same way.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <string>

class FirstPaintReport : public QObject {
public:
    // Installs the report on the application when the variable asks for it.
    static void InstallFor(QWidget& window)
    {
        if (qEnvironmentVariableIntValue("ACSRC_EXIT_AFTER_FIRST_PAINT") != 1)
            return;
        QApplication::instance()->installEventFilter(new FirstPaintReport(window));
    }

    // The resident memory of this process in KiB, 0 when unknown.
    static long ResidentKilobytes()
    {
        std::ifstream status("/proc/self/status");
        std::string name;
        while (status >> name) {
            if (name == "VmRSS:") {
                long kilobytes = 0;
                status >> kilobytes;
                return kilobytes;
            }
            status.ignore(1 << 16, '\n');
        }
        return 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window's widgets paint in one pass; the report comes once that
        // pass (and its flush to the screen) is over.
        if (!m_reported && event->type() == QEvent::Paint && m_window && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_reported = true;
            QTimer::singleShot(0, this, [] {
                std::printf("first-paint rss_kb=%ld\n", ResidentKilobytes());
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return false;
    }

private:
    explicit FirstPaintReport(QWidget& window) : QObject(QApplication::instance()), m_window(&window) {}
    QPointer<QWidget> m_window;
    bool m_reported = false;
};
