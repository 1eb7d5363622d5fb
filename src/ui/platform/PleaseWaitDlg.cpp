/*
 * Implements the countdown window and the ProgressWindow that owns it. Open replaces any previous
 * window with a new one that deletes itself on close. SetPercent hands bar updates from other
 * threads to the application thread. Close only asks the window to close; the QPointer becomes
 * null once Qt deletes it.
 */
#include "ui/platform/PleaseWaitDlg.h"

#include <QLabel>
#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>
#include <QTimerEvent>
#include <QVBoxLayout>

CPleaseWaitDlg::CPleaseWaitDlg(int seconds, QWidget* parent) : QDialog(parent), m_secondsLeft(seconds)
{
    setWindowTitle(tr("Please Wait"));
    setModal(false);
    // Deleting on close means both the countdown and Close end the window's life, which clears
    // QtProgressWindow's QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This operation may take several minutes to complete"), this));
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    // One tick per second; e.g. seconds = 3 closes the window on the third tick, and seconds ≤ 0
    // closes it on the first.
    m_timer = startTimer(1000);
}

void CPleaseWaitDlg::SetPercent(int percent)
{
    m_bar->setValue(qBound(0, percent, 100));
    // Painting at once keeps the bar moving while a transfer on the user-interface thread holds up
    // the event loop.
    repaint();
}

void CPleaseWaitDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QDialog::timerEvent(event);
    if (--m_secondsLeft <= 0) {
        killTimer(m_timer);
        close();
    }
}

QtProgressWindow::~QtProgressWindow() { Close(); }

void QtProgressWindow::Open(int estimatedSeconds)
{
    Close();
    // Resetting to -1 ensures that the first value posted from a worker is always queued.
    m_postedPercent = -1;
    m_window = new CPleaseWaitDlg(estimatedSeconds, m_parent);
    m_window->show();
    m_window->repaint();
}

void QtProgressWindow::SetPercent(int percent)
{
    // A transfer on a worker thread moves the bar through the window's own
    // thread, once for each new value.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // exchange skips posting when the value equals the last one posted, so a worker that
        // repeats 40% queues only one call.
        if (m_postedPercent.exchange(percent) != percent)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this, percent] { SetPercent(percent); },
                                      Qt::QueuedConnection);
        return;
    }
    if (m_window)
        m_window->SetPercent(percent);
}

void QtProgressWindow::Close()
{
    if (m_window)
        m_window->close();
}
