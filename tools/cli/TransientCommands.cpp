/*
 * Implements the transient download and run commands on top of CTransientExecution. A command
 * loads the list file, turns its header into run settings, and lets command-line options override
 * them. It then either downloads the list, or starts the list and polls it. The run loop drives
 * the execution's timer callback itself and sleeps in short slices so Ctrl+C is noticed quickly.
 * At intervals it checks that the source still answers, and it prints progress until the execution
 * reports the run finished. A run is wrapped in a CCliRunRecord whose verdict comes from the exit
 * status.
 */
#include "TransientCommands.h"

#include <csignal>
#include <exception>
#include <optional>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliRunRecord.h"
#include "CliProgress.h"
#include "instrument/AcPowerSource.h"
#include "io/IoStatus.h"
#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "transient/TransientExecution.h"
#include "InterruptGuard.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"

namespace {

constexpr int kExitInterrupted = 130;
// The sleep slice: an interrupt is noticed within about 50 ms rather than at the end of a whole
// timer period.
constexpr int kPollMs = 50;
// The output-state question is asked on every second timer tick, not on every tick.
constexpr int kTicksPerWatch = 2; // the source is asked once a second
// Seconds per sample, used when the source does not report a positive interval of its own.
constexpr double kDefaultSampleInterval = 0.000025;

struct TransientJob {
    TransientEditorHeader header;
    CTransientList list;
    TransientRunSettings settings;
    bool outputOn = false; // switch the output on before the start
};

TransientRunSettings SettingsOf(const TransientEditorHeader& header)
{
    TransientRunSettings settings;
    settings.mode = static_cast<ExecutionMode>(header.executionMode);
    // An execution mode outside 0 to 2 in the file falls back to a single run.
    if (header.executionMode < 0 || header.executionMode > 2)
        settings.mode = ExecutionMode::Once;
    settings.repeatTimes = header.repeatTimes;
    settings.measurementEnabled = header.measurementEnabled != 0;
    settings.measurementStep = header.measurementStep;
    settings.measurementOffset = header.measurementOffset;
    return settings;
}

bool LoadJob(const std::string& path, TransientJob& job, std::ostream& err)
{
    try {
        CTransientListFile::Read(path, job.header, job.list);
    } catch (const std::exception& e) {
        err << "Cannot read transient list " << path << ": " << e.what() << '\n';
        return false;
    }
    job.settings = SettingsOf(job.header);
    return true;
}

// The run options after the file name; false with a message for bad ones.
bool ParseRunOptions(const std::vector<std::string>& words, TransientJob& job, std::ostream& err)
{
    TransientRunSettings& settings = job.settings;
    bool offsetGiven = false;
    bool stepGiven = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Null for the last word, so an option that needs a value and ends the line fails its
        // check.
        const std::string* value = i + 1 < words.size() ? &words[i + 1] : nullptr;
        if (word == "--once") {
            settings.mode = ExecutionMode::Once;
        } else if (word == "--sync") {
            settings.mode = ExecutionMode::SynchronousRepeat;
        } else if (word == "--output-on") {
            job.outputOn = true;
        } else if (word == "--no-measure") {
            settings.measurementEnabled = false;
        } else if (word == "--repeat" || word == "--measure-step") {
            // A value that is missing or cannot be parsed becomes 0 and so fails the range check.
            // Later options override earlier ones: "--repeat 3 --once" runs once.
            const int max = word == "--repeat" ? 200000000 : 100;
            const int number = value ? ParseInteger(*value).value_or(0) : 0;
            if (number < 1 || number > max) {
                err << word << " takes a whole number from 1 to " << max << '\n';
                return false;
            }
            // Skips the value word just consumed.
            ++i;
            if (word == "--repeat") {
                settings.mode = ExecutionMode::Repeat;
                settings.repeatTimes = number;
            } else {
                // Giving a step turns measurement back on, even after --no-measure.
                settings.measurementEnabled = true;
                settings.measurementStep = number;
                stepGiven = true;
            }
        } else if (word == "--offset") {
            const auto number = value ? ParseNumber(*value) : std::nullopt;
            if (!number) {
                err << "--offset takes a time in seconds\n";
                return false;
            }
            ++i;
            settings.measurementOffset = *number;
            offsetGiven = true;
        } else {
            err << "unknown transient option \"" << word << "\"\n";
            return false;
        }
    }
    // An offset needs a measurement, either from --measure-step or from the file's own settings.
    // Example: "--no-measure --offset 2" is refused, while "--offset 2" alone is accepted when the
    // file enables measurement.
    if (offsetGiven && !stepGiven && !settings.measurementEnabled) {
        err << "--offset needs a measurement (--measure-step N)\n";
        return false;
    }
    return true;
}

int RunDownload(CliContext& c, TransientJob& job)
{
    CTransientExecution run(c.source, job.list);
    const int error = run.DownloadList(job.settings);
    if (error == 0)
        return CLI_OK;
    // The download error code is narrowed to short for the instrument's error-text lookup.
    c.err << CTransientExecution::MSG_DOWNLOAD_ERRORS << CInstrument::GetErrorText(static_cast<short>(error)) << '\n';
    return CLI_FAILURE;
}

// False when the readings could not be fetched (told on err).
bool PrintMeasurement(CliContext& c)
{
    try {
        const double volts = c.source.FetchVoltageAc();
        const double amps = c.source.FetchCurrentAc();
        c.out << Format("measurement: voltage %.4g V, current %.4g A\n", volts, amps) << std::flush;
        return true;
    } catch (const CAcSrcException& e) {
        c.err << "Error retrieving the measurement: " << e.GetMessage() << '\n';
        return false;
    }
}

// A source that went away (cable, power, crash) must not let the run end as
// if the list had played: once a second it is asked its output state. Not
// while it is told to be deaf: an acquisition set to trigger after the
// list's end keeps the source from answering until it is complete.
bool SourceAnswers(CliContext& c, const TransientJob& job, const CTransientExecution& run)
{
    constexpr double kDeafMargin = 3.0; // s, the start question's margin
    // Example: a 10 s list with a 15 s offset exceeds 13 s, so the source is not asked; with a 12
    // s offset it is asked.
    if (run.IsMeasurementPending() && job.settings.measurementOffset > job.list.TotalDuration() + kDeafMargin)
        return true;
    try {
        c.source.GetOutputState();
        return true;
    } catch (const CAcSrcException& e) {
        c.err << "The source stopped answering while the list ran: " << e.GetMessage() << '\n';
        return false;
    }
}

int RunTransient(CliContext& c, TransientJob& job)
{
    CTransientExecution run(c.source, job.list);
    CInterruptGuard interruptGuard;
    // If the source cannot report its interval, the exception is swallowed and the default
    // interval is used.
    double sampleInterval = kDefaultSampleInterval;
    try {
        const double reported = c.source.GetSampleInterval();
        if (reported > 0)
            sampleInterval = reported;
    } catch (const CAcSrcException&) {
        // The program's default interval serves.
    }
    if (job.outputOn)
        c.source.SetOutputState(true);
    const CTransientExecution::StartResult started = run.StartTransient(job.settings, sampleInterval);
    // Only a declined start gets a message here; any other result that is not Started also fails
    // the command.
    if (started == CTransientExecution::StartResult::Declined)
        c.err << "The transient was not started.\n";
    if (started != CTransientExecution::StartResult::Started)
        return CLI_FAILURE;
    // The expected length of the whole run is one pass times the list's repeat count. Synchronous
    // repeat never ends, so its progress is reported against 0 instead.
    const double total = job.list.TotalDuration() * job.list.GetRepeatCount();
    c.out << Format("started: %d step(s), %g s", job.list.GetStepCount(), job.list.TotalDuration());
    if (job.settings.mode == ExecutionMode::SynchronousRepeat)
        c.out << ", repeated until Ctrl+C";
    else if (job.list.GetRepeatCount() > 1)
        c.out << Format(" x %d", job.list.GetRepeatCount());
    c.out << '\n' << std::flush;

    Clock& clock = CurrentClock();
    const uint32_t start = clock.NowTicks();
    // Starts true so that a run without a measurement ends successfully; the timer callback
    // overwrites it when readings are fetched.
    bool measured = true;
    CCliProgress progress(c.err, "transient");
    for (int tick = 1;; ++tick) {
        // Waits one timer period in kPollMs slices and leaves early when Ctrl+C arrives.
        for (int waited = 0; waited < CTransientExecution::TIMER_PERIOD_MS && !CInterruptGuard::Requested(); waited += kPollMs)
            clock.Sleep(kPollMs);
        if (CInterruptGuard::Requested()) {
            // Ctrl+C sends the abort sequence before the command exits with 130.
            run.AbortTransient();
            c.out << "aborted\n" << std::flush;
            return kExitInterrupted;
        }
        if (tick % kTicksPerWatch == 0 && !SourceAnswers(c, job, run))
            return CLI_FAILURE;
        const bool finished = run.OnTransientTimer([&] { measured = PrintMeasurement(c); }) ==
                              CTransientExecution::TickResult::Finished;
        // The tick difference is taken in unsigned 32-bit arithmetic, so a tick counter that wraps
        // during the run still gives the right elapsed time.
        const double elapsed = static_cast<uint32_t>(clock.NowTicks() - start) / 1000.0;
        progress.Report(elapsed, job.settings.mode == ExecutionMode::SynchronousRepeat ? 0 : total);
        if (finished) {
            c.out << Format("finished after %.1f s\n", elapsed) << std::flush;
            // The finished run succeeds only if the measurement, when one was taken, could be
            // fetched.
            return measured ? CLI_OK : CLI_FAILURE;
        }
        if (job.settings.mode == ExecutionMode::SynchronousRepeat)
            c.out << Format("running: %.1f s\n", elapsed) << std::flush;
        else
            c.out << Format("running: %.1f s of %.1f s\n", elapsed, total) << std::flush;
    }
}

int RunTransientCommand(CliContext& c)
{
    // The command table guarantees at least two operands, so both the action and the file name are
    // present.
    const std::string& action = c.operands[0];
    if (action != "download" && action != "run") {
        c.err << "usage: acsrc-cli transient download|run FILE.tls [options]\n";
        return CLI_USAGE;
    }
    TransientJob job;
    if (!LoadJob(c.operands[1], job, c.err))
        return CLI_USAGE;
    const std::vector<std::string> options(c.operands.begin() + 2, c.operands.end());
    if (action == "download") {
        if (!options.empty()) {
            c.err << "usage: acsrc-cli transient download FILE.tls\n";
            return CLI_USAGE;
        }
        return RunDownload(c, job);
    }
    // Options are parsed after the file is loaded, so they override the file's settings.
    if (!ParseRunOptions(options, job, c.err))
        return CLI_USAGE;
    // Only run is recorded. The verdict is derived from the exit status, so interrupted and failed
    // runs are recorded as well.
    CCliRunRecord record(c.arguments, c.err);
    record.Start("transient", c.operands[1], c.operands[1], c.source);
    record.StepStarted(c.operands[1], Format("%d step(s), %g s", job.list.GetStepCount(), job.list.TotalDuration()));
    const int status = RunTransient(c, job);
    record.Finish(CCliRunRecord::VerdictOf(status));
    return status;
}

} // namespace

void AddTransientCommands(CommandTable& commands)
{
    // Two to twelve operands: the action, the file, and up to ten option words.
    commands.emplace("transient",
                     Command{"transient download FILE.tls\n"
                             "transient run FILE.tls [--once|--repeat N|--sync] [--measure-step N --offset S|--no-measure] "
                             "[--output-on]",
                             "send a *.tls list to the source; run it and watch it to its end",
                             2, 12, RunTransientCommand});
}
