/*
 * Exercises CTransientList, which holds a sequence of steps, and CTransientListStep, which stores
 * one step's numbers and waveform text by TransientParam code. The fixture gives the list an
 * initial state and min/max limit steps, then creates three default steps, so every TEST_F starts
 * from 120 V, 60 Hz steps of 0.1 s. Tests edit the list through SetStepValue, SetLevel,
 * SetRampEnd, InsertStep, DeleteStep, ResizeWithDefaults and the Fill methods. They then read
 * whole columns back to check that start times, durations, slews and ramp ends stay consistent
 * with each other. Parameterised suites cover the timing rules and LimitValue clamping, and the
 * plain TESTs cover list flags, per-code storage and the title and unit texts.
 */
#include "transient/TransientList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using P = TransientParam;

// Slew the tests expect wherever a change takes effect at once, such as a ramp end at the step's
// own start; typed slews larger than it are capped to it.
constexpr double kImmediate = TRANSIENT_SLEW_IMMEDIATE;

// A list as the editor builds it for a source at 120 V and 60 Hz: the
// source's state and limits, then three default steps.
class TransientListTest : public testing::Test {
protected:
    // The initial state and limits are filled in before ResizeWithDefaults because the default
    // steps take the initial state's numbers (120 V, 60 Hz, 20 A), though not its SQUARE waveform.
    void SetUp() override
    {
        CTransientListStep& initial = list.InitialState();
        initial.SetValue(P::Voltage, 120);
        initial.SetValue(P::Frequency, 60);
        initial.SetValue(P::VoltageSlew, kImmediate);
        initial.SetValue(P::FrequencySlew, kImmediate);
        initial.SetValue(P::DcOffsetSlew, kImmediate);
        initial.SetValue(P::PeakCurrent, 20);
        initial.SetText(P::Waveform, "SQUARE");
        SetLimits(P::Voltage, 0, 300);
        SetLimits(P::DcOffset, -250, 250);
        SetLimits(P::Frequency, 45, 1000);
        SetLimits(P::Phase, -360, 360);
        SetLimits(P::PeakCurrent, 0, 40);
        // ResizeWithDefaults returns 0 on success and 1 when it refuses, as for a negative count;
        // ASSERT stops the test when the fixture cannot be built.
        ASSERT_EQ(list.ResizeWithDefaults(3), 0);
    }

    // Writes the bounds into the list's two limit steps, which LimitValue reads per parameter
    // code.
    void SetLimits(P param, double lower, double upper)
    {
        list.MinLimits().SetValue(param, lower);
        list.MaxLimits().SetValue(param, upper);
    }

    // The GetStep result is dereferenced unchecked, so index must name a step or be -1 for the
    // initial state; any other index gives null.
    double Value(P param, int index) const { return list.GetStep(index)->GetValue(param); }

    // Gathers one parameter of every step in order, so a whole column is compared with one
    // expected vector.
    std::vector<double> Column(P param) const
    {
        std::vector<double> values;
        for (int i = 0; i < list.GetStepCount(); ++i)
            values.push_back(Value(param, i));
        return values;
    }

    CTransientList list;
};

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // ASSERT returns from the helper on a length mismatch before the loop can index past the
    // shorter vector; the 1e-12 tolerance absorbs rounding in sums such as 0.1 + 0.1.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "index " << i;
}

TEST_F(TransientListTest, NewListRepeatsTheSourceStateInThreeShortSteps)
{
    ASSERT_EQ(list.GetStepCount(), 3);
    // Each start time is the sum of the earlier durations: 0, 0.1, then 0.1 + 0.1.
    ExpectNear(Column(P::StartTime), {0, 0.1, 0.2});
    ExpectNear(Column(P::Duration), {0.1, 0.1, 0.1});
    ExpectNear(Column(P::Voltage), {120, 120, 120});
    ExpectNear(Column(P::Frequency), {60, 60, 60});
    ExpectNear(Column(P::PeakCurrent), {20, 20, 20});
    ExpectNear(Column(P::VoltageSlew), {kImmediate, kImmediate, kImmediate});
    ExpectNear(Column(P::VoltageRampEnd), {0, 0, 0});
    // The steps show SINUSOID rather than the initial state's SQUARE, so the waveform text is not
    // copied along with the numbers.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetStep(i)->GetText(P::Waveform), "SINUSOID");
    EXPECT_NEAR(list.TotalDuration(), 0.3, 1e-12);
    EXPECT_EQ(list.GetRepeatCount(), 1);
    // Every list-parameter flag starts at 1.
    for (int32_t flag : list.ListParams())
        EXPECT_EQ(flag, 1);
}

TEST_F(TransientListTest, IndexMinusOneIsTheInitialStateAndOtherBadIndicesNameNothing)
{
    // Index -1 is the only negative index that names a step.
    EXPECT_EQ(list.GetStep(-1), &list.InitialState());
    EXPECT_EQ(list.GetStep(3), nullptr);
    EXPECT_EQ(list.GetStep(-2), nullptr);

    // Editing a step that does not exist changes nothing and does not crash.
    list.SetStepValue(P::Voltage, 7, 100);
    list.SetStepText(P::Waveform, -5, "X");
    // For a step that does not exist, SetLevel returns kImmediate and RampEndTime returns 0.
    EXPECT_EQ(list.SetLevel(P::Voltage, 3, 100), kImmediate);
    EXPECT_EQ(list.RampEndTime(P::Voltage, 9), 0);
    ExpectNear(Column(P::Voltage), {120, 120, 120});

    // The first step ramps from the initial state.
    list.SetStepValue(P::Voltage, -1, 110);
    EXPECT_EQ(list.InitialState().GetValue(P::Voltage), 110);
    // Step 0's slew is zeroed, then a typed slew of 5 is raised to the least that fits: the
    // initial state is now 110 V and step 0 is 120 V, so 10 V over the 0.1 s step needs 100 V/s.
    list.GetStep(0)->SetValue(P::VoltageSlew, 0);
    list.SetStepValue(P::VoltageSlew, 0, 5);
    EXPECT_NEAR(Value(P::VoltageSlew, 0), 10 / 0.1, 1e-9);
}

// One edit of one step's value, with every step's start time and duration expected afterwards.
struct TimingCase {
    const char* name;
    P param;
    int index;
    double value;
    std::vector<double> starts;
    std::vector<double> durations;
};

// Each case starts from the fixture's three 0.1 s steps.
class TransientTiming : public TransientListTest, public testing::WithParamInterface<TimingCase> {};

TEST_P(TransientTiming, StartTimesFollowDurations)
{
    const TimingCase& c = GetParam();
    // Edits go through SetStepValue, which keeps the start times and durations consistent.
    list.SetStepValue(c.param, c.index, c.value);
    ExpectNear(Column(P::StartTime), c.starts);
    ExpectNear(Column(P::Duration), c.durations);
}

// Traced cases: a 2 s duration on step 1 moves step 2 to 0.1 + 2 = 2.1; moving step 2's start to 1
// gives step 1 the gap 1 - 0.1 = 0.9; a start of 0.05, before step 1's own start of 0.1, leaves
// step 1 empty and puts step 2 at 0.1; moving step 1 to 0.3 stretches step 0 to 0.3 and shifts
// step 2 to 0.4.
INSTANTIATE_TEST_SUITE_P(
    Rules, TransientTiming,
    testing::Values(TimingCase{"LongerStepMovesLaterSteps", P::Duration, 1, 2, {0, 0.1, 2.1}, {0.1, 2, 0.1}},
                    TimingCase{"NegativeDurationIsZero", P::Duration, 0, -3, {0, 0, 0.1}, {0, 0.1, 0.1}},
                    TimingCase{"LaterStartLengthensPredecessor", P::StartTime, 2, 1, {0, 0.1, 1}, {0.1, 0.9, 0.1}},
                    TimingCase{"StartBeforePredecessorEmptiesIt", P::StartTime, 2, 0.05, {0, 0.1, 0.1},
                               {0.1, 0, 0.1}},
                    TimingCase{"MovedStartShiftsLaterSteps", P::StartTime, 1, 0.3, {0, 0.3, 0.4}, {0.3, 0.1, 0.1}}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

// Voltage and DC offset of the step the value is checked against: the voltage cases vary the
// offset, and the offset cases vary the voltage.
struct LimitCase {
    const char* name;
    P param;
    double stepVoltage;
    double stepDcOffset;
    double value;
    double expected;
};

class TransientLimits : public TransientListTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(TransientLimits, LimitValueClamps)
{
    const LimitCase& c = GetParam();
    // A fresh step outside the list is enough, since LimitValue takes the step as an argument and
    // writes the result back into value.
    CTransientListStep step;
    step.SetValue(P::Voltage, c.stepVoltage);
    step.SetValue(P::DcOffset, c.stepDcOffset);
    double value = c.value;
    list.LimitValue(c.param, step, value);
    EXPECT_DOUBLE_EQ(value, c.expected);
}

// A DC offset of 100 or -100 gives the same voltage bound, so only its magnitude counts; a 250 V
// step bounds the offset to 71.5 on either side and keeps its sign; the plain limit cases use the
// fixture's bounds; negative slews become 0 and huge ones kImmediate; Duration passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransientLimits,
    testing::Values(
        LimitCase{"VoltageKeepsPeakWithDcBelow425", P::Voltage, 0, 100, 300, 325 * 0.7072135785007072},
        LimitCase{"VoltageUsesDcMagnitude", P::Voltage, 0, -100, 300, 325 * 0.7072135785007072},
        LimitCase{"VoltageWithinEverything", P::Voltage, 0, 10, 120, 120},
        LimitCase{"VoltageBelowLowerLimit", P::Voltage, 0, 0, -5, 0},
        LimitCase{"VoltageAboveUpperLimit", P::Voltage, 0, 0, 400, 300},
        LimitCase{"NegativeDcOffsetKeepsSign", P::DcOffset, 250, 0, -200, -71.5},
        LimitCase{"PositiveDcOffset", P::DcOffset, 250, 0, 200, 71.5},
        LimitCase{"DcOffsetWithinMargin", P::DcOffset, 250, 0, 0, 0},
        LimitCase{"DcOffsetAboveUpperLimit", P::DcOffset, 0, 0, 300, 250},
        LimitCase{"FrequencyBelowLowerLimit", P::Frequency, 0, 0, 20, 45},
        LimitCase{"FrequencyAboveUpperLimit", P::Frequency, 0, 0, 2000, 1000},
        LimitCase{"Phase", P::Phase, 0, 0, 400, 360},
        LimitCase{"PeakCurrent", P::PeakCurrent, 0, 0, -1, 0},
        LimitCase{"NegativeSlew", P::VoltageSlew, 0, 0, -5, 0},
        LimitCase{"HugeSlewIsImmediate", P::DcOffsetSlew, 0, 0, 1e40, kImmediate},
        LimitCase{"OtherCodesUnchanged", P::Duration, 0, 0, -1, -1}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// With the lower limit above the upper one, the upper limit wins: 7 ends as 5 even though it lies
// below the lower limit of 10.
TEST_F(TransientListTest, CrossedLimitsGiveTheUpperLimit)
{
    SetLimits(P::Phase, 10, 5);
    double value = 7;
    list.LimitValue(P::Phase, CTransientListStep(), value);
    EXPECT_EQ(value, 5);
}

TEST_F(TransientListTest, TypedSlewIsRaisedSoTheRampFitsTheStep)
{
    list.SetStepValue(P::Voltage, 1, 130); // 10 V above step 0, ramp end at the start: immediate
    ASSERT_EQ(Value(P::VoltageSlew, 1), kImmediate);
    // A ramp end of 0.12 is stored directly, so the end of the test can show that typed slews
    // leave it untouched.
    list.GetStep(1)->SetValue(P::VoltageRampEnd, 0.12);

    // Each expected slew is the larger of the typed slew (negatives as 0) and 10 V divided by the
    // duration, capped at kImmediate: 10 / 0.1 = 100, and 10 / 1e-6 = 1e7.
    struct {
        double duration;
        double typed;
        double expected;
    } const cases[] = {
        {0.1, -5, 100},  // negative: 0, then raised to 10 V / 0.1 s
        {0.1, 50, 100},  // too slow for the step
        {0.1, 500, 500}, // fast enough
        {0, 50, 1e7},    // a 0 s step divides by 1e-6
        {0.1, 1e40, kImmediate},
    };
    for (const auto& c : cases) {
        // The duration is set on the step object directly, so the loop never moves later steps'
        // start times.
        list.GetStep(1)->SetValue(P::Duration, c.duration);
        list.SetStepValue(P::VoltageSlew, 1, c.typed);
        EXPECT_DOUBLE_EQ(Value(P::VoltageSlew, 1), c.expected) << c.duration << " " << c.typed;
    }
    EXPECT_EQ(Value(P::VoltageRampEnd, 1), 0.12); // a typed slew leaves the ramp end alone

    // Without a level change the slew only loses its sign.
    list.SetStepValue(P::FrequencySlew, 1, -5);
    // Steps 0 and 1 both hold 60 Hz, so no least slew applies and -5 only becomes 0.
    EXPECT_EQ(Value(P::FrequencySlew, 1), 0);
}

TEST_F(TransientListTest, LevelChangeDerivesTheSlewFromTheStoredRampEnd)
{
    // Ramp end at the start: immediate.
    list.SetStepValue(P::VoltageRampEnd, 1, 0.1);
    // Step 1 starts at 0.1, so a ramp end of 0.1 leaves no time to ramp; SetLevel both stores and
    // returns kImmediate.
    EXPECT_EQ(list.SetLevel(P::Voltage, 1, 125), kImmediate);
    EXPECT_EQ(Value(P::VoltageSlew, 1), kImmediate);

    // Ramp end 0.05 s after the start, 10 V change: 200 V/s; the next step
    // keeps the moment its own ramp ends.
    list.SetStepValue(P::Voltage, 1, 120);
    list.SetStepValue(P::VoltageRampEnd, 1, 0.15);
    // Step 2 gets its own ramp end at 0.25, 0.05 s after its 0.2 s start.
    list.SetRampEnd(P::Voltage, 2, 0.25);
    // Captured before the level change so it can be compared after step 2's slew is recomputed.
    const double nextEnd = list.RampEndTime(P::Voltage, 2);
    ASSERT_NEAR(nextEnd, 0.25, 1e-12);
    EXPECT_NEAR(list.SetLevel(P::Voltage, 1, 130), 200, 1e-9);
    EXPECT_NEAR(Value(P::VoltageSlew, 1), 200, 1e-9);
    // Step 2 at 120 V now follows a 130 V step, so keeping its end at 0.25 takes 10 V in 0.05 s,
    // or 200 V/s.
    EXPECT_NEAR(Value(P::VoltageSlew, 2), 10 / 0.05, 1e-9);
    EXPECT_NEAR(list.RampEndTime(P::Voltage, 2), nextEnd, 1e-12);

    // The same level as the previous step, with a ramp: the present slew stays.
    list.GetStep(1)->SetValue(P::VoltageSlew, 321);
    // The returned value is the slew the step holds afterwards.
    EXPECT_EQ(list.SetLevel(P::Voltage, 1, 120), 321);

    // The level is limited before it is stored.
    list.SetStepValue(P::Voltage, 1, 1000);
    // 1000 is cut to the fixture's 300 V upper limit.
    EXPECT_EQ(Value(P::Voltage, 1), 300);
}

TEST_F(TransientListTest, RampEndsSetTheSlew)
{
    // Step 1 is set 10 V above step 0 so the voltage ramp ends have a change to divide.
    list.SetStepValue(P::Voltage, 1, 130);
    struct {
        P rampEnd;
        double time;
        double expectedEnd;
        double expectedSlew;
        P slew;
    } const cases[] = {
        {P::VoltageRampEnd, 0.15, 0.15, 200, P::VoltageSlew},          // 10 V in 0.05 s
        {P::VoltageRampEnd, 0.05, 0.1, kImmediate, P::VoltageSlew},    // before the start: back to it
        {P::VoltageRampEnd, -1, 0.1, kImmediate, P::VoltageSlew},      // negative: 0, then the start
        {P::FrequencyRampEnd, 0.2, 0.2, 1e-6 / 0.1, P::FrequencySlew}, // no change counts as 1e-6
    };
    // SetLevel with a ramp-end code stores the end, moved to the step's 0.1 start when earlier,
    // and returns the change divided by the time from that start: 10 / (0.15 - 0.1) = 200.
    for (const auto& c : cases) {
        // The tolerance scales with the expected slew, since the cases range from 1e-5 up to
        // kImmediate.
        EXPECT_NEAR(list.SetLevel(c.rampEnd, 1, c.time), c.expectedSlew, c.expectedSlew * 1e-12) << c.time;
        EXPECT_NEAR(Value(c.rampEnd, 1), c.expectedEnd, 1e-12);
        EXPECT_NEAR(Value(c.slew, 1), c.expectedSlew, c.expectedSlew * 1e-12);
    }

    // Only the three levels have ramp ends.
    list.SetRampEnd(P::Phase, 1, 0.2);
    // The phase value is untouched by SetRampEnd.
    EXPECT_EQ(Value(P::Phase, 1), 0);
    // A ramp end stored through SetStepValue changes nothing else.
    const double slew = Value(P::VoltageSlew, 1);
    list.SetStepValue(P::VoltageRampEnd, 1, 0.18);
    EXPECT_EQ(Value(P::VoltageRampEnd, 1), 0.18);
    EXPECT_EQ(Value(P::VoltageSlew, 1), slew);
}

TEST_F(TransientListTest, SlewOfAStepAtTimeZeroNeverExceedsTheImmediateValue)
{
    // Step 0 starts at 0 with an immediate slew, so its computed ramp end lies
    // a hair after 0; changing the initial state must still leave a slew the
    // source accepts.
    list.SetStepValue(P::Voltage, -1, 110);
    EXPECT_LE(Value(P::VoltageSlew, 0), kImmediate);
}

TEST_F(TransientListTest, SetLevelOfOtherCodes)
{
    // SetLevel on a code without a ramp still limits and stores the value: 500 degrees becomes 360
    // and the return is kImmediate.
    EXPECT_EQ(list.SetLevel(P::Phase, 1, 500), kImmediate);
    EXPECT_EQ(Value(P::Phase, 1), 360);
    EXPECT_EQ(list.SetLevel(P::VoltageSlew, 1, -2), kImmediate);
    EXPECT_EQ(Value(P::VoltageSlew, 1), 0);
    // SetLevel does not store durations: step 1 keeps 0.1.
    EXPECT_EQ(list.SetLevel(P::Duration, 1, 5), kImmediate);
    EXPECT_DOUBLE_EQ(Value(P::Duration, 1), 0.1);
}

TEST_F(TransientListTest, RampEndTimeComesFromTheSlewAndStaysInsideTheStep)
{
    list.SetStepValue(P::Voltage, 1, 130);
    struct {
        double slew;
        double duration;
        double expected;
    } const cases[] = {
        {kImmediate, 0.1, 0.1},  // practically at the start
        {200, 0.1, 0.15},        // 10 V at 200 V/s
        {50, 0.1, 0.2},          // would outlast the step
        {0, 0.1, 0.2},           // no slew: at the end of the step
    };
    // The ramp end is the step's start plus the change divided by the slew, cut at the step's end:
    // 0.1 + 10/200 = 0.15, while 0.1 + 10/50 = 0.3 is cut to 0.2, and a slew of 0 gives the end
    // directly.
    for (const auto& c : cases) {
        list.GetStep(1)->SetValue(P::VoltageSlew, c.slew);
        list.GetStep(1)->SetValue(P::Duration, c.duration);
        EXPECT_NEAR(list.RampEndTime(P::Voltage, 1), c.expected, 1e-12) << c.slew;
    }
    // Phase has no ramp; for step 2 the result is 0.2, its own start time.
    EXPECT_NEAR(list.RampEndTime(P::Phase, 2), 0.2, 1e-12);
}

TEST_F(TransientListTest, InsertStepRepeatsItsPredecessor)
{
    for (int i = 0; i < 3; ++i) {
        list.SetStepValue(P::Voltage, i, 100 + i);
        list.SetStepValue(P::Duration, i, 1 + i);
    }
    // Durations 1, 2, 3; voltages 100, 101, 102.
    ASSERT_EQ(list.InsertStep(0), 0);
    ExpectNear(Column(P::Voltage), {100, 100, 101, 102});
    ExpectNear(Column(P::StartTime), {0, 1, 2, 4});

    // At index 2 the copy is of step 1, again 100 V and 1 s.
    ASSERT_EQ(list.InsertStep(2), 0);
    ExpectNear(Column(P::Voltage), {100, 100, 100, 101, 102});
    ExpectNear(Column(P::StartTime), {0, 1, 2, 3, 5});

    // Index 5 equals the count and appends a copy of the last step (102 V, 3 s), so the durations
    // 1, 1, 1, 2, 3, 3 sum to 11.
    ASSERT_EQ(list.InsertStep(5), 0);
    ExpectNear(Column(P::Voltage), {100, 100, 100, 101, 102, 102});
    EXPECT_NEAR(list.TotalDuration(), 11, 1e-12);

    // Indexes below 0 or above the count are refused with 1 and add nothing.
    for (int refused : {-1, 7})
        EXPECT_EQ(list.InsertStep(refused), 1);
    EXPECT_EQ(list.GetStepCount(), 6);

    // An empty list refuses even index 0.
    CTransientList empty;
    EXPECT_EQ(empty.InsertStep(0), 1);
    EXPECT_EQ(empty.GetStepCount(), 0);
}

TEST_F(TransientListTest, DeleteStepMovesLaterStepsEarlier)
{
    for (int i = 0; i < 3; ++i)
        list.SetStepValue(P::Duration, i, 1 + i);
    for (int refused : {-1, 3})
        EXPECT_EQ(list.DeleteStep(refused), 1);
    // Deleting the 2 s step leaves durations 1 and 3, and the 3 s step now starts at 1.
    ASSERT_EQ(list.DeleteStep(1), 0);
    ExpectNear(Column(P::Duration), {1, 3});
    ExpectNear(Column(P::StartTime), {0, 1});
    ASSERT_EQ(list.DeleteStep(1), 0);
    ASSERT_EQ(list.DeleteStep(0), 0);
    EXPECT_EQ(list.GetStepCount(), 0);
    EXPECT_EQ(list.TotalDuration(), 0);
    // Once the list is empty, deleting index 0 is refused again.
    EXPECT_EQ(list.DeleteStep(0), 1);
}

TEST_F(TransientListTest, ResizeWithDefaultsContinuesFromTheLastStep)
{
    list.SetStepValue(P::Voltage, 2, 130);
    list.SetStepValue(P::Frequency, 2, 50);
    list.SetStepValue(P::Phase, 2, 90);
    list.SetStepValue(P::PeakCurrent, 2, 5);
    list.SetStepValue(P::VoltageRampEnd, 2, 0.25);
    list.SetStepText(P::Waveform, 2, "CLIPPED");
    // Step 0 is stretched to 1 s so the start times show the new steps added after the existing
    // ones.
    list.SetStepValue(P::Duration, 0, 1);

    // Growing from 3 to 5 steps: steps 3 and 4 take step 2's numbers but get a 0.1 s duration, a
    // ramp end of 0 and the SINUSOID waveform.
    ASSERT_EQ(list.ResizeWithDefaults(5), 0);
    ExpectNear(Column(P::StartTime), {0, 1, 1.1, 1.2, 1.3});
    ExpectNear(Column(P::Duration), {1, 0.1, 0.1, 0.1, 0.1});
    ExpectNear(Column(P::Voltage), {120, 120, 130, 130, 130});
    ExpectNear(Column(P::Frequency), {60, 60, 50, 50, 50});
    ExpectNear(Column(P::Phase), {0, 0, 90, 90, 90});
    ExpectNear(Column(P::PeakCurrent), {20, 20, 5, 5, 5});
    ExpectNear(Column(P::VoltageSlew), {kImmediate, kImmediate, kImmediate, kImmediate, kImmediate});
    // Growing puts every old ramp end at its step's start; new steps get 0.
    ExpectNear(Column(P::VoltageRampEnd), {0, 1, 1.1, 0, 0});
    EXPECT_EQ(list.GetStep(2)->GetText(P::Waveform), "CLIPPED");
    EXPECT_EQ(list.GetStep(4)->GetText(P::Waveform), "SINUSOID");

    // Shrinking keeps the first steps.
    ASSERT_EQ(list.ResizeWithDefaults(2), 0);
    ExpectNear(Column(P::Voltage), {120, 120});
    EXPECT_EQ(list.ResizeWithDefaults(-1), 1);
    // SetStepCount reports a refusal as false rather than 1.
    EXPECT_FALSE(list.SetStepCount(-1));
    EXPECT_EQ(list.GetStepCount(), 2);
}

TEST_F(TransientListTest, FillValuesAndFillText)
{
    // With 10 and 2 over steps 0 to 2, the values are 10, 30, 70; the end index 3 is one past the
    // last step filled.
    ASSERT_EQ(list.FillValues(0, 3, P::Voltage, 10, 2), 0);
    ExpectNear(Column(P::Voltage), {10, 30, 70});
    // With 1 and 0, steps 1 and 2 both get 1, and step 0 keeps its 10.
    ASSERT_EQ(list.FillValues(1, 3, P::Voltage, 1, 0), 0);
    ExpectNear(Column(P::Voltage), {10, 1, 1});
    ASSERT_EQ(list.FillValues(0, 2, P::Duration, -1, 0), 0); // the step setter clamps
    ExpectNear(Column(P::Duration), {0, 0, 0.1});

    struct {
        int first;
        int end;
    } const badRanges[] = {{-1, 2}, {2, 1}, {0, 4}};
    // A negative start, an end before the start and an end past the count are each refused with 1
    // by both methods, and the steps stay unchanged.
    for (const auto& range : badRanges) {
        EXPECT_EQ(list.FillValues(range.first, range.end, P::Voltage, 99, 0), 1);
        EXPECT_EQ(list.FillText(range.first, range.end, P::Waveform, "X"), 1);
    }
    ExpectNear(Column(P::Voltage), {10, 1, 1});

    // FillText uses the same half-open range: steps 1 and 2 change, and step 0 stays.
    ASSERT_EQ(list.FillText(1, 3, P::Waveform, "TRIANGLE"), 0);
    EXPECT_EQ(list.GetStep(0)->GetText(P::Waveform), "SINUSOID");
    EXPECT_EQ(list.GetStep(2)->GetText(P::Waveform), "TRIANGLE");
}

// For each cleared code the table lists which flags drop to 0: each level takes its slew with it,
// Phase and a slew clear only themselves, 15 is cleared alone, and 16 and -1 touch nothing.
TEST(TransientListFlags, LevelsTakeTheirSlewsAlong)
{
    struct {
        P param;
        std::vector<int> cleared;
    } const cases[] = {
        {P::Voltage, {3, 4}},
        {P::Frequency, {5, 6}},
        {P::DcOffset, {7, 8}},
        {P::Phase, {9}},
        {P::VoltageSlew, {4}},
        {static_cast<P>(15), {15}},
        {static_cast<P>(16), {}},
        {static_cast<P>(-1), {}},
    };
    for (const auto& c : cases) {
        // A fresh list per case, so flags from the previous case do not carry over.
        CTransientList list;
        list.SetParamInList(c.param, false);
        for (int code = 0; code < CTransientList::LIST_PARAM_COUNT; ++code) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), code) != c.cleared.end();
            EXPECT_EQ(list.ListParams()[static_cast<size_t>(code)], cleared ? 0 : 1)
                << static_cast<int>(c.param) << " code " << code;
        }
        // Setting the flag back to true restores every flag to 1, slews included.
        list.SetParamInList(c.param, true);
        for (int32_t flag : list.ListParams())
            EXPECT_EQ(flag, 1);
    }
}

TEST(TransientListStepValues, NegativeValuesAndCodesWithoutNumbers)
{
    // code, whether a negative value is kept
    const std::pair<int, bool> codes[] = {{1, false},  {2, false},  {3, true},   {4, false}, {5, false},
                                          {6, false},  {7, true},   {8, false},  {9, true},  {10, true},
                                          {12, false}, {13, false}, {14, false}};
    // A negative value is kept only for codes 3, 7, 9 and 10 and becomes 0 for the others; a
    // positive value is kept for every listed code.
    for (const auto& [code, kept] : codes) {
        CTransientListStep step;
        step.SetValue(static_cast<P>(code), -2.5);
        EXPECT_EQ(step.GetValue(static_cast<P>(code)), kept ? -2.5 : 0.0) << code;
        step.SetValue(static_cast<P>(code), 7.25);
        EXPECT_EQ(step.GetValue(static_cast<P>(code)), 7.25) << code;
    }
    CTransientListStep step;
    // Codes -1, 0, 11 and 15 store no number and read back 0.
    for (int code : {-1, 0, 11, 15}) {
        step.SetValue(static_cast<P>(code), 3);
        EXPECT_EQ(step.GetValue(static_cast<P>(code)), 0) << code;
    }
    // SetText on any code but Waveform stores nothing, so the step still equals a default one.
    for (int code : {-1, 0, 3, 15})
        step.SetText(static_cast<P>(code), "ignored");
    EXPECT_EQ(step, CTransientListStep());
    step.SetText(P::Waveform, "SINUSOID");
    EXPECT_EQ(step.GetText(P::Waveform), "SINUSOID");
    // The text of a numeric code reads as empty.
    EXPECT_EQ(step.GetText(P::Voltage), "");

    CTransientListStep copy;
    // CopyFrom gives a step that compares equal, its text included.
    copy.CopyFrom(step);
    EXPECT_EQ(copy, step);
}

TEST(TransientListTexts, TitlesAndUnits)
{
    struct {
        int code;
        const char* unit;
        const char* title;
    } const cases[] = {
        {0, "", "Step#"},
        {1, "s", "Elaspsed Time (s)"},
        {2, "s", "Step Duration (s)"},
        {3, "V", "Volts (V)"},
        {4, "V/s", "V Slew (V/s)"},
        {5, "Hz", "Freq (Hz)"},
        {6, "Hz/s", "Freq Slew (Hz/s)"},
        {7, "Vdc", "DC Offset (V)"},
        {8, "V/s", "DC Slew (V/s)"},
        {9, "Deg", "Phase (deg)"},
        {10, "A", "Peak Curr (A)"},
        {11, "", "Waveform"},
        {12, "s", ""},
        {13, "s", ""},
        {14, "s", ""},
        {15, "", ""},
        {-1, "", ""},
    };
    // Codes 12 to 14 have the unit s but no title, and 15 and -1 have neither.
    for (const auto& c : cases) {
        EXPECT_EQ(CTransientList::ParamUnit(static_cast<P>(c.code)), c.unit) << c.code;
        EXPECT_EQ(CTransientList::ParamTitle(static_cast<P>(c.code)), c.title) << c.code;
    }
}

} // namespace
