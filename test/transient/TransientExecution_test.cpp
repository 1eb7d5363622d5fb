// Running a transient list: the commands a list turns into, the start and
// abort sequences as the source receives them (over the simulated session's
// command log and over the fake vendor library), the prompts, and the run
// timer on a fake clock.
#include "transient/TransientExecution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "FakeVendorControl.h"
#include "PtyPair.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "transient/TransientList.h"

namespace {

using P = TransientParam;

// Sample spacing in seconds (25 µs) used to quantize measurement offsets: a -0.01 s offset becomes
// -0.01 / 0.000025 = -400 points, as both the quantize and start tests expect.
constexpr double kSampleInterval = 0.000025;

// Exposes the source's capability mask so a test can switch which optional commands (dc offset,
// peak current) the download is allowed to send.
class TestableSource : public CACPowerSource {
public:
    void SetCapabilities(int capabilities) { m_capabilities = capabilities; }
};

// The example list: three 0.1 s steps at 120, 100 and 120 V from a source at
// 120 V and 60 Hz, only the voltage (with its slew) programmed step by step.
void BuildThreeStepList(CTransientList& list)
{
    CTransientListStep& initial = list.InitialState();
    initial.SetValue(P::Voltage, 120);
    initial.SetValue(P::Frequency, 60);
    initial.SetValue(P::VoltageSlew, TRANSIENT_SLEW_IMMEDIATE);
    initial.SetValue(P::FrequencySlew, TRANSIENT_SLEW_IMMEDIATE);
    initial.SetValue(P::DcOffsetSlew, TRANSIENT_SLEW_IMMEDIATE);
    list.MaxLimits().SetValue(P::Voltage, 300);
    list.MaxLimits().SetValue(P::Frequency, 1000);
    // ResizeWithDefaults fills the three steps; the expected download shows each one with a 0.1 s
    // dwell and an immediate voltage slew sent as 9.9e+37.
    list.ResizeWithDefaults(3);
    // Codes 3 to 11 leave the list and then Voltage is put back. The expected download lists both
    // VOLT and VOLT:SLEW, so that one call brings the voltage slew back too, while codes 5 to 11
    // stay in FIX mode.
    for (int code = 3; code <= 11; ++code)
        list.SetParamInList(static_cast<P>(code), false);
    const double volts[] = {120, 100, 120};
    for (int i = 0; i < 3; ++i)
        list.SetStepValue(P::Voltage, i, volts[i]);
    list.SetParamInList(P::Voltage, true);
}

// The step is one-based (MeasureAt(1) marks the first TTLT entry) and the offset is in seconds
// from that step's start; mode and repeat count keep their defaults.
TransientRunSettings MeasureAt(int step, double offset = 0)
{
    TransientRunSettings settings;
    settings.measurementEnabled = true;
    settings.measurementStep = step;
    settings.measurementOffset = offset;
    return settings;
}

// The download for BuildThreeStepList measuring at step 2, without its closing error query. The
// dwell list comes first, then each parameter's mode (LIST with its values, or FIX), then the
// trigger-out marks and auto stepping. Numbers are right-aligned to 8 characters.
const std::vector<std::string> kThreeStepDownload = {
    "LIST:DWEL      0.1,      0.1,      0.1",
    "VOLT:MODE LIST",
    "LIST:VOLT      120,      100,      120",
    "VOLT:SLEW:MODE LIST",
    "LIST:VOLT:SLEW  9.9e+37,  9.9e+37,  9.9e+37",
    "FREQ:MODE FIX",
    "FREQ:SLEW:MODE FIX",
    "VOLT:OFFS:MODE FIX",
    "VOLT:OFFS:SLEW:MODE FIX",
    "PHAS:MODE FIX",
    "CURR:PEAK:MODE FIX",
    "FUNC:MODE FIX",
    "LIST:TTLT OFF,ON,OFF",
    "LIST:STEP AUTO",
};

// ---- over the simulated session ----

class SimulatedDownload : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulated session's commands are captured by the RecordingCommandLog member, which
        // the tests read back through log.Sent().
        ASSERT_EQ(source.OpenGpib(Simulation, "zqib7", 5, 5000), IO_OK);
        BuildThreeStepList(list);
    }

    // The fake clock and the scripted prompt take the place of the Clock service and the dialogs
    // for the fixture's lifetime, so sleeps and messages can be checked without waiting.
    FakeClock clock;
    ScopedService<Clock> clockScope{clock};
    ScopedScriptedPrompt prompt;
    RecordingCommandLog log;
    TestableSource source;
    CTransientList list;
    // Declared last, so the source and list it refers to are constructed before it and destroyed
    // after it.
    CTransientExecution run{source, list};
};

TEST_F(SimulatedDownload, ThreeStepListSendsItsCommandsInOrder)
{
    // A successful download returns 0 and ends with exactly one error query; on the simulated
    // session it neither sleeps nor prompts.
    EXPECT_EQ(run.DownloadList(MeasureAt(2)), 0);
    std::vector<std::string> expected = kThreeStepDownload;
    expected.push_back("SYST:ERR?");
    EXPECT_EQ(log.Sent(), expected);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(SimulatedDownload, CapabilityGateKeepsDcOffsetAndPeakCurrentFromSourcesWithout)
{
    // Each case gives a capability mask and whether codes 5 to 11 are listed, together with the
    // commands expected before the trigger-out marks.
    struct Case {
        const char* what;
        int capabilities;
        bool allListed;
        std::vector<std::string> sent; // before "LIST:TTLT"
    };
    const std::string dwell = "LIST:DWEL      0.1,      0.1,      0.1";
    const std::string volts = "LIST:VOLT      120,      100,      120";
    const std::string slews = "LIST:VOLT:SLEW  9.9e+37,  9.9e+37,  9.9e+37";
    const std::string freqs = "LIST:FREQ       60,       60,       60";
    const std::string freqSlews = "LIST:FREQ:SLEW  9.9e+37,  9.9e+37,  9.9e+37";
    const std::string phases = "LIST:PHAS        0,        0,        0";
    const std::string shapes = "LIST:SHAP SINUSOID, SINUSOID, SINUSOID";
    // Without CAP_DC_OFFSET and CAP_PEAK_CURRENT, the VOLT:OFFS and CURR:PEAK commands disappear
    // in fixed mode. In listed mode only their value lists are left out.
    const Case cases[] = {
        {"fixed, dc offset and peak current", CAP_DC_OFFSET | CAP_PEAK_CURRENT, false,
         {dwell, "VOLT:MODE LIST", volts, "VOLT:SLEW:MODE LIST", slews, "FREQ:MODE FIX", "FREQ:SLEW:MODE FIX",
          "VOLT:OFFS:MODE FIX", "VOLT:OFFS:SLEW:MODE FIX", "PHAS:MODE FIX", "CURR:PEAK:MODE FIX", "FUNC:MODE FIX"}},
        {"fixed, neither", CAP_VOLT_RANGE, false,
         {dwell, "VOLT:MODE LIST", volts, "VOLT:SLEW:MODE LIST", slews, "FREQ:MODE FIX", "FREQ:SLEW:MODE FIX",
          "PHAS:MODE FIX", "FUNC:MODE FIX"}},
        {"listed, dc offset and peak current", CAP_DC_OFFSET | CAP_PEAK_CURRENT, true,
         {dwell, "VOLT:MODE LIST", volts, "VOLT:SLEW:MODE LIST", slews, "FREQ:MODE LIST", freqs,
          "FREQ:SLEW:MODE LIST", freqSlews, "VOLT:OFFS:MODE LIST", "LIST:VOLT:OFFS        0,        0,        0",
          "VOLT:OFFS:SLEW:MODE LIST", "LIST:VOLT:OFFS:SLEW  9.9e+37,  9.9e+37,  9.9e+37", "PHAS:MODE LIST", phases,
          "CURR:PEAK:MODE LIST", "LIST:CURR        0,        0,        0", "FUNC:MODE LIST", shapes}},
        // The mode commands go out anyway; the source then reports the
        // lists of different lengths.
        {"listed, neither", CAP_VOLT_RANGE, true,
         {dwell, "VOLT:MODE LIST", volts, "VOLT:SLEW:MODE LIST", slews, "FREQ:MODE LIST", freqs,
          "FREQ:SLEW:MODE LIST", freqSlews, "VOLT:OFFS:MODE LIST", "VOLT:OFFS:SLEW:MODE LIST", "PHAS:MODE LIST", phases,
          "CURR:PEAK:MODE LIST", "FUNC:MODE LIST", shapes}},
    };
    for (const Case& c : cases) {
        source.SetCapabilities(c.capabilities);
        // Voltage and its slew (codes 3 and 4) stay listed from the fixture; only the later codes
        // switch between LIST and FIX from case to case.
        for (int code = 5; code <= 11; ++code)
            list.SetParamInList(static_cast<P>(code), c.allListed);
        // The fixture's run and source carry over between cases, so the log is cleared to compare
        // one download at a time.
        log.Clear();
        run.DownloadList(MeasureAt(2));
        std::vector<std::string> expected = c.sent;
        expected.insert(expected.end(), {"LIST:TTLT OFF,ON,OFF", "LIST:STEP AUTO", "SYST:ERR?"});
        EXPECT_EQ(log.Sent(), expected) << c.what;
    }
}

TEST_F(SimulatedDownload, TtltMarksOnlyTheMeasurementStep)
{
    struct Case {
        TransientRunSettings settings;
        const char* command;
    };
    TransientRunSettings disabled = MeasureAt(2);
    disabled.measurementEnabled = false;
    // The marks have one entry per step, ON only at the measurement step. A step past the count
    // marks none, and a disabled measurement sends a single OFF.
    const Case cases[] = {
        {MeasureAt(1), "LIST:TTLT ON,OFF,OFF"},
        {MeasureAt(3), "LIST:TTLT OFF,OFF,ON"},
        {MeasureAt(4), "LIST:TTLT OFF,OFF,OFF"}, // beyond the count: never triggers
        {disabled, "LIST:TTLT OFF"},
    };
    for (const Case& c : cases) {
        log.Clear();
        run.DownloadList(c.settings);
        const auto& sent = log.Sent();
        ASSERT_GE(sent.size(), 3u);
        // The marks line is third from the end, followed by LIST:STEP AUTO and the error query.
        EXPECT_EQ(sent[sent.size() - 3], c.command);
    }
}

TEST_F(SimulatedDownload, NonFiniteValuesGoOutAsInfinity)
{
    // GetStep is zero-based, so these are the second and third steps. Infinity and NaN both go out
    // as 9.9e+37, the same text the immediate slews use.
    list.GetStep(1)->SetValue(P::Duration, std::numeric_limits<double>::infinity());
    list.GetStep(2)->SetValue(P::Duration, std::numeric_limits<double>::quiet_NaN());
    run.DownloadList(MeasureAt(2));
    EXPECT_EQ(log.Sent().front(), "LIST:DWEL      0.1,  9.9e+37,  9.9e+37");
}

// A list built in memory (not through the editor or a file) with a name
// that carries a second command: refused before anything is sent.
TEST_F(SimulatedDownload, WaveformNameOutsideTheSyntaxSendsNothing)
{
    // Every step gets a name so the waveform list is complete; only the second name carries a
    // semicolon and a second command.
    for (int i = 0; i < list.GetStepCount(); ++i)
        list.GetStep(i)->SetText(P::Waveform, i == 1 ? "SINUSOID;:OUTP OFF" : "SINUSOID");
    list.SetParamInList(P::Waveform, true);
    // The name check happens before any write. It returns SRC_OUT_OF_LIMITS and reports through
    // one prompt that starts with BUILD_ERROR_PREFIX and quotes the rule.
    EXPECT_EQ(run.DownloadList(MeasureAt(2)), SRC_OUT_OF_LIMITS);
    EXPECT_TRUE(log.Sent().empty());
    EXPECT_EQ(prompt.Texts(),
              std::vector<std::string>{std::string(CTransientExecution::BUILD_ERROR_PREFIX) +
                                       " \"SINUSOID;:OUTP OFF\" is not a valid waveform name (a letter, then "
                                       "letters, digits or underscores, at most 12 characters)."});
}

TEST_F(SimulatedDownload, NothingProgrammedWritesNothing)
{
    // Codes 2 to 11 include Duration, so even the dwell list is dropped. With nothing to program
    // there is no error query, and the result is still 0.
    for (int code = 2; code <= 11; ++code)
        list.SetParamInList(static_cast<P>(code), false);
    EXPECT_EQ(run.DownloadList(MeasureAt(2)), 0);
    EXPECT_TRUE(log.Sent().empty());
}

TEST(QuantizeMeasurementOffset, WholePointsWithinTheLimits)
{
    struct Case {
        double offset;
        int points;
        double quantized;
    };
    // points is offset / 0.000025 cut toward zero, and the cases show it clamped at -4095 and
    // 1000000; the offset is then rewritten as points times the interval. So -1 s gives -40000,
    // clamped to -4095, which is -0.102375 s; 100 s gives 4000000, clamped to 1000000, which is 25
    // s; 0.0000374 s gives 1.496, so 1 point.
    const Case cases[] = {
        {-0.01, -400, -0.01},
        {-1, -4095, -0.102375},
        {-0.102375, -4095, -0.102375}, // quantizing twice changes nothing
        {0.3, 12000, 0.3},
        {0.0000374, 1, 0.000025},      // toward zero
        {-0.0000374, -1, -0.000025},
        {100, 1000000, 25},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        TransientRunSettings settings = MeasureAt(1, c.offset);
        // A static call that works on the settings alone, so no fixture or source is needed.
        CTransientExecution::QuantizeMeasurementOffset(settings, kSampleInterval);
        EXPECT_EQ(settings.measurementOffsetPoints, c.points) << c.offset;
        EXPECT_NEAR(settings.measurementOffset, c.quantized, 1e-12) << c.offset;
    }
}

// ---- over the fake vendor library: the source answers ----

class TransientRun : public testing::Test {
protected:
    void SetUp() override
    {
        // Vendor GPIB goes through FakeVendorControl, which records each write and replays the
        // answers set for each query.
        ASSERT_EQ(source.OpenGpib(VendorGpib, "zqib7", 5, 5000), IO_OK);
        source.SetCapabilities(CAP_DC_OFFSET | CAP_PEAK_CURRENT);
        // By default the output is on and the error queue is empty, so each start passes its
        // checks unless a test changes an answer.
        fake.SetAnswer("OUTP:STAT?", "1\n");
        fake.SetAnswer("SYST:ERR?", "+0,\"No error\"\n");
        // Writes made while opening are counted, so Sent() returns only what the code under test
        // wrote afterward.
        m_writesAtOpen = fake.Writes().size();
        BuildThreeStepList(list);
    }
    std::vector<std::string> Sent()
    {
        const auto all = fake.WrittenTexts();
        return {all.begin() + static_cast<long>(m_writesAtOpen), all.end()};
    }
    // What was sent after the download's "LIST:STEP AUTO" and its first error query.
    std::vector<std::string> SentAfterDownload()
    {
        const auto sent = Sent();
        // at + 2 skips LIST:STEP AUTO and the error query right after it. Without the marker, the
        // result is empty.
        auto at = std::find(sent.begin(), sent.end(), "LIST:STEP AUTO");
        if (at == sent.end())
            return {};
        return {at + 2, sent.end()};
    }

    FakeClock clock;
    ScopedService<Clock> clockScope{clock};
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake;
    TestableSource source;
    CTransientList list;
    CTransientExecution run{source, list};

private:
    size_t m_writesAtOpen = 0;
};

TEST_F(TransientRun, OnceWithMeasurementSendsTheStartSequence)
{
    // Starting the clock at 1000 ms shows that the ticks are absolute: the end is 1000 + 3 × 100
    // ms = 1300, and step 2 begins 100 ms in, at 1100.
    clock.Advance(1000);
    TransientRunSettings settings = MeasureAt(2);
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);

    // Before the download, the start checks the output state, empties the error queue, puts the
    // transient trigger on the bus and aborts any running list.
    std::vector<std::string> expected = {"OUTP:STAT?", "SYST:ERR?", "TRIG:TRAN:SOUR BUS", "ABORT"};
    expected.insert(expected.end(), kThreeStepDownload.begin(), kThreeStepDownload.end());
    // After the download's error query: trigger-out on from the list marks, sync trigger setup,
    // zero offset points, acquisition armed on TTLT (SEQ3) before the list (SEQ1), a count of 1,
    // then a final error query and the immediate trigger.
    expected.insert(expected.end(),
                    {"SYST:ERR?", "OUTP:TTLT:STAT ON", "OUTP:TTLT:SOUR LIST", "TRIG:SYNC:SOUR PHASE",
                     "TRIG:SYNC:PHAS 0.0", "TRIG:TRAN:DEL 0", "Sens:Swe:Offs:Poin 0", "TRIG:ACQ:SOUR TTLT",
                     "INIT:IMM:SEQ3", "LIST:COUN 1", "INIT:IMM:SEQ1", "TRIG:TRAN:SOUR BUS", "SYST:ERR?", "TRIG:IMM"});
    EXPECT_EQ(Sent(), expected);
    EXPECT_TRUE(run.IsRunning());
    EXPECT_EQ(run.EndTick(), 1300u);
    EXPECT_TRUE(run.IsMeasurementPending());
    EXPECT_EQ(run.MeasurementTick(), 1100u); // start of step 2
    // Once mode also writes a repeat count of 1 into the list itself.
    EXPECT_EQ(list.GetRepeatCount(), 1);
    EXPECT_TRUE(clock.Sleeps().empty()); // no waits over GPIB
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(TransientRun, ExecutionModesSendTheirCountAndTrigger)
{
    struct Case {
        const char* what;
        ExecutionMode mode;
        int repeatTimes;
        std::vector<std::string> sent;
        int repeatCount;
        uint32_t endTick;
    };
    // The cases run back to back with the clock at 0, so the end tick is repeats × 300 ms: 300 for
    // once, 1500 for repeat 5. Synchronous repeat runs continuously with an immediate trigger
    // source, stores 2000000000 as the repeat count and ends at 2147483647. Once ignores
    // repeatTimes 7.
    const Case cases[] = {
        {"once", ExecutionMode::Once, 7, {"LIST:COUN 1", "INIT:IMM:SEQ1", "TRIG:TRAN:SOUR BUS"}, 1, 300},
        {"repeat 5", ExecutionMode::Repeat, 5, {"LIST:COUN 5", "INIT:IMM:SEQ1", "TRIG:TRAN:SOUR BUS"}, 5, 1500},
        {"synchronous repeat", ExecutionMode::SynchronousRepeat, 5,
         {"LIST:COUN 1", "INIT:CONT:SEQ1 1", "TRIG:TRAN:SOUR IMM"}, 2000000000, 2147483647u},
    };
    for (const Case& c : cases) {
        TransientRunSettings settings = MeasureAt(2);
        settings.measurementEnabled = false;
        settings.mode = c.mode;
        settings.repeatTimes = c.repeatTimes;
        // Only this case's writes are compared, taken from the command after TRIG:TRAN:DEL 0.
        const size_t before = Sent().size();
        ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started) << c.what;
        const auto all = Sent();
        const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        const auto at = std::find(sent.begin(), sent.end(), "TRIG:TRAN:DEL 0");
        ASSERT_NE(at, sent.end()) << c.what;
        std::vector<std::string> expected = c.sent;
        expected.insert(expected.end(), {"SYST:ERR?", "TRIG:IMM"});
        // No acquisition commands with the measurement disabled.
        EXPECT_EQ(std::vector<std::string>(at + 1, sent.end()), expected) << c.what;
        EXPECT_EQ(list.GetRepeatCount(), c.repeatCount) << c.what;
        EXPECT_EQ(run.EndTick(), c.endTick) << c.what;
        EXPECT_FALSE(run.IsMeasurementPending()) << c.what;
    }
}

TEST_F(TransientRun, PreTriggerOffsetArmsEarlierAndWaits)
{
    clock.Advance(1000);
    // -0.01 s becomes -400 points, written back into the caller's settings. The start sleeps once,
    // for 15 ms, before it triggers.
    TransientRunSettings settings = MeasureAt(2, -0.01);
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);
    const auto sent = Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Sens:Swe:Offs:Poin -400"), sent.end());
    EXPECT_EQ(clock.Sleeps(), std::vector<int>{15});
    EXPECT_EQ(settings.measurementOffsetPoints, -400);
    // The fake clock moved by the wait: start 1015, step 2 at 0.1 s, 10 ms earlier.
    EXPECT_EQ(run.MeasurementTick(), 1105u);
}

TEST_F(TransientRun, PromptsLetTheUserStopBeforeAnythingIsSent)
{
    // 10 s on a 0.3 s list: asked even with the measurement disabled.
    TransientRunSettings late = MeasureAt(2, 10);
    late.measurementEnabled = false;
    // Answering No to the offset question declines before even the output query is written.
    prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_EQ(run.StartTransient(late, kSampleInterval), CTransientExecution::StartResult::Declined);
    ASSERT_EQ(prompt.Texts(), std::vector<std::string>{CTransientExecution::MSG_OFFSET_EXCEEDS_LIST});
    EXPECT_EQ(prompt.Messages()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(Sent().empty());

    // On the second start the output reads as off; declining that prompt leaves the output query
    // as the only write.
    fake.SetAnswer("OUTP:STAT?", "0\n");
    prompt.QueueAnswer(PromptAnswer::No);
    TransientRunSettings settings = MeasureAt(2);
    EXPECT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Declined);
    EXPECT_EQ(prompt.Texts().back(), CTransientExecution::MSG_OUTPUT_OFF);
    EXPECT_EQ(Sent(), std::vector<std::string>{"OUTP:STAT?"});
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(TransientRun, SourceErrorAfterDownloadStopsTheStart)
{
    // The answers are consumed in order: the pre-download clear reads +0, the query after the
    // download gets error 600, and the next read gets +0 and ends the loop.
    fake.ClearAnswers("SYST:ERR?");
    fake.Answer("SYST:ERR?", "+0,\"No error\"\n");                     // the queue emptied first
    fake.Answer("SYST:ERR?", "+600,\"Systems in mode:list have different lengths\"\n");
    fake.Answer("SYST:ERR?", "+0,\"No error\"\n");
    TransientRunSettings settings = MeasureAt(2);
    EXPECT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::SourceRefused);
    // The prompt shows the source's message text, without its number or quotes, after a fixed
    // lead-in.
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{
                                  "Errors occurred during transient download Systems in mode:list have different lengths"});
    // Nothing after the download: the queue read until it answered 0.
    EXPECT_EQ(SentAfterDownload(), std::vector<std::string>{"SYST:ERR?"});
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(TransientRun, FailedErrorQueryDuringDownloadIsReportedWithItsNumber)
{
    // Every error query fails with code 12, so the download's error read fails. The call returns
    // nonzero and reports once.
    fake.FailCommand("SYST:ERR?", 12, "Device timeout");
    const int error = run.DownloadList(MeasureAt(2));
    EXPECT_NE(error, 0);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    const std::string& text = prompt.Messages()[0].text;
    // rfind(prefix, 0) == 0 checks that the text starts with the build-error prefix and a space.
    EXPECT_EQ(text.rfind(std::string(CTransientExecution::BUILD_ERROR_PREFIX) + " ", 0), 0u) << text;
    EXPECT_NE(text.find("Device timeout"), std::string::npos) << text;
}

TEST_F(TransientRun, FailedWriteEndsTheSequenceWithItsText)
{
    // The failing write comes after the download. The start returns Failed, shows a single
    // error-icon prompt with the library's text, never sends TRIG:IMM and does not stay running.
    fake.FailCommand("OUTP:TTLT:STAT ON", 12, "Device timeout");
    TransientRunSettings settings = MeasureAt(2);
    EXPECT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Failed);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].icon, PromptIcon::Error);
    EXPECT_NE(prompt.Messages()[0].text.find("Device timeout"), std::string::npos) << prompt.Messages()[0].text;
    const auto sent = Sent();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "TRIG:IMM"), sent.end());
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(TransientRun, TimerFetchesTheMeasurementThenEndsTheRun)
{
    // The measurement tick is start 0 + 100 ms for step 1 + 50 ms offset = 150.
    TransientRunSettings settings = MeasureAt(2, 0.05); // at 0.15 s of a 0.3 s run
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);
    int fetches = 0;
    const auto fetch = [&] { ++fetches; };
    struct Tick {
        int advanceMs;
        CTransientExecution::TickResult result;
        int fetches;
    };
    // The fetch fires once, on the first tick strictly past 150 ms. The run finishes exactly at
    // the 300 ms end tick.
    const Tick ticks[] = {
        {100, CTransientExecution::TickResult::Running, 0},
        {50, CTransientExecution::TickResult::Running, 0},  // at the measurement tick, not past it
        {1, CTransientExecution::TickResult::Running, 1},
        {100, CTransientExecution::TickResult::Running, 1}, // 251 ms
        {49, CTransientExecution::TickResult::Finished, 1}, // 300 ms: the end tick
    };
    for (const Tick& tick : ticks) {
        clock.Advance(tick.advanceMs);
        EXPECT_EQ(run.OnTransientTimer(fetch), tick.result) << clock.NowTicks();
        EXPECT_EQ(fetches, tick.fetches) << clock.NowTicks();
    }
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(TransientRun, TimerWaitsForAMeasurementAfterTheEnd)
{
    prompt.QueueAnswer(PromptAnswer::Yes);
    // A 5 s offset on step 1 falls after the 0.3 s list, so the offset prompt is answered Yes to
    // go on.
    TransientRunSettings settings = MeasureAt(1, 5); // beyond the 0.3 s list
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);
    int fetches = 0;
    clock.Advance(400);
    EXPECT_EQ(run.OnTransientTimer([&] { ++fetches; }), CTransientExecution::TickResult::Running);
    EXPECT_FALSE(run.IsRunning()); // the run is over, the measurement is not
    // The measurement tick is 5000 ms; 400 + 4601 = 5001 is past it, so the fetch runs and the
    // timer reports Finished.
    clock.Advance(4601);
    EXPECT_EQ(run.OnTransientTimer([&] { ++fetches; }), CTransientExecution::TickResult::Finished);
    EXPECT_EQ(fetches, 1);
}

TEST_F(TransientRun, TickCounterWrapDoesNotEndTheRun)
{
    // The start lands 200 ms below the counter's wrap, so the end tick wraps around to 100. The
    // timer must go by elapsed ticks: 250 ms in (50 after the wrap) is still Running, and 300 ms
    // in is Finished.
    clock.Advance(-200); // 200 ms before the counter wraps
    TransientRunSettings settings = MeasureAt(2);
    settings.measurementEnabled = false;
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);
    clock.Advance(250);
    // An empty callback is enough because the measurement is disabled and no fetch is due.
    EXPECT_EQ(run.OnTransientTimer({}), CTransientExecution::TickResult::Running);
    clock.Advance(50);
    EXPECT_EQ(run.OnTransientTimer({}), CTransientExecution::TickResult::Finished);
}

TEST_F(TransientRun, AbortStopsTheListAndForgetsTheRun)
{
    TransientRunSettings settings = MeasureAt(2);
    ASSERT_EQ(run.StartTransient(settings, kSampleInterval), CTransientExecution::StartResult::Started);
    const size_t before = Sent().size();
    // Abort stops continuous initiation, returns the trigger to the bus and aborts the list, then
    // clears both the running and the pending-measurement state.
    run.AbortTransient();
    const auto all = Sent();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<std::string>{"INIT:CONT:SEQ1 0", "TRIG:TRAN:SOUR BUS", "ABORT"}));
    EXPECT_FALSE(run.IsRunning());
    EXPECT_FALSE(run.IsMeasurementPending());
}

// ---- over the serial port ----

TEST(TransientSerial, DownloadWaitsForTheSourceBeforeReadingItsErrors)
{
    // The pty pair stands in for port 7, so the source's serial writes can be read and answered
    // from another thread.
    constexpr int kCom = 7;
    FakeClock clock;
    ScopedService<Clock> clockScope{clock};
    ScopedScriptedPrompt prompt;
    PtyPair pty(kCom);
    TestableSource source;
    ASSERT_EQ(source.OpenWithSettings(SerialPort, "", 5, 500, 0, 9600, 0, kCom), 0);
    // Drains whatever the open wrote, so the thread sees only the download's traffic.
    pty.Received();
    CTransientList list;
    BuildThreeStepList(list);
    CTransientExecution run(source, list);
    // The source answers the error query once it has come.
    std::thread instrument([&pty] {
        std::string received;
        for (int i = 0; i < 100 && received.find("SYST:ERR?\n") == std::string::npos; ++i)
            received += pty.Received(50);
        pty.Send("+0,\"No error\"\n");
    });
    // Sleeps from before the download are excluded. Over serial the download sleeps 1500 ms
    // exactly once; the simulated and GPIB tests above expect no sleeps.
    const size_t sleepsBefore = clock.Sleeps().size();
    EXPECT_EQ(run.DownloadList(MeasureAt(2)), 0);
    instrument.join();
    const std::vector<int> sleeps(clock.Sleeps().begin() + static_cast<long>(sleepsBefore), clock.Sleeps().end());
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1500), 1);
    EXPECT_TRUE(prompt.Messages().empty());
}

} // namespace
