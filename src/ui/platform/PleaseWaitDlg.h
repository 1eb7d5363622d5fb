#pragma once
// The "Please Wait" window: a small modeless window with a progress bar that
// long transfers open with an estimate in seconds. It counts the estimate
// down once per second and closes itself at 0; only one exists at a time.
//
// A short transfer runs on the user-interface thread, so the window repaints
// itself when its bar moves instead of waiting for the event loop; a long one
// runs on a worker thread (QtTransferRunner), whose progress comes over
// queued calls.

#include <QDialog>
#include <QPointer>
#include <atomic>

#include "platform/Progress.h"

class QLabel;
class QProgressBar;

class CPleaseWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPleaseWaitDlg(int seconds, QWidget* parent = nullptr);
    void SetPercent(int percent);
    int SecondsLeft() const { return m_secondsLeft; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QProgressBar* m_bar;
    int m_secondsLeft;
    int m_timer = 0;
};

// The ProgressWindow the core uses, showing one CPleaseWaitDlg at a time.
class QtProgressWindow : public ProgressWindow {
public:
    explicit QtProgressWindow(QWidget* parent = nullptr) : m_parent(parent) {}
    ~QtProgressWindow() override;
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Open(int estimatedSeconds) override;
    void SetPercent(int percent) override;
    void Close() override;
    bool IsOpen() const override { return m_window && m_window->isVisible(); }
    CPleaseWaitDlg* Window() const { return m_window; }

private:
    QWidget* m_parent;
    QPointer<CPleaseWaitDlg> m_window;
    std::atomic<int> m_postedPercent{-1};
};
