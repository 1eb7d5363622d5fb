// A long transfer on a worker thread while the user-interface thread waits:
// windows paint and the "Please Wait" bar moves meanwhile, but input is
// dropped, timers wait for the end and automation calls are refused, so
// nothing reaches the session; a failure of the transfer comes out on the
// caller's thread.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "GuiTestApplication.h"
#include "app/AutomationCallGate.h"
#include "ui/platform/PleaseWaitDlg.h"
#include "ui/platform/QtTransferRunner.h"

namespace {

class PaintCounter : public QWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(QtTransferRunner, PaintsButTakesNoInputAndHoldsTimersBack)
{
    GuiTestApplication();
    QtProgressWindow progress;
    ScopedService<ProgressWindow> progressScope(progress);
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    QPushButton button("Measure");
    std::atomic<int> clicks{0};
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    progress.Open(10);
    QtTransferRunner runner;
    CAutomationCallGate gate;
    std::atomic<bool> onWorker{false};
    std::atomic<bool> busy{false};
    const int paintsBefore = window.paints;
    std::atomic<bool> timerFired{false};
    QTimer::singleShot(20, &window, [&] { timerFired = true; });
    runner.Run([&] {
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        busy = gate.IsBusy();
        progress.SetPercent(50);
        // What the user-interface thread does meanwhile: a repaint and a click.
        QMetaObject::invokeMethod(&window, [&] {
            window.update();
            QTest::mouseClick(&button, Qt::LeftButton);
        }, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GT(window.paints, paintsBefore);
        EXPECT_FALSE(timerFired);
    });
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(gate.IsBusy());
    EXPECT_EQ(clicks, 0);
    ASSERT_TRUE(progress.Window());
    EXPECT_EQ(progress.Window()->findChild<QProgressBar*>()->value(), 50);
    progress.Close();
    // The held timer fires once the transfer is over; the button works again.
    QTRY_VERIFY_WITH_TIMEOUT(timerFired, 2000);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    EXPECT_THROW(runner.Run([] { throw std::runtime_error("the port went away"); }), std::runtime_error);
    EXPECT_FALSE(QtTransferRunner::IsRunning());
}

} // namespace
