// The phase difference measurement on an emulated source whose external
// input sees the output through a device with a set lag.
#include "tests/PhaseDifferenceMeasurement.h"

#include <gtest/gtest.h>

#include "EmulatedGpibSource.h"
#include "RecordingCommandLog.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "tests/PowerLineSettings.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

constexpr double kSample = 25e-6;

class PhaseDifferenceLive : public testing::Test {
protected:
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
};

// 21.6 degrees at 60 Hz: the external voltage comes 1 ms later.
TEST_F(PhaseDifferenceLive, OneMillisecondLagIsTheMinimumAndTheMaximum)
{
    EmulatedGpibSource gpib("zqib7,5=5203B/22|lag=21.6", &m_clock);
    gpib.source.WriteOrThrow("VOLT 120;:FREQ 60;:OUTP ON");
    gpib.source.WriteOrThrow("Sens:Swe:Tint 25e-6");
    m_clock.Advance(100);
    gpib.Acquire(0);
    RecordingCommandLog log;
    const PhaseDifferenceResult r = CPhaseDifferenceMeasurement::Measure(gpib.source, 25, 25);
    ASSERT_TRUE(r.measured);
    EXPECT_NEAR(r.minimum, -0.001, kSample);
    EXPECT_NEAR(r.maximum, -0.001, kSample);
    EXPECT_EQ(r.minText, FormatEngValue(r.minimum, 3, "", "s"));
    EXPECT_EQ(r.minText.substr(r.minText.size() - 2), "ms");
    EXPECT_NEAR(TextToDouble(r.maxText), -1.0, 0.025);
    // 102.4 ms of record: crossings at 0.4 ms + 16.7 ms x 0..6 on both inputs; the eighth is missing.
    EXPECT_EQ(r.cycles, 8);
    const std::vector<std::string> first = {"Sens:Nsel 1", "Fetch:TVolt? 25, 1", "Sens:Nsel 2", "Fetch:TVolt? 25, 1",
                                            "Fetch:TVolt? 25, 2", "Sens:Nsel 1", "Fetch:TVolt? 25, 2"};
    ASSERT_GE(log.Sent().size(), first.size());
    EXPECT_EQ(std::vector<std::string>(log.Sent().begin(), log.Sent().begin() + 7), first);
    EXPECT_EQ(log.Sent().back(), "Sens:Nsel 1");
}

// At 100 Hz with a 1 ms lag and the record starting between the internal
// crossing and the external one, the first external crossing is 9 ms before
// the first internal one and the second 1 ms after it: every pair then uses
// the external crossing one number higher.
TEST_F(PhaseDifferenceLive, FirstInternalCrossingTakesTheNearerOfTheFirstTwoExternalOnes)
{
    EmulatedGpibSource gpib("zqib7,5=5203B/22|lag=36", &m_clock);
    gpib.source.WriteOrThrow("VOLT 120;:FREQ 100;:OUTP ON");
    gpib.source.WriteOrThrow("Sens:Swe:Tint 25e-6");
    m_clock.Advance(100);
    gpib.Acquire(25);
    RecordingCommandLog log;
    const PhaseDifferenceResult r = CPhaseDifferenceMeasurement::Measure(gpib.source, 25, 25);
    ASSERT_TRUE(r.measured);
    EXPECT_NEAR(r.minimum, -0.001, kSample);
    EXPECT_NEAR(r.maximum, -0.001, kSample);
    const std::vector<std::string>& sent = log.Sent();
    ASSERT_GE(sent.size(), 11u);
    EXPECT_EQ(sent[7], "Sens:Nsel 2");
    EXPECT_EQ(sent[8], "Fetch:TVolt? 25, 3"); // internal crossing 2 against external crossing 3
}

TEST_F(PhaseDifferenceLive, MissingFirstCrossingIsNoResult)
{
    EmulatedGpibSource gpib("zqib7,5=5203B/22|lag=21.6", &m_clock);
    gpib.source.WriteOrThrow("VOLT 120;:FREQ 60;:OUTP ON");
    m_clock.Advance(100);
    gpib.Acquire(0);
    for (const auto& [internal, external] : {std::pair{200.0, 25.0}, {25.0, 200.0}, {-300.0, 25.0}}) {
        RecordingCommandLog log;
        const PhaseDifferenceResult r = CPhaseDifferenceMeasurement::Measure(gpib.source, internal, external);
        EXPECT_FALSE(r.measured) << internal << " " << external;
        EXPECT_EQ(r.minText, "Error");
        EXPECT_EQ(r.maxText, "Error");
        EXPECT_EQ(log.Sent().back(), "Sens:Nsel 1");
    }
}

TEST(PhaseDifferenceSettings, KeysDefaultsAndFormat)
{
    MemoryProfile profile;
    PhaseDifferenceSettings s = PhaseDifferenceSettings::Load(profile);
    EXPECT_EQ(s.internalThreshold, 25);
    EXPECT_EQ(s.externalThreshold, 25);
    s.internalThreshold = -12.345678;
    s.externalThreshold = 100;
    s.Save(profile);
    EXPECT_EQ(profile.GetString("VPhase", "IntThreshold", ""), "-12.35");
    EXPECT_EQ(profile.GetString("VPhase", "ExtThreshold", ""), "   100");
}

} // namespace
