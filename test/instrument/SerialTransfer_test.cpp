// Array fetches over the serial port: one command, then the reply read in
// chunks that end at a comma or a newline.
#include <gtest/gtest.h>
#include <thread>

#include "PtyPair.h"
#include "RecordingCommandLog.h"
#include "RecordingProgress.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

constexpr int kCom = 6;

class SerialTransfer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_source.OpenWithSettings(SerialPort, "", 5, 500, 0, 9600, 0, kCom), 0);
        ASSERT_EQ(m_pty.Received(), "SYST:REM\n");
    }
    static std::string ValueList(int count)
    {
        std::string reply;
        for (int i = 0; i < count; ++i)
            reply += Format("%s%+.5E", i ? "," : "", 0.5 * i - 100);
        return reply + "\n";
    }

    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    PtyPair m_pty{kCom};
    CACPowerSource m_source;
};

TEST_F(SerialTransfer, VoltageWaveformIsOneCommandAndChunkedReply)
{
    RecordingCommandLog log;
    // The reply is larger than the terminal's buffer: the source sends it
    // while the program reads.
    std::thread source([this] { m_pty.Send(ValueList(4096)); });
    std::vector<double> values(4096, -1);
    const short count = m_source.FetchVoltageWaveform(values.data(), 4096);
    source.join();
    ASSERT_EQ(count, 4096);
    EXPECT_EQ(values[0], -100);
    EXPECT_EQ(values[4095], 0.5 * 4095 - 100);
    EXPECT_EQ(m_pty.Received(), "Fetch:arr:volt?\n");
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"Fetch:arr:volt?"}));
}

TEST_F(SerialTransfer, HarmonicsReadFiftyOneChunks)
{
    m_pty.Send(ValueList(51));
    std::vector<double> values(51);
    EXPECT_EQ(m_source.FetchVoltageHarmonics(values.data(), 51), 51);
    EXPECT_EQ(values[50], 0.5 * 50 - 100);
}

TEST_F(SerialTransfer, SourceGoneMidReplyFailsTheFetch)
{
    ScopedScriptedPrompt prompt;
    // The source takes the command, sends three values and is unplugged.
    std::thread source([this] {
        m_pty.Received(2000);
        m_pty.Send("1.5,2.5,3.5,");
        m_pty.HangUp();
    });
    std::vector<double> values(51, 7);
    EXPECT_EQ(m_source.FetchVoltageHarmonics(values.data(), 51), 0);
    source.join();
    EXPECT_EQ(prompt.Texts(),
              (std::vector<std::string>{"Error fetching harmonics from source. Error fetching last comm error code ;-)"}));
}

TEST_F(SerialTransfer, SilentSourceFailsTheFetch)
{
    std::vector<double> values(51, 7);
    EXPECT_EQ(m_source.FetchVoltageHarmonics(values.data(), 51), 0);
    EXPECT_EQ(values[0], 7);
}

} // namespace
