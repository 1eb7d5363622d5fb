#include "ui/platform/QtTransferRunner.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

#include "ui/platform/PleaseWaitDlg.h"

namespace {

std::atomic<bool> s_running{false};

// Lets through what paints and lays out windows and what the wait itself
// needs; drops input, holds back timers.
class WaitFilter : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
            // The "Please Wait" window counts down; every other timer
            // stays registered and fires after the transfer.
            return !qobject_cast<CPleaseWaitDlg*>(target);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Quit:
            return true;
        case QEvent::Close:
            // The "Please Wait" window closes itself when its estimate ran out.
            return !qobject_cast<CPleaseWaitDlg*>(target);
        default:
            return false;
        }
    }
};

} // namespace

bool QtTransferRunner::IsRunning() { return s_running; }

void QtTransferRunner::Run(const std::function<void()>& transfer)
{
    if (s_running || !qApp || QThread::currentThread() != qApp->thread()) {
        transfer();
        return;
    }
    s_running = true;
    WaitFilter filter;
    qApp->installEventFilter(&filter);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            transfer();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    qApp->removeEventFilter(&filter);
    s_running = false;
    if (failure)
        std::rethrow_exception(failure);
}
