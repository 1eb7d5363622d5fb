/*
 * Implements do160 estimate and do160 run. RunDo160 picks the subcommand, ParseOptions checks the
 * operands into Do160Options, and Configure puts the selection on a CDo160Sequencer. estimate
 * computes the time on an unopened source and prints it. run checks that the report and its .txt
 * record can be written, opens the source, and records results through a CDo160RunRecord observer
 * and a CDo160RunRecorder. It then ticks the sequencer until the end or Ctrl+C, restores the
 * output, and writes the PDF report when built with Qt.
 */
#include "Do160Command.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <csignal>
#include <optional>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliRunRecord.h"
#include "CliHelp.h"
#include "CliProgress.h"
#include "InterruptGuard.h"
#include "do160/Do160Paper.h"
#include "do160/Do160RunRecord.h"
#include "SourceOpening.h"
#include "do160/Do160Sequencer.h"
#include "do160/Do160TickSchedule.h"
#include "instrument/AcPowerSource.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "platform/Clock.h"
#include "platform/CommandLog.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "records/Do160RunRecorder.h"

#ifdef ACSRC_HAVE_REPORT
#include <QGuiApplication>
#include <clocale>

#include "do160/Do160Report.h"
#endif

using namespace do160;

// Two forms, one per line, which UsageMessage prints as two usage lines.
const char* const DO160_USAGE =
    "do160 estimate --power ac|dc [--category A|B|E|Z] [--tests LIST]\n"
    "do160 run --power ac|dc --category A|B|E|Z [--tests LIST] [--manual] [--percent P] [--min-power W] "
    "[--paper a4|letter] --report FILE.pdf";

namespace {

// percent, minPower and tests stay empty when not given, so the sequencer keeps its own values for
// them.
struct Do160Options {
    int powerType = AcPower;
    int categoryIndex = 0; // the dialog's list index (DC: A, B, Z)
    std::optional<std::vector<int>> tests;
    bool manual = false;
    std::optional<double> percent;
    std::optional<double> minPower;
    std::string report;
    Do160Paper paper = DefaultPaper();
};

// Walks the words as option and value pairs, and --manual is the only flag. Options meant only for
// run count as unknown under estimate, and a repeated option overwrites the earlier value. The
// category letter is checked after the loop, once the power type is known, because --category may
// come before --power.
std::optional<Do160Options> ParseOptions(const std::vector<std::string>& words, bool run, std::string& error)
{
    Do160Options options;
    bool powerGiven = false;
    bool categoryGiven = false;
    std::string category = "A";
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Takes the next word as the value and moves i past it, so the loop does not read it
        // again. When the last word has no value, the error is set.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= words.size()) {
                error = word + " needs a value";
                return std::nullopt;
            }
            return words[++i];
        };
        if (word == "--manual" && run) {
            options.manual = true;
            continue;
        }
        const bool known = word == "--power" || word == "--category" || word == "--tests" ||
                           (run && (word == "--percent" || word == "--min-power" || word == "--report" ||
                                    word == "--paper"));
        if (!known) {
            error = "unknown operand \"" + word + "\"";
            return std::nullopt;
        }
        const auto text = value();
        if (!text)
            return std::nullopt;
        if (word == "--power") {
            if (*text != "ac" && *text != "dc") {
                error = "--power takes ac or dc";
                return std::nullopt;
            }
            options.powerType = *text == "ac" ? AcPower : DcPower;
            powerGiven = true;
        } else if (word == "--category") {
            category = *text;
            categoryGiven = true;
        } else if (word == "--tests") {
            std::vector<int> tests;
            size_t start = 0;
            // Each comma-separated piece, empty ones included, must pass ParseInteger: "7,12"
            // gives {7, 12}.
            while (start <= text->size()) {
                const size_t comma = text->find(',', start);
                const std::string piece = text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                const auto number = ParseInteger(piece);
                if (!number) {
                    error = "--tests takes item numbers separated by commas, such as 7,12";
                    return std::nullopt;
                }
                tests.push_back(*number);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            options.tests = tests;
        } else if (word == "--percent" || word == "--min-power") {
            const auto number = ParseNumber(*text);
            const bool percent = word == "--percent";
            // --percent takes 0.1 to 100 and --min-power takes any number from 0, with both bounds
            // included.
            if (!number || (percent && (*number < 0.1 || *number > 100)) || (!percent && *number < 0)) {
                error = percent ? "--percent takes a number from 0.1 to 100" : "--min-power takes watts, 0 or more";
                return std::nullopt;
            }
            (percent ? options.percent : options.minPower) = *number;
        } else if (word == "--paper") {
            const auto paper = ParsePaper(*text);
            if (!paper) {
                error = "--paper takes a4 or letter";
                return std::nullopt;
            }
            options.paper = *paper;
        } else {
            // The only word that can reach this branch is --report.
            options.report = *text;
        }
    }
    // estimate needs only --power, and its category then defaults to A.
    if (!powerGiven || (run && !categoryGiven) || (run && options.report.empty())) {
        error = run ? "do160 run needs --power, --category and --report" : "do160 estimate needs --power";
        return std::nullopt;
    }
    // The index is the position in the dialog's list, "ABEZ" for AC and "ABZ" for DC, so Z is 3
    // for AC and 2 for DC. E is refused for DC, and a lowercase or longer text such as "a" or "AB"
    // finds no index.
    const std::string categories = options.powerType == AcPower ? "ABEZ" : "ABZ";
    const size_t index = category.size() == 1 ? categories.find(category[0]) : std::string::npos;
    if (index == std::string::npos) {
        error = options.powerType == AcPower ? "--category takes A, B, E or Z"
                                             : "--category takes A, B or Z for DC equipment";
        return std::nullopt;
    }
    options.categoryIndex = static_cast<int>(index);
    return options;
}

// Applies the selection; false with a message for a number that is no test.
bool Configure(CDo160Sequencer& sequencer, const Do160Options& options, std::string& error)
{
    // The power type is set before the category, whose index depends on it, and before the tests,
    // which are checked against that catalogue.
    sequencer.SetPowerType(options.powerType);
    sequencer.SetCategory(options.categoryIndex);
    // Every number is checked before any selection changes, so a bad list leaves the selection as
    // it was.
    if (options.tests) {
        for (int item : *options.tests)
            if (!sequencer.IsTest(item)) {
                error = Format("%d is not a test of the %s catalogue", item,
                               options.powerType == AcPower ? "AC" : "DC");
                return false;
            }
        // Every test item is then selected or cleared: with --tests 7,12, only items 7 and 12 stay
        // selected, whatever the default was.
        for (int item = 0; item < sequencer.ItemCount(); ++item)
            if (sequencer.IsTest(item))
                sequencer.SetItemSelected(
                    item, std::find(options.tests->begin(), options.tests->end(), item) != options.tests->end());
    }
    sequencer.SetAutomatic(!options.manual);
    // A pointer to a member function picks the AC or DC setter from the power type.
    if (options.percent)
        (sequencer.*(options.powerType == AcPower ? &CDo160Sequencer::SetAcPercent : &CDo160Sequencer::SetDcPercent))(
            *options.percent);
    return true;
}

// Prints the sequencer's communication errors on the error stream. Once SetRecorder has been
// called, it also notes them as failures in the run's database record.
class StreamHost : public CDo160Host {
public:
    explicit StreamHost(std::ostream& err) : m_err(err) {}
    void ReportCommError(const std::string& context, std::exception_ptr caught) override
    {
        const std::string message = CDo160Sequencer::FailureText(caught);
        m_err << context << '\n' << message << '\n';
        if (m_recorder)
            m_recorder->NoteFailure(context + " " + message);
    }
    void SetDo160PrintHost(bool) override {}
    void SetRecorder(CDo160RunRecorder* recorder) { m_recorder = recorder; }

private:
    std::ostream& m_err;
    CDo160RunRecorder* m_recorder = nullptr;
};

// --log: every command as "-> TEXT", every reply as "<- TEXT".
class StreamCommandLog : public CommandLogSink {
public:
    // Attaching in the constructor and detaching in the destructor tie the logging to the object's
    // scope.
    explicit StreamCommandLog(std::ostream& err) : m_err(err) { CommandLog::Attach(this); }
    ~StreamCommandLog() override { CommandLog::Detach(this); }
    void LogCommandText(const std::string& text, bool sent) override
    {
        m_err << (sent ? "-> " : "<- ") << text << '\n';
    }

private:
    std::ostream& m_err;
};

// Drawing the PDF needs a QGuiApplication. When none exists, one is made here on the offscreen
// platform and is destroyed when the function returns.
int WriteReport(CDo160Sequencer& sequencer, const std::string& path, Do160Paper paper, std::ostream& out,
                std::ostream& err)
{
#ifdef ACSRC_HAVE_REPORT
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        // argc and argv are static because Qt requires them to stay valid for as long as the
        // application object lives.
        static int argc = 3;
        static char name[] = "acsrc-cli";
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, platformOption, platform, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        // Creating the application can take the locale from the environment, so LC_NUMERIC is set
        // back to "C" to keep the decimal point in numbers.
        std::setlocale(LC_NUMERIC, "C");
    }
    std::string error;
    if (!WriteReportPdf(path, sequencer, CollectReportInfo(sequencer.GetSource()), paper, error)) {
        err << error << '\n';
        return CLI_FAILURE;
    }
    out << "Report written to " << path << '\n';
    return CLI_OK;
#else
    (void)sequencer;
    (void)paper;
    (void)out;
    // Without Qt the run still takes place, but the command ends in failure because no report
    // exists.
    err << "This acsrc-cli was built without Qt; the report " << path << " was not written\n";
    return CLI_FAILURE;
#endif
}

// The run's text record sits beside its report.
std::string RecordPath(const std::string& report) { return report + ".txt"; }

// The order matters. The source is opened and identified, and the selection is applied. The output
// state is saved before the run and restored after it, whether the run finished or not. The report
// is written before the database record closes, because the record takes the report's bytes.
int RunSequence(const CliArguments& arguments, const Do160Options& options, bool canAsk, std::ostream& out,
                std::ostream& err)
{
    // In manual mode the user judges every test: only on a terminal, and
    // --yes does not judge for them.
    if (options.manual && (!canAsk || arguments.yes)) {
        err << "do160 run: --manual asks on the terminal whether each test passed; run it there without --yes\n";
        return CLI_USAGE;
    }
    // The log is attached before the source opens, so the identification exchange is logged too.
    std::unique_ptr<StreamCommandLog> log;
    if (arguments.log)
        log = std::make_unique<StreamCommandLog>(err);
    // --simulator puts in the simulated source, and the code after this treats both kinds the same
    // way.
    const std::unique_ptr<CACPowerSource> source = arguments.simulator
                                                       ? std::make_unique<CACPowerSourceSimulator>()
                                                       : std::make_unique<CACPowerSource>();
    if (!OpenIdentifiedSource(arguments, *source, err))
        return CLI_FAILURE;
    StreamHost host(err);
    CDo160Sequencer sequencer(&host, *source);
    std::string error;
    if (!Configure(sequencer, options, error)) {
        err << error << '\n';
        return CLI_USAGE;
    }
    // The minimum power is set here and not in Configure, so estimate never applies it.
    if (options.minPower)
        (sequencer.*(options.powerType == AcPower ? &CDo160Sequencer::SetAcMinPower
                                                  : &CDo160Sequencer::SetDcMinPower))(*options.minPower);
    // When the source lacks DC offset, a DC run asks first, and any answer but Yes ends the
    // command before anything has been recorded.
    if (options.powerType == DcPower && !(source->GetCapabilities() & CAP_DC_OFFSET) &&
        ShowPrompt("This test requires an AC Source that has DC offset capability.  The connected source does not "
                   "have DC output.\nDo you want to continue?",
                   PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        err << "The run was not started.\n";
        return CLI_FAILURE;
    }

    // The .txt record must open before the output state is saved or the run begins.
    CDo160RunRecord record(RecordPath(options.report));
    if (!record.IsOpen()) {
        err << "Cannot record the results: " << record.Error() << '\n';
        return CLI_FAILURE;
    }
    sequencer.AddObserver(&record);

    sequencer.SaveOutputState();
    sequencer.ResetRun();
    sequencer.ComputeEstimate();
    CDo160RunRecorder recorder(CliRecordLocation(arguments, err), CliRecordNotice(err));
    recorder.Start(sequencer, *source, CliRunPeople(arguments));
    // The host gets the recorder only after Start, so a communication error before this point is
    // printed but not noted in the record.
    host.SetRecorder(&recorder);
    out << "Estimated time " << FormatRunTime(sequencer.GetEstimatedSeconds()) << '\n';
    bool finished = false;
    {
        // These three objects end at the closing brace, so the progress line is finished before
        // the closing messages print.
        CInterruptGuard guard;
        CDo160TickSchedule schedule;
        CCliProgress progress(err, "do160");
        // RunOnSchedule calls the lambda on the schedule until it returns true or Ctrl+C raises
        // the guard's flag. finished is false when the run was interrupted.
        finished = RunOnSchedule(CurrentClock(), schedule, [&] {
            const bool done = sequencer.Tick();
            recorder.AfterTick();
            progress.Report(sequencer.GetElapsedSeconds(), sequencer.GetEstimatedSeconds());
            sequencer.SetRemainingEstimate(sequencer.GetRemainingEstimate() - 1);
            // Each tick prints one line on out: the elapsed time, the item status, and the caption
            // while the run goes on. Progress goes to err, so out stays a plain log.
            out << FormatRunTime(sequencer.GetElapsedSeconds()) << "  " << sequencer.ItemStatusText();
            if (!done)
                out << "  " << Do160Caption(sequencer);
            out << '\n' << std::flush;
            return done;
        }, &CInterruptGuard::Flag());
    }
    // An interrupted run is stopped explicitly. A finished run may still have ended early because
    // the source stopped answering.
    if (!finished) {
        sequencer.StopRun();
        out << "Run stopped\n";
    } else if (sequencer.IsSourceLost()) {
        out << "Run ended: the source does not answer\n";
    }
    sequencer.RestoreOutputState();
    sequencer.RemoveObserver(&record);
    // The report is written for stopped and failed runs too, so partial results are kept.
    const int written = WriteReport(sequencer, options.report, options.paper, out, err);
    if (record.Error().empty())
        out << "Results recorded in " << record.Path() << '\n';
    else
        err << "The record of the results is incomplete: " << record.Error() << '\n';
    // The database record gets the report's bytes only when the PDF was written.
    FinishDo160Record(recorder, finished, written == CLI_OK ? &options.report : nullptr, err);
    int pass = 0;
    int fail = 0;
    sequencer.CountResults(pass, fail);
    // The status of a failed report takes precedence over the run's own result.
    if (written != CLI_OK)
        return written;
    // Success needs all four conditions: the run completed, the source kept answering, no test
    // failed, and the text record is complete.
    return finished && !sequencer.IsSourceLost() && fail == 0 && record.Error().empty() ? CLI_OK : CLI_FAILURE;
}

} // namespace

int RunDo160(const CliArguments& arguments, const std::vector<std::string>& operands, std::ostream& out,
             std::ostream& err)
{
    // A missing or unknown subcommand prints both usage forms.
    if (operands.empty() || (operands[0] != "estimate" && operands[0] != "run")) {
        err << UsageMessage(DO160_USAGE);
        return CLI_USAGE;
    }
    const bool run = operands[0] == "run";
    std::string error;
    // The subcommand word is dropped before the options are parsed.
    const auto options = ParseOptions(std::vector<std::string>(operands.begin() + 1, operands.end()), run, error);
    if (!options) {
        err << "do160 " << operands[0] << ": " << error << '\n';
        return CLI_USAGE;
    }
    if (run) {
        // A report or record that cannot be written is known before anything
        // reaches the source, not after a run of hours.
        for (const std::string& path : {options->report, RecordPath(options->report)})
            if (!CheckWritablePath(path, error)) {
                err << "do160 run: cannot write " << error << '\n';
                return CLI_USAGE;
            }
        // arguments.interactive tells RunSequence whether it may ask on the terminal, which
        // --manual needs.
        return RunSequence(arguments, *options, arguments.interactive, out, err);
    }
    // estimate never opens a source, because an unopened CACPowerSource and no host are enough to
    // compute the time.
    CACPowerSource unopened;
    CDo160Sequencer sequencer(nullptr, unopened);
    if (!Configure(sequencer, *options, error)) {
        err << "do160 estimate: " << error << '\n';
        return CLI_USAGE;
    }
    sequencer.ComputeEstimate();
    out << FormatRunTime(sequencer.GetEstimatedSeconds()) << '\n';
    return CLI_OK;
}
