// The transient sequencer on a fake clock: lists, pulses, steps, slews,
// trigger delay and phase synchronisation, continuous runs and the checks
// made at initiation.

#include <gtest/gtest.h>

#include "EmulatorHarness.h"
#include "ScpiErrors.h"

namespace {

struct LevelAt {
    int milliseconds; // since the trigger
    double volts;
};

// Advances the clock to each time and checks output 1's RMS level there.
void ExpectLevels(EmulatorHarness& h, const std::vector<LevelAt>& levels)
{
    // Times restart at zero in each call and are advanced by differences, so they must not
    // decrease. Later calls measure from their own start.
    int now = 0;
    for (const LevelAt& level : levels) {
        h.Advance(level.milliseconds - now);
        now = level.milliseconds;
        // Polls after each advance so the emulator processes the elapsed time before output 1
        // (index 0) is read.
        h.Emulator().Poll();
        EXPECT_NEAR(h.Emulator().Model().PresentVolt(0), level.volts, 1e-6) << "at " << level.milliseconds << " ms";
    }
}

TEST(Transient, ListStepsThroughItsLevelsAndRepeats)
{
    EmulatorHarness h;
    h.Send("VOLT 120;:OUTP ON;:TRIG:TRAN:SOUR BUS");
    h.Send("VOLT:MODE LIST;:LIST:VOLT 100,200,50;DWEL 1,2,1;COUN 2;:INIT");
    ExpectLevels(h, {{500, 120}}); // initiated, waiting for the trigger
    h.Send("*TRG");
    // With dwells of 1, 2 and 1 s a pass takes 4 s. The second pass starts at 4000, gives 200 from
    // 5000, then 50 at 7999, and 50 is held after the end at 8000.
    ExpectLevels(h, {{0, 100}, {999, 100}, {1000, 200}, {2999, 200}, {3000, 50}, {4000, 100}, {5500, 200},
                     {7999, 50}, {8000, 50}, {9000, 50}});
    EXPECT_EQ(h.Query("VOLT?"), "50"); // the list left the output at its last step
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Transient, ListSlewsRampBetweenSteps)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 100;:VOLT:MODE LIST;SLEW:MODE LIST");
    h.Send("LIST:VOLT 100,200;VOLT:SLEW 9.9e37,100;:LIST:DWEL 1,2");
    h.Send("INIT"); // trigger source IMMEDIATE: runs at once
    // The first slew is effectively instant and the second is 100 V/s. Step 2 ramps from 100 at
    // 1000 ms to 150 at 1500 and 200 at 2000.
    ExpectLevels(h, {{500, 100}, {1000, 100}, {1500, 150}, {1900, 190}, {2000, 200}, {2900, 200}});
}

TEST(Transient, PulsesReturnToTheImmediateLevelBetweenAndAfter)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 100;:VOLT:TRIG 20;:VOLT:MODE PULS");
    h.Send("PULS:PER 0.1;WIDT 0.03;COUN 3;:TRIG:SOUR BUS;:INIT");
    h.Send("TRIG:IMM");
    // Each pulse holds the triggered 20 V for 30 ms of its 100 ms period, then returns to 100. The
    // third pulse gives 20 at 210 and 100 at 230.
    ExpectLevels(h, {{0, 20}, {29, 20}, {30, 100}, {99, 100}, {100, 20}, {150, 100}, {210, 20}, {230, 100},
                     {300, 100}, {1000, 100}});
    EXPECT_EQ(h.Query("VOLT?"), "100");
    // The sequencer is idle again: a new initiation and trigger pulse again.
    h.Send("INIT;:TRIG");
    ExpectLevels(h, {{0, 20}});
}

TEST(Transient, PulseWidthAndPeriodAreCoupled)
{
    EmulatorHarness h;
    h.Send("PULS:PER 0.1;WIDT 0.03");
    // A width above the period raises the period to 0.5. The later period of 0.2 lowers the width
    // to match (100 % duty), and 25 % duty then gives 0.05.
    h.Send("PULS:WIDT 0.5");
    EXPECT_EQ(h.Query("PULS:WIDT?;PER?"), "0.5;0.5");
    h.Send("PULS:PER 0.2");
    EXPECT_EQ(h.Query("PULS:WIDT?;PER?;DCYC?"), "0.2;0.2;100");
    h.Send("PULS:DCYC 25");
    EXPECT_EQ(h.Query("PULS:WIDT?;PER?"), "0.05;0.2");
}

TEST(Transient, StepMakesTheTriggeredLevelTheImmediateOne)
{
    EmulatorHarness h;
    h.Send("VOLT 10;:VOLT:TRIG 80;:VOLT:MODE STEP;:FREQ:TRIG 400;:FREQ:MODE STEP;:TRIG:SOUR BUS;:INIT");
    EXPECT_EQ(h.Query("VOLT?;:FREQ?"), "10;60");
    h.Send("*TRG");
    EXPECT_EQ(h.Query("VOLT?;:FREQ?"), "80;400");
}

TEST(Transient, DelayAndPhaseSynchronisationPlaceTheStart)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 100;:VOLT:TRIG 0;:VOLT:MODE STEP");
    h.Send("TRIG:DEL 0.5;SYNC:SOUR PHAS;PHAS 90;:TRIG:SOUR BUS;:INIT;:TRIG");
    // 60 Hz: the first 90 degree point after 0.5 s is at 0.5 s + 0.25 / 60 s = 504.17 ms.
    ExpectLevels(h, {{504, 100}, {505, 0}});
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Transient, FrequencySlewRampsTheOscillator)
{
    EmulatorHarness h;
    // At 10 Hz/s from 60 Hz, 500 ms gives 65 Hz. The target of 70 is reached at 1 s and holds at
    // 1.5 s.
    h.Send("FREQ:SLEW 10;:FREQ 70");
    h.Advance(500);
    h.Emulator().Poll();
    EXPECT_NEAR(h.Emulator().Model().PresentFrequency(), 65.0, 1e-9);
    h.Advance(1000);
    h.Emulator().Poll();
    EXPECT_NEAR(h.Emulator().Model().PresentFrequency(), 70.0, 1e-9);
}

TEST(Transient, AbortReturnsToTheImmediateLevels)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 120;:VOLT:MODE LIST;:LIST:VOLT 10,20;DWEL 1;COUN MAX;:INIT");
    // COUN MAX repeats a 2 s cycle without end: 100000 ms is a whole number of cycles, so step 1
    // (10) is showing.
    ExpectLevels(h, {{500, 10}, {1500, 20}, {100000, 10}});
    h.Send("ABORT");
    ExpectLevels(h, {{0, 120}});
    EXPECT_EQ(h.Query("LIST:COUN?"), "9.9e+37");
}

TEST(Transient, ContinuousInitiationRepeatsUntilSwitchedOff)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 120;:VOLT:MODE LIST;:LIST:VOLT 10,20;DWEL 0.5");
    h.Send("INIT:CONT:SEQ1 1");
    ExpectLevels(h, {{100, 10}, {600, 20}, {1100, 10}, {1600, 20}, {3100, 10}});
    h.Send("INIT:CONT 0"); // the present run finishes, none follows
    // These times count from this call, so 3600 is 3600 ms after INIT:CONT 0. The run had
    // finished, holding its last step of 20.
    ExpectLevels(h, {{3600, 20}, {4100, 20}});
}

TEST(Transient, SynchronousRepeatStartsWhenTheSourceBecomesImmediate)
{
    // The transient editor's synchronous repeat: armed on the bus, then switched to immediate.
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 120;:TRIG:TRAN:SOUR BUS;:VOLT:MODE LIST;:LIST:VOLT 10,20;DWEL 0.5");
    h.Send("LIST:COUN 1");
    h.Send("INIT:CONT:SEQ1 1");
    ExpectLevels(h, {{100, 120}});
    h.Send("TRIG:TRAN:SOUR IMM");
    // Once the source is immediate, the armed continuous run repeats: 10 and 20 alternate every
    // 500 ms.
    ExpectLevels(h, {{100, 10}, {600, 20}, {1100, 10}});
    h.Send("INIT:CONT:SEQ1 0");
    h.Send("TRIG:TRAN:SOUR BUS");
    h.Send("ABORT");
    // Each completed run left the output at its last step; the aborted one does not run on.
    ExpectLevels(h, {{0, 20}, {2000, 20}});
    EXPECT_EQ(h.Query("VOLT?"), "20");
}

TEST(Transient, RunningListTakesNewLevelsWithoutRestarting)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT:MODE LIST;:LIST:VOLT 10,20,30,40;DWEL 1;COUN MAX;:INIT");
    ExpectLevels(h, {{2500, 30}});
    // A reprogrammed list of the same length keeps its step and timing: step 3 takes 31 at once,
    // and the list wraps to 11 after step 4.
    h.Send("LIST:VOLT 11,21,31,41;:INIT;:TRIG"); // reprogrammed as a modulation program does
    ExpectLevels(h, {{0, 31}, {1000, 41}, {2000, 11}});
    h.Send("LIST:VOLT 5,6;DWEL 1"); // a different shape of list restarts at step 1
    ExpectLevels(h, {{0, 5}, {1000, 6}, {2000, 5}});
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Transient, StepOnceAdvancesAStepPerTrigger)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 1;:VOLT:MODE LIST;:LIST:VOLT 10,20,30;DWEL 0.1;STEP ONCE;:TRIG:SOUR BUS;:INIT");
    h.Send("*TRG");
    // With STEP ONCE only a trigger advances a step; 5000 ms of 0.1 s dwells does not.
    ExpectLevels(h, {{5000, 10}});
    h.Send("*TRG");
    ExpectLevels(h, {{5000, 20}});
    // The extra trigger past the last step leaves 30.
    h.Send("*TRG;*TRG");
    ExpectLevels(h, {{5000, 30}});
    EXPECT_EQ(h.Query("VOLT?"), "30");
}

struct InitCase {
    const char* program;
    int error;
};

class TransientChecks : public ::testing::TestWithParam<InitCase> {};

TEST_P(TransientChecks, RefuseAProgramThatCannotRun)
{
    EmulatorHarness h;
    h.Send("OUTP ON;:VOLT 100;:TRIG:SOUR BUS");
    h.Send(GetParam().program);
    h.Send("INIT;*TRG");
    // Exactly one error must be queued, and output 1 must stay at 100, showing that the program
    // never ran.
    EXPECT_EQ(h.Errors(), std::vector<int>{GetParam().error}) << GetParam().program;
    EXPECT_NEAR(h.Emulator().Model().PresentVolt(0), 100, 1e-9);
}

// A single dwell value serves a list of any length; other length mismatches, or a list with no
// points, are refused.
INSTANTIATE_TEST_SUITE_P(
    AtInitiation, TransientChecks,
    ::testing::Values(InitCase{"VOLT:MODE LIST;:LIST:VOLT 1,2,3;DWEL 1,2", ERR_LIST_LENGTHS},
                      InitCase{"VOLT:MODE LIST;:FREQ:MODE LIST;:LIST:VOLT 1,2,3;FREQ 50,60;DWEL 1", ERR_LIST_LENGTHS},
                      InitCase{"VOLT:MODE LIST;:LIST:VOLT 1,2;TTLT ON,OFF,ON;DWEL 1", ERR_LIST_LENGTHS},
                      InitCase{"VOLT:MODE LIST", ERR_LIST_LENGTHS},
                      InitCase{"VOLT:MODE LIST;SLEW:MODE STEP;:LIST:VOLT 1;DWEL 1", ERR_MODES_INCOMPATIBLE},
                      InitCase{"VOLT:MODE PULS;:FUNC:MODE LIST;:LIST:SHAP SIN;DWEL 1", ERR_MODES_INCOMPATIBLE},
                      InitCase{"VOLT:MODE LIST;:VOLT:OFFS:MODE LIST;:LIST:VOLT 100,300;VOLT:OFFS 0,200;:LIST:DWEL 1",
                               ERR_PEAK_VOLTAGE},
                      InitCase{"VOLT:TRIG 300;:VOLT:OFFS:TRIG 100;:VOLT:MODE STEP;:VOLT:OFFS:MODE STEP",
                               ERR_PEAK_VOLTAGE},
                      InitCase{"TRAC:DEF W;:FUNC:MODE STEP;:FUNC:TRIG W", ERR_WAVEFORM_NOT_DEFINED}));

} // namespace
