// The modulation runner on an emulated source behind the fake GPIB library:
// the programs each step and each one-second tick send, the hand-over from
// step to step, and the stop program at the end of a run.
#include "tests/ModulationRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EmulatedGpibSource.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "tests/PowerLineTexts.h"

namespace {

// The list program's set-up for AM around 120 V and 60 Hz, then its list and dwell.
const std::vector<std::string> kAmSetUp = {
    "VOLT:MODE LIST;:VOLT:SLEW MAX", "FREQ:MODE FIX;:FREQ:SLEW MAX", "VOLT 120", "VOLT:Trig 120", "FREQ 60",
    "FREQ:Trig 60", "LIST:COUN MAX", "TRIG:TRAN:SOUR BUS;:LIST:STEP AUTO", "TRIG:TRAN:DEL 0"};
const std::vector<std::string> kStopProgram = {"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 120",
                                               "FREQ 60"};
// 2 Hz: 99 points of 25 dwell units.
constexpr const char* kDwell2Hz = "LIST:DWELL 0.00500741;:INIT:SEQ1;:TRIG:IMM";

ModulationStep Step(int type, double a0, double a1, double f0, double f1, int sweep, double seconds)
{
    ModulationStep step;
    step.modulationType = type;
    step.startAmplitude = a0;
    step.stopAmplitude = a1;
    step.startFrequency = f0;
    step.stopFrequency = f1;
    step.sweepType = sweep;
    step.sweepTime = seconds;
    return step;
}

// The largest point of a "LIST:VOLT " command, less the 120 V it is centred on.
double ListDepth(const std::string& command)
{
    EXPECT_EQ(command.rfind("LIST:VOLT ", 0), 0u) << command;
    double peak = -1e9;
    for (const std::string& point : SplitAny(command.substr(10), ","))
        peak = std::max(peak, TextToDouble(point));
    return peak - 120;
}

class ModulationRunnerLive : public testing::Test {
protected:
    ModulationRunnerLive()
        : m_runner(&m_gpib.source, {[this](double& v, double& f) {
                                         v = 120;
                                         f = 60;
                                         return m_levels;
                                     },
                                     [this](int index) { m_started.push_back(index); },
                                     [this](bool on) { m_timer = on; }, [this] { ++m_stops; }})
    {
    }
    // Runs steps (a table with its empty trailing row) and returns the commands of the start.
    std::vector<std::string> Start(std::vector<ModulationStep> steps)
    {
        m_runner.SetSteps(std::move(steps));
        m_log.Clear();
        m_runner.Start();
        return m_log.Sent();
    }
    std::vector<std::string> Tick()
    {
        m_log.Clear();
        m_runner.Tick();
        return m_log.Sent();
    }

    ScopedScriptedPrompt m_prompt;
    EmulatedGpibSource m_gpib{"zqib7,5=5203B/22"};
    RecordingCommandLog m_log;
    bool m_levels = true;
    std::vector<int> m_started;
    bool m_timer = false;
    int m_stops = 0;
    CModulationRunner m_runner;
};

TEST_F(ModulationRunnerLive, LinearAmSweepSendsEachSecondsDepthThenEndsAtTheEmptyRow)
{
    const std::vector<std::string> sent = Start({Step(MOD_TYPE_AM, 0.5, 1.5, 2, 2, SWEEP_LINEAR, 10), {0, 0, 0, 0, 0, 0, 0}});
    ASSERT_EQ(sent.size(), kAmSetUp.size() + 2);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 9), kAmSetUp);
    EXPECT_NEAR(ListDepth(sent[9]), 0.5, 0.0006);
    EXPECT_EQ(sent[10], kDwell2Hz);
    EXPECT_TRUE(m_timer);
    EXPECT_EQ(m_started, std::vector<int>{0});

    // Ticks with 9 ... 1 seconds left: depths 0.6 ... 1.4, only the list and its dwell again.
    for (int tick = 1; tick <= 9; ++tick) {
        const std::vector<std::string> program = Tick();
        ASSERT_EQ(program.size(), 2u) << tick;
        EXPECT_NEAR(ListDepth(program[0]), 0.5 + 0.1 * tick, 0.0006) << tick;
        EXPECT_EQ(program[1], kDwell2Hz);
        EXPECT_DOUBLE_EQ(m_runner.Remaining(), 10 - tick);
    }
    // The tenth second ends the step; the empty row after it is no valid step.
    EXPECT_EQ(Tick(), kStopProgram);
    EXPECT_FALSE(m_runner.IsRunning());
    EXPECT_EQ(m_runner.RunningIndex(), -1);
    EXPECT_FALSE(m_timer);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_started, std::vector<int>{0});
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(ModulationRunnerLive, LogRateSweepReachesTenHertzHalfWay)
{
    Start({Step(MOD_TYPE_FM, 1, 1, 1, 100, SWEEP_LOG, 10)});
    for (int tick = 1; tick < 5; ++tick)
        Tick();
    // 10 Hz: 99 points of 5 dwell units.
    const std::vector<std::string> program = Tick();
    ASSERT_EQ(program.size(), 2u);
    EXPECT_EQ(program[1], "LIST:DWELL 0.00100148;:INIT:SEQ1;:TRIG:IMM");
}

TEST_F(ModulationRunnerLive, StepOfTwoAndAHalfSecondsHasTwoTicksAndTheNextStartsOnTheThird)
{
    Start({Step(MOD_TYPE_AM, 1, 1, 2, 2, SWEEP_NONE, 2.5), Step(MOD_TYPE_FM, 1, 1, 2, 2, SWEEP_NONE, 1)});
    for (int tick = 1; tick <= 2; ++tick) {
        const std::vector<std::string> program = Tick();
        ASSERT_EQ(program.size(), 2u) << tick;
        EXPECT_NEAR(ListDepth(program[0]), 1, 0.0006);
    }
    EXPECT_EQ(m_started, std::vector<int>{0});
    const std::vector<std::string> third = Tick();
    EXPECT_EQ(m_started, (std::vector<int>{0, 1}));
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third.front(), "FREQ:MODE LIST;:FREQ:SLEW MAX"); // the FM list program is set up afresh
    EXPECT_TRUE(m_timer);
    // Its one second is over at the next tick, and the table ends there.
    EXPECT_EQ(Tick(), kStopProgram);
    EXPECT_FALSE(m_runner.IsRunning());
}

TEST_F(ModulationRunnerLive, NoneStepSendsTheStopProgramOnceAndNothingOnItsTicks)
{
    EXPECT_EQ(Start({Step(MOD_TYPE_NONE, 1, 1, 2, 2, SWEEP_LINEAR, 3), Step(MOD_TYPE_AM, 1, 1, 2, 2, SWEEP_NONE, 1)}),
              kStopProgram);
    EXPECT_TRUE(Tick().empty());
    EXPECT_TRUE(Tick().empty());
    const std::vector<std::string> next = Tick();
    EXPECT_EQ(m_started, (std::vector<int>{0, 1}));
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), kAmSetUp.front());
}

// Steps the run refuses: it ends where they stand, with the stop program
// and nothing else (no NaN for a logarithm of 0).
TEST_F(ModulationRunnerLive, InvalidStepEndsTheRunWhenReached)
{
    struct Case {
        const char* what;
        ModulationStep step;
    };
    const Case cases[] = {
        {"start frequency 0", Step(MOD_TYPE_AM, 1, 1, 0, 2, SWEEP_NONE, 5)},
        {"stop frequency 0", Step(MOD_TYPE_FM, 1, 1, 2, 0, SWEEP_LINEAR, 5)},
        {"negative depth", Step(MOD_TYPE_AM, -1, 1, 2, 2, SWEEP_NONE, 5)},
        {"sweep time 0", Step(MOD_TYPE_AM, 1, 1, 2, 2, SWEEP_NONE, 0)},
        {"log sweep from depth 0", Step(MOD_TYPE_AM, 0, 1, 2, 2, SWEEP_LOG, 5)},
        {"log sweep to depth 0", Step(MOD_TYPE_FM, 1, 0, 2, 2, SWEEP_LOG, 5)},
    };
    for (const Case& c : cases) {
        m_started.clear();
        Start({Step(MOD_TYPE_AM, 1, 1, 2, 2, SWEEP_NONE, 1), c.step});
        EXPECT_EQ(Tick(), kStopProgram) << c.what;
        EXPECT_EQ(m_started, std::vector<int>{0}) << c.what;
        EXPECT_FALSE(m_runner.IsRunning()) << c.what;
        // The same step first in the table: the run ends at once.
        m_started.clear();
        m_runner.SetSteps({c.step});
        m_log.Clear();
        EXPECT_FALSE(m_runner.Start()) << c.what;
        EXPECT_EQ(m_log.Sent(), kStopProgram) << c.what;
        EXPECT_TRUE(m_started.empty()) << c.what;
    }
    // A linear sweep may start at depth 0.
    EXPECT_TRUE(CModulationRunner::IsValid(Step(MOD_TYPE_AM, 0, 1, 2, 2, SWEEP_LINEAR, 5)));
}

TEST_F(ModulationRunnerLive, WithoutTheMainViewNothingIsSent)
{
    m_levels = false;
    EXPECT_TRUE(Start({Step(MOD_TYPE_AM, 1, 1, 2, 2, SWEEP_NONE, 5)}).empty());
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{IDS_ERROR_COMMUNICATING});
    EXPECT_FALSE(m_runner.IsRunning());
    EXPECT_FALSE(m_timer);
}

TEST(ModulationSweep, DepthAndRateAlongTheStep)
{
    struct Case {
        ModulationStep step;
        double t, depth, rate;
    };
    const Case cases[] = {
        {Step(MOD_TYPE_AM, 0.5, 1.5, 2, 2, SWEEP_LINEAR, 10), 1, 0.6, 2},
        {Step(MOD_TYPE_AM, 0.5, 1.5, 2, 2, SWEEP_LINEAR, 10), 9, 1.4, 2},
        {Step(MOD_TYPE_FM, 1, 1, 1, 100, SWEEP_LOG, 10), 5, 1, 10},
        {Step(MOD_TYPE_FM, 1, 100, 1, 100, SWEEP_LOG, 10), 2.5, std::pow(10, 0.5), std::pow(10, 0.5)},
        {Step(MOD_TYPE_AM, 3, 1, 5, 7, SWEEP_NONE, 10), 6, 3, 5},
    };
    for (const Case& c : cases) {
        double depth = 0;
        double rate = 0;
        CModulationRunner::ValuesAt(c.step, c.t, depth, rate);
        EXPECT_NEAR(depth, c.depth, 1e-12) << c.t;
        EXPECT_NEAR(rate, c.rate, 1e-12) << c.t;
    }
}

} // namespace
