// The main window halfway through a 4096-sample voltage fetch over a 9600
// baud serial line (acsrc-emu paces its pseudo-terminal like the line), with
// the "Please Wait" window painted over it. Takes some 40 s, so it runs only
// when asked:
//   ACSRC_TRANSFER_SCREENSHOT=doc/screenshots/serial-transfer-halfway.png
//     build/test/ui/ui_test --gtest_filter='TransferScreenshot*'
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>

#include "EmuProcess.h"
#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "app/AcSrcApp.h"
#include "app/MainFrame.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"
#include "TestBuildPaths.h"

namespace {

TEST(TransferScreenshot, MainWindowHalfwayThroughASerialFetch)
{
    const QString path = qEnvironmentVariable("ACSRC_TRANSFER_SCREENSHOT");
    if (path.isEmpty())
        GTEST_SKIP() << "set ACSRC_TRANSFER_SCREENSHOT to take the picture";
    const QString target = QFileInfo(path).absoluteFilePath();
    GuiTestApplication();
    ScopedWorkingDirectory folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::filesystem::current_path().c_str()};
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--baud", "9600"});
    const std::string line = emu.Line();
    const std::string device = line.substr(0, line.size() - 1);
    ScopedEnvironment port{"ACSRC_COM1", device.c_str()};
    {
        // The output on, so that the waveform has something to show.
        const int terminal = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        ASSERT_TRUE(WriteAll(terminal, "VOLT 120;:FREQ 60;:OUTP ON;:MEAS:VOLT:AC?\n"));
        ASSERT_FALSE(ReadReply(terminal).empty());
        ::close(terminal);
    }
    {
        // Live over COM1 at 9600 baud, the voltage waveform at 170 ms/div.
        CKestrixDoc saved([](bool) { return std::make_unique<CACPowerSource>(); });
        saved.Settings().simulated = 0;
        saved.Settings().mainMeasurementMask = MM_VOLT_WAVEFORM | MM_VOLT_AC;
        saved.Settings().timebaseChoice = 8;
        saved.Instrument().Session().SetInterface("", SerialPort);
        saved.Instrument().Session().SetPortSettings(1, 9600, 0, 0);
        ASSERT_TRUE(saved.SaveFile("serial.set"));
    }
    CAcSrcApp app;
    app.InitInstance(QStringLiteral("serial.set"));
    // The offscreen screen is 800 by 600 pixels.
    app.MainFrame().setGeometry(0, 0, 800, 600);
    app.MainFrame().show();
    ASSERT_TRUE(app.Document().Instrument().Session().IsOpen());

    // Halfway through, the user-interface thread takes the picture between
    // two paints; the transfer goes on meanwhile.
    std::atomic<bool> saved{false};
    std::thread camera([&] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        QMetaObject::invokeMethod(qApp, [&] {
            saved = QGuiApplication::primaryScreen()->grabWindow(0).save(target);
        }, Qt::QueuedConnection);
    });
    app.View().OnMeasure();
    camera.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved);
    EXPECT_GT(app.View().ChartA().GetCount(), 4000);
}

} // namespace
