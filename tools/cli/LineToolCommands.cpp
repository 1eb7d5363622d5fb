/*
 * Implements three commands that use the external measurement input and line tests: running a
 * modulation profile, one transfer-time test and one phase-difference measurement. ParseOptions
 * handles their "--name VALUE" options, checking each value against a range. The transfer-time and
 * phase-difference commands start from settings loaded from the profile, let options override
 * them, and save them back after use. The modulation run drives CModulationRunner from a polling
 * loop that sleeps in short slices so Ctrl+C is noticed quickly. It reports each step, records the
 * run, and returns 130 when interrupted.
 */
#include "LineToolCommands.h"

#include <cmath>
#include <iterator>
#include <map>
#include <optional>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliRunRecord.h"
#include "CliProgress.h"
#include "InterruptGuard.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "tests/ModulationProfileFile.h"
#include "tests/ModulationRunner.h"
#include "tests/PhaseDifferenceMeasurement.h"
#include "tests/PowerLineSettings.h"
#include "tests/PowerLineTexts.h"
#include "tests/TransferTimeTest.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

constexpr int kExitInterrupted = 130;
// Interruption is checked every 50 ms within each runner timer period.
constexpr int kPollMs = 50;

// "--name VALUE" options with a range each; the values found go into the
// doubles they point to. False with a message for a bad word.
struct NumberOption {
    const char* name;
    double minimum;
    double maximum;
    double* value;
};

bool ParseOptions(const std::vector<std::string>& words, size_t first, std::initializer_list<NumberOption> options,
                  std::map<std::string, bool>& flags, std::ostream& err)
{
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Words preset as keys in flags are switches. Any other word must name a numeric option
        // and be followed by its value.
        if (flags.count(word)) {
            flags[word] = true;
            continue;
        }
        const NumberOption* option = nullptr;
        for (const NumberOption& o : options)
            if (word == o.name)
                option = &o;
        if (!option) {
            err << "unknown option \"" << word << "\"\n";
            return false;
        }
        // A missing value word counts as a bad number. The negated range test also rejects NaN. A
        // repeated option keeps the last value given.
        const auto number = i + 1 < words.size() ? ParseNumber(words[i + 1]) : std::nullopt;
        if (!number || !(*number >= option->minimum && *number <= option->maximum)) {
            err << Format("%s takes a number from %.15g to %.15g\n", option->name, option->minimum, option->maximum);
            return false;
        }
        *option->value = *number;
        // Skips the value word that was just consumed.
        ++i;
    }
    return true;
}

bool HasExternalInput(CliContext& c)
{
    if (c.source.GetCapabilities() & CAP_EXT_INPUT)
        return true;
    c.err << "The source has no external measurement input.\n";
    return false;
}

// ---- modulation run ----

const char* TypeName(int type) { return type == MOD_TYPE_AM ? "AM" : type == MOD_TYPE_FM ? "FM" : "None"; }
const char* SweepName(int type) { return type == SWEEP_LINEAR ? "Linear" : type == SWEEP_LOG ? "Log" : "None"; }

std::string StepLine(int index, int count, const ModulationStep& s)
{
    return Format("step %d of %d: %s, ampl %.4f to %.4f, freq %.3f to %.3f Hz, sweep %s, %.3f sec", index + 1, count,
                  TypeName(s.modulationType), s.startAmplitude, s.stopAmplitude, s.startFrequency, s.stopFrequency,
                  SweepName(s.sweepType), s.sweepTime);
}

// The steps before the empty rows (all fields 0) at the profile's end.
int CountUntilTrailingEmptySteps(const std::vector<ModulationStep>& steps)
{
    // A step counts as empty only when all seven fields are zero.
    const auto empty = [](const ModulationStep& s) {
        return s.startFrequency == 0 && s.stopFrequency == 0 && s.startAmplitude == 0 && s.stopAmplitude == 0 &&
               s.sweepTime == 0 && s.modulationType == 0 && s.sweepType == 0;
    };
    size_t count = steps.size();
    // Example: with five steps where the last two are empty, the count is 3. An all-empty profile
    // gives 0.
    while (count > 0 && empty(steps[count - 1]))
        --count;
    return static_cast<int>(count);
}

bool ReadProfile(const std::string& path, std::vector<ModulationStep>& steps, std::ostream& err)
{
    std::string detail;
    switch (CModulationProfileFile::Read(path, steps, &detail)) {
    case ModulationFileStatus::Ok:
        return true;
    case ModulationFileStatus::CannotOpen:
        err << IDS_ERROR_OPENING_FILE << ' ' << path << '\n';
        return false;
    case ModulationFileStatus::WrongHeader:
        err << path << " is not a modulation profile\n";
        return false;
    case ModulationFileStatus::InvalidData:
        err << path << " is not a valid modulation profile" << (detail.empty() ? "" : ": " + detail) << '\n';
        return false;
    }
    // Reached only for a status outside the listed cases, and treated as a read failure.
    return false;
}

int RunModulationProfile(CliContext& c)
{
    // The first operand must be "run" and the second is the profile path. Any words after the path
    // go through ParseOptions.
    if (c.operands[0] != "run" || c.operands.size() < 2) {
        c.err << "usage: acsrc-cli modulation run FILE.mpf [--yes]\n";
        return CLI_USAGE;
    }
    std::map<std::string, bool> flags;
    if (!ParseOptions(c.operands, 2, {}, flags, c.err))
        return CLI_USAGE;
    std::vector<ModulationStep> steps;
    if (!ReadProfile(c.operands[1], steps, c.err))
        return CLI_USAGE;
    // The dialog saves its table's trailing empty row as a step: a run that
    // ends there has run every step.
    const int count = CountUntilTrailingEmptySteps(steps);
    if (count == 0) {
        c.err << c.operands[1] << " has no step to run\n";
        return CLI_USAGE;
    }
    const double volts = c.source.GetVoltage();
    const double hertz = c.source.GetFrequency();
    // With the output off, the run starts only after a Yes. Otherwise the command exits 1 before
    // anything is sent to the source.
    if (c.source.GetOutputState() == 0 &&
        ShowPrompt(IDS_OUTPUT_OFF_MODULATION, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        c.err << "The profile was not started.\n";
        return CLI_FAILURE;
    }

    int lastStarted = -1;
    CCliRunRecord record(c.arguments, c.err);
    record.Start("modulation", c.operands[1], Format("%d step(s)", count), c.source);
    // The first callback returns the voltage and frequency read before the run and reports
    // success. The second records the index of the step just started, logs it, and prints its
    // line.
    CModulationRunner runner(&c.source, {[&](double& v, double& f) {
                                             v = volts;
                                             f = hertz;
                                             return true;
                                         },
                                         [&](int k) {
                                             lastStarted = k;
                                             const std::string line = StepLine(k, count, steps[static_cast<size_t>(k)]);
                                             record.StepStarted(Format("step %d", k + 1), line);
                                             c.out << line << '\n' << std::flush;
                                         },
                                         nullptr, nullptr});
    runner.SetSteps(steps);
    // The guard is created just before Start, and its destructor restores the previous signal
    // handling on every return below.
    CInterruptGuard interruptGuard;
    runner.Start();
    Clock& clock = CurrentClock();
    CCliProgress progress(c.err, "modulation");
    while (runner.IsRunning()) {
        // Each period is slept in 50 ms slices. For a 120 ms period the slices end at 50, 100 and
        // 150 ms, so one wait can run up to 49 ms long.
        for (int waited = 0; waited < CModulationRunner::TIMER_PERIOD_MS && !CInterruptGuard::Requested();
             waited += kPollMs)
            clock.Sleep(kPollMs);
        if (CInterruptGuard::Requested()) {
            runner.StopRun();
            c.out << "aborted\n" << std::flush;
            record.Finish(RECORD_STOPPED);
            return kExitInterrupted;
        }
        runner.Tick();
        progress.Report(lastStarted, count);
    }
    // The runner stopped before the last counted step. With count 4 and lastStarted 1, step 3 is
    // reported invalid. When no step started, step 1 is.
    if (lastStarted + 1 < count) {
        const std::string invalid = Format("step %d is not a valid step: the run ends there", lastStarted + 2);
        c.out << invalid << '\n' << std::flush;
        record.StepStarted(Format("step %d", lastStarted + 2), "not a valid step");
        record.Finish(RECORD_FAIL, invalid);
        return CLI_FAILURE;
    }
    c.out << "finished\n" << std::flush;
    record.Finish(RECORD_PASS);
    return CLI_OK;
}

// ---- transfer-time ----

int RunTransferTime(CliContext& c)
{
    using T = CTransferTimeTest;
    TransferTimeSettings s = TransferTimeSettings::Load(CurrentProfile());
    // The default of 10 ms per division must itself be one of the timebase entries checked below.
    double msPerDiv = 10;
    // -1 means the pretrigger time is derived from the timebase. The option's range of 0 to 10
    // keeps a user from entering this value.
    double pretrigger = -1;
    std::map<std::string, bool> flags;
    if (!ParseOptions(c.operands, 0,
                      {{"--ms-per-div", 0.5, 170, &msPerDiv},
                       {"--pretrigger", 0, 10, &pretrigger},
                       {"--duration", T::DURATION_RANGE.minimum, T::DURATION_RANGE.maximum, &s.duration},
                       {"--level", T::LEVEL_RANGE.minimum, T::LEVEL_RANGE.maximum, &s.level},
                       {"--angle", T::ANGLE_RANGE.minimum, T::ANGLE_RANGE.maximum, &s.angle},
                       {"--threshold", T::THRESHOLD_RANGE.minimum, T::THRESHOLD_RANGE.maximum, &s.threshold},
                       {"--min-width", T::MIN_WIDTH_RANGE.minimum, T::MIN_WIDTH_RANGE.maximum, &s.minPulseWidth}},
                      flags, c.err))
        return CLI_USAGE;
    bool timebase = false;
    for (const char* entry : kTimebaseEntries)
        timebase = timebase || TextToDouble(entry) == msPerDiv;
    if (!timebase) {
        c.err << "--ms-per-div takes a timebase of the main view:";
        for (const char* entry : kTimebaseEntries)
            c.err << ' ' << Format("%g", TextToDouble(entry));
        c.err << '\n';
        return CLI_USAGE;
    }
    if (!HasExternalInput(c))
        return CLI_FAILURE;

    // The main view's timebase: its sample interval goes to the source first.
    double interval = 0;
    int points = 0;
    // ComputeSweep takes seconds per division, so 10 ms becomes 0.01. It returns the sample
    // interval and point count.
    ComputeSweep(msPerDiv * 0.001, interval, points);
    // A refused interval is thrown as CAcSrcException with the session's last error text, so no
    // test is started.
    if (const int status = c.source.SetSampleInterval(interval); status != 0)
        throw CAcSrcException(status, c.source.Session().GetLastErrorText());
    const double t0 = pretrigger >= 0 ? pretrigger : T::PretriggerTime(msPerDiv);
    T::Start(c.source, s, t0, interval);
    // The test needs this wait, based on the pretrigger time, between Start and Evaluate.
    CurrentClock().Sleep(T::TimerIntervalMs(t0));
    const std::string text = T::Evaluate(c.source, s, t0);
    // The settings, including any values from options, are saved only after an evaluation, so the
    // next run starts from them.
    s.Save(CurrentProfile());
    c.out << "Transfer Time: " << text << '\n';
    // The result text "Error" is the only failure.
    return text == "Error" ? CLI_FAILURE : CLI_OK;
}

// ---- phase-difference ----

int RunPhaseDifference(CliContext& c)
{
    using M = CPhaseDifferenceMeasurement;
    PhaseDifferenceSettings s = PhaseDifferenceSettings::Load(CurrentProfile());
    std::map<std::string, bool> flags;
    if (!ParseOptions(c.operands, 0,
                      {{"--int-threshold", M::THRESHOLD_MIN, M::THRESHOLD_MAX, &s.internalThreshold},
                       {"--ext-threshold", M::THRESHOLD_MIN, M::THRESHOLD_MAX, &s.externalThreshold}},
                      flags, c.err))
        return CLI_USAGE;
    if (!HasExternalInput(c))
        return CLI_FAILURE;
    PhaseDifferenceResult result;
    try {
        // A measurement error exits 1 without saving the thresholds.
        result = M::Measure(c.source, s.internalThreshold, s.externalThreshold);
    } catch (const CAcSrcException& e) {
        c.err << kErrorRetrievingMeasurements << ": " << e.GetMessage() << '\n';
        return CLI_FAILURE;
    }
    // The thresholds are saved even when no meaningful result came back. Min and Max are printed
    // in both cases.
    s.Save(CurrentProfile());
    if (!result.measured)
        c.err << IDS_NO_MEANINGFUL_RESULT << '\n';
    else
        c.out << "Measured " << result.cycles << " Cycles\n";
    c.out << "Min: " << result.minText << '\n' << "Max: " << result.maxText << '\n';
    return result.measured ? CLI_OK : CLI_FAILURE;
}

} // namespace

void AddLineToolCommands(CommandTable& commands)
{
    // The two numbers bound the operand count: "run" and the path are required, and one more word
    // is allowed.
    commands.emplace("modulation", Command{"modulation run FILE.mpf [--yes]",
                                           "run a modulation profile, one step after another",
                                           2, 3, RunModulationProfile});
    commands.emplace("transfer-time",
                     Command{"transfer-time [--ms-per-div MS] [--pretrigger S] [--duration S] [--level V] [--angle DEG] "
                             "[--threshold V] [--min-width S]",
                             "one transfer time test on the external input",
                             0, 14, RunTransferTime});
    commands.emplace("phase-difference",
                     Command{"phase-difference [--int-threshold V] [--ext-threshold V]",
                             "phase difference of the external input's voltage",
                             0, 4, RunPhaseDifference});
}
