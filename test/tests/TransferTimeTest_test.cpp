// The transfer time test: its arithmetic, the commands it sends, and the
// time it measures on an emulated source whose external input sees a device
// that drops out with the output and comes back a set time later.
#include "tests/TransferTimeTest.h"

#include <gtest/gtest.h>

#include "EmulatedGpibSource.h"
#include "RecordingCommandLog.h"
#include "io/AcSrcException.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"

namespace {

TEST(TransferTime, PretriggerPointsAndTheWaitBeforeTheEvaluation)
{
    struct Case {
        double msPerDiv, interval;
        int points, waitMs;
    };
    const Case cases[] = {
        {10, 25e-6, -400, 10},
        {0.5, 25e-6, -20, 0},
        {2, 25e-6, -80, 2},
        {170, 25e-6, -4095, 170}, // 6800 points before the trigger are more than the record holds
        {100, 150e-6, -666, 100},
    };
    for (const Case& c : cases) {
        const double t0 = CTransferTimeTest::PretriggerTime(c.msPerDiv);
        EXPECT_EQ(CTransferTimeTest::PretriggerPoints(t0, c.interval), c.points) << c.msPerDiv;
        EXPECT_EQ(CTransferTimeTest::TimerIntervalMs(t0), c.waitMs) << c.msPerDiv;
    }
    EXPECT_EQ(CTransferTimeTest::PretriggerPoints(0.01, 0), 0);
}

// Replies of 9.9e37 and above read as "Error". Otherwise the time is the reply minus t0: 0.0205 -
// 0.01 gives 10.5 ms, 1.51 - 0.01 gives 1.5 s, and 0.0100123 - 0.01 gives 12.3 µs. "\xB5" is the
// Latin-1 micro sign.
TEST(TransferTime, ResultText)
{
    struct Case {
        double reply, t0;
        const char* text;
    };
    const Case cases[] = {
        {9.91e37, 0.01, "Error"},
        {9.9e37, 0.01, "Error"},
        {0.0205, 0.01, "  10.500msec"},
        {0.0222, 0.01, "  12.200msec"},
        {1.51, 0.01, "   1.500sec"},
        {0.0100123, 0.01, "  12.300\xB5sec"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTransferTimeTest::ResultText(c.reply, c.t0), c.text) << c.reply;
}

// The first four values are saved padded to eight characters. The fifth, 0.004, is not written, so
// reloading brings it back as 0.
TEST(TransferTime, SettingsKeepTheirKeysAndFormats)
{
    MemoryProfile profile;
    TransferTimeSettings s = TransferTimeSettings::Load(profile);
    EXPECT_EQ(s.duration, 0.5);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.angle, 0);
    EXPECT_EQ(s.threshold, 100);
    s = {0.25, 12.5, -90, 99, 0.004};
    s.Save(profile);
    EXPECT_EQ(profile.GetString("Xfertime", "Duration", ""), "    0.25");
    EXPECT_EQ(profile.GetString("Xfertime", "Level", ""), "    12.5");
    EXPECT_EQ(profile.GetString("Xfertime", "Angle", ""), "     -90");
    EXPECT_EQ(profile.GetString("Xfertime", "VThreshold", ""), "      99");
    const TransferTimeSettings again = TransferTimeSettings::Load(profile);
    EXPECT_EQ(again.duration, 0.25);
    EXPECT_EQ(again.minPulseWidth, 0); // not kept
}

// The fake clock records sleeps and moves only when Advance is called, so the tests decide exactly
// when the wait before the evaluation has passed.
class TransferTimeLive : public testing::Test {
protected:
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
};

// The two FIX lines for DC offset and peak current are expected only from sources that have those
// modes. The remaining commands carry the default settings: pulse width 0.5, level 0, phase 0, and
// -400 points for t0 = 0.01 at 25 µs.
std::vector<std::string> StartSequence(bool dcOffsetAndPeakCurrent)
{
    std::vector<std::string> sent = {"VOLT:MODE PULS;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX"};
    if (dcOffsetAndPeakCurrent)
        sent.insert(sent.end(), {"VOLT:OFFS:MODE FIX;SLEW:MODE FIX", "CURR:PEAK:MODE FIX"});
    sent.insert(sent.end(), {"PHAS:MODE FIX; :FUNC:MODE FIX", "Trig:Sync:Sour Phas;:Trig:Sour Bus",
                             "Outp:Ttlt:Sour BOT;:Outp:ttlt:stat ON", "Trig:Sync:Phas 0.0;:Trig:Tran:Del 0",
                             "Trig:Acq:Sour TTLT", "Sens:Swe:Offs:Poin -400",
                             "Puls:Widt      0.5;:Volt:Trig        0;:Trig:sync:phas        0", "Init:Imm:Seq1",
                             "INIT:IMM:SEQ3", "TRIG:IMM"});
    return sent;
}

TEST_F(TransferTimeLive, FixModesOnlyForTheSourcesThatHaveThem)
{
    for (const auto& [devices, full] : {std::pair{"zqib7,5=5203B/22", true}, {"zqib7,5=5207/22", false}}) {
        EmulatedGpibSource gpib(devices, &m_clock);
        RecordingCommandLog log;
        // The sleeps that came before this Start are skipped, so the 500 ms pause must come from
        // this run.
        const std::vector<int> sleepsBefore = m_clock.Sleeps();
        CTransferTimeTest::Start(gpib.source, TransferTimeSettings{}, 0.01, 25e-6);
        EXPECT_EQ(log.Sent(), StartSequence(full)) << devices;
        // The pause before the trigger.
        ASSERT_GT(m_clock.Sleeps().size(), sleepsBefore.size());
        EXPECT_NE(std::find(m_clock.Sleeps().begin() + static_cast<std::ptrdiff_t>(sleepsBefore.size()),
                            m_clock.Sleeps().end(), 500),
                  m_clock.Sleeps().end());
    }
}

// 120 V at 60 Hz into a device that drops out below 60 V and comes back
// 12 ms later; the source drops to 0 V for half a second at 0 degrees.
TEST_F(TransferTimeLive, MeasuresTheDevicesRecoveryWithinOneSample)
{
    // The device recovers 12 ms after it drops out. After a 100 ms settle, Start arms the test and
    // the clock is moved past TimerIntervalMs(t0). The log is created only after that, so it
    // captures just the three commands sent by Evaluate. The tolerance of 0.025 ms is one 25 µs
    // sample.
    EmulatedGpibSource gpib("zqib7,5=5203B/22|dropout=60,recovery=0.012", &m_clock);
    gpib.source.WriteOrThrow("VOLT 120;:FREQ 60;:OUTP ON");
    gpib.source.WriteOrThrow("Sens:Swe:Tint 25e-6");
    m_clock.Advance(100);
    const double t0 = CTransferTimeTest::PretriggerTime(10);
    CTransferTimeTest::Start(gpib.source, TransferTimeSettings{}, t0, 25e-6);
    m_clock.Advance(CTransferTimeTest::TimerIntervalMs(t0));
    RecordingCommandLog log;
    const std::string text = CTransferTimeTest::Evaluate(gpib.source, TransferTimeSettings{}, t0);
    ASSERT_EQ(log.Sent().size(), 3u);
    EXPECT_EQ(log.Sent()[0], "Sens:nsel 2");
    EXPECT_EQ(log.Sent()[1], "fetch:tvolt:abs?      100,   0.0105,        0");
    EXPECT_EQ(log.Sent()[2], "Sens:nsel 1");
    ASSERT_EQ(text.substr(text.size() - 4), "msec") << text;
    // TextToDouble reads the leading number from the result text, so the unit checked above has to
    // be msec for the number to mean milliseconds.
    EXPECT_NEAR(TextToDouble(text), 12.0, 0.025) << text;

    // A threshold above what the device gives back: no recovery found.
    TransferTimeSettings high;
    // The device never gives back 200 V, so no recovery is found and the reply reads as "Error".
    high.threshold = 200;
    CTransferTimeTest::Start(gpib.source, high, t0, 25e-6);
    m_clock.Advance(10);
    EXPECT_EQ(CTransferTimeTest::Evaluate(gpib.source, high, t0), "Error");
}

} // namespace
