// How the serial transport waits for replies of acsrc-emu behind a
// pseudo-terminal: a slow first character, and array replies shorter than
// the number of chunks read.
#include <gtest/gtest.h>

#include "EmuProcess.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

constexpr int kCom = 4;

class SerialEmulator {
public:
    explicit SerialEmulator(std::vector<std::string> options) : m_emu(ACSRC_EMU_PATH, WithPty(std::move(options)))
    {
        m_path = m_emu.Line();
        if (m_path.rfind("/dev/", 0) == 0)
            m_path.pop_back();
        ::setenv("ACSRC_COM4", m_path.c_str(), 1);
    }
    ~SerialEmulator() { ::unsetenv("ACSRC_COM4"); }
    const std::string& Path() const { return m_path; }

private:
    static std::vector<std::string> WithPty(std::vector<std::string> options)
    {
        options.insert(options.begin(), "--pty");
        return options;
    }
    EmuProcess m_emu;
    std::string m_path;
};

class SerialReplies : public testing::Test {
protected:
    void Open(int timeoutMs)
    {
        ASSERT_EQ(m_source.OpenWithSettings(SerialPort, "", 5, timeoutMs, 0, 9600, 0, kCom), 0)
            << m_source.Session().GetLastErrorText();
    }

    FakeClock m_clock; // the fixed waits around a query cost nothing
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    CACPowerSource m_source;
};

// Each character may take the port's own read time (510 ms) even when the
// session's timeout is shorter; the timeout is the deadline after a read
// that brought nothing.
TEST_F(SerialReplies, SlowFirstCharacterWithinThePortReadTime)
{
    struct Case {
        const char* delayMs;
        bool answered;
    };
    for (const Case& c : {Case{"300", true}, Case{"900", false}}) {
        SerialEmulator emu({"--reply-delay", c.delayMs});
        ASSERT_EQ(emu.Path().rfind("/dev/", 0), 0u) << emu.Path();
        Open(100);
        std::string reply;
        const int status = m_source.Session().Query("*IDN?", reply, 256);
        if (c.answered) {
            EXPECT_EQ(status, 0) << m_source.Session().GetLastErrorText();
            EXPECT_EQ(reply.rfind("ORBECK-TELLIMAR,5203B,", 0), 0u) << reply;
        } else {
            EXPECT_EQ(status, IO_READ_FAILED);
            EXPECT_EQ(m_source.Session().GetLastErrorText(), "(Serial IO read error): Connection timed out");
        }
        m_source.Close();
    }
}

// Firmware that sends 50 harmonics where 51 chunks are read: the chunk after
// the last value times out and ends the reply; the values that came count.
TEST_F(SerialReplies, HarmonicReplyShorterThanTheChunkCount)
{
    SerialEmulator emu({"--harmonics", "50"});
    Open(200);
    m_source.MeasureVoltageAc(); // an acquisition to fetch from
    std::vector<double> expected(51);
    const std::string text = m_source.QueryTextLong("Fetch:arr:volt:harm?", 4096);
    ASSERT_EQ(CACPowerSource::ParseValueList(text, expected.data(), 51, ", "), 50);

    RecordingCommandLog log;
    std::vector<double> values(51, -1);
    EXPECT_EQ(m_source.FetchVoltageHarmonics(values.data(), 51), 50);
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 50),
              std::vector<double>(expected.begin(), expected.begin() + 50));
    EXPECT_EQ(values[50], -1);
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"Fetch:arr:volt:harm?"}));
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();

    // The session goes on as usual afterwards.
    EXPECT_EQ(m_source.Identify().rfind("ORBECK-TELLIMAR,5203B,", 0), 0u);
}

} // namespace
