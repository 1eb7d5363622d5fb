#include "Do160Command.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <csignal>
#include <iostream>
#include <optional>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliProgress.h"
#include "InterruptGuard.h"
#include "do160/Do160Sequencer.h"
#include "do160/Do160TickSchedule.h"
#include "instrument/AcPowerSource.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "platform/Clock.h"
#include "platform/CommandLog.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

#ifdef ACSRC_HAVE_REPORT
#include <QGuiApplication>
#include <clocale>

#include "do160/Do160Report.h"
#endif

using namespace do160;

const char* const DO160_USAGE =
    "do160 estimate --power ac|dc [--category A|B|E|Z] [--tests LIST]\n"
    "                    print the estimated time of the selected tests\n"
    "  do160 run --power ac|dc --category A|B|E|Z [--tests LIST] [--manual]\n"
    "            [--percent P] [--min-power W] --report FILE.pdf\n"
    "                    run the DO-160 tests and write the report";

namespace {

struct Do160Options {
    int powerType = AcPower;
    int categoryIndex = 0; // the dialog's list index (DC: A, B, Z)
    std::optional<std::vector<int>> tests;
    bool manual = false;
    std::optional<double> percent;
    std::optional<double> minPower;
    std::string report;
};

std::optional<Do160Options> ParseOptions(const std::vector<std::string>& words, bool run, std::string& error)
{
    Do160Options options;
    bool powerGiven = false;
    bool categoryGiven = false;
    std::string category = "A";
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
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
                           (run && (word == "--percent" || word == "--min-power" || word == "--report"));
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
            if (!number || (percent && (*number < 0.1 || *number > 100)) || (!percent && *number < 0)) {
                error = percent ? "--percent takes a number from 0.1 to 100" : "--min-power takes watts, 0 or more";
                return std::nullopt;
            }
            (percent ? options.percent : options.minPower) = *number;
        } else {
            options.report = *text;
        }
    }
    if (!powerGiven || (run && !categoryGiven) || (run && options.report.empty())) {
        error = run ? "do160 run needs --power, --category and --report" : "do160 estimate needs --power";
        return std::nullopt;
    }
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
    sequencer.SetPowerType(options.powerType);
    sequencer.SetCategory(options.categoryIndex);
    if (options.tests) {
        for (int item : *options.tests)
            if (!sequencer.IsTest(item)) {
                error = Format("%d is not a test of the %s catalogue", item,
                               options.powerType == AcPower ? "AC" : "DC");
                return false;
            }
        for (int item = 0; item < sequencer.ItemCount(); ++item)
            if (sequencer.IsTest(item))
                sequencer.SetItemSelected(
                    item, std::find(options.tests->begin(), options.tests->end(), item) != options.tests->end());
    }
    sequencer.SetAutomatic(!options.manual);
    if (options.percent)
        (sequencer.*(options.powerType == AcPower ? &CDo160Sequencer::SetAcPercent : &CDo160Sequencer::SetDcPercent))(
            *options.percent);
    return true;
}

// The manual question on the terminal; every other message on the error
// stream with the box's first button.
class TerminalPrompt : public Prompt {
public:
    TerminalPrompt(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    PromptAnswer Show(const std::string& text, PromptIcon, PromptButtons buttons, const std::string&) override
    {
        if (buttons != PromptButtons::YesNo) {
            m_err << text << '\n';
            return FirstButtonOf(buttons);
        }
        m_out << text << " [y/n] " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer))
            return PromptAnswer::No;
        return answer == "y" || answer == "Y" || answer == "yes" ? PromptAnswer::Yes : PromptAnswer::No;
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

class StreamHost : public CDo160Host {
public:
    explicit StreamHost(std::ostream& err) : m_err(err) {}
    void ReportCommError(const std::string& context, std::exception_ptr caught) override
    {
        m_err << context << '\n' << ToAcSrcException(caught, "").GetMessage() << '\n';
    }
    void SetDo160PrintHost(bool) override {}

private:
    std::ostream& m_err;
};

// --log: every command as "-> TEXT", every reply as "<- TEXT".
class StreamCommandLog : public CommandLogSink {
public:
    explicit StreamCommandLog(std::ostream& err) : m_err(err) { CommandLog::Attach(this); }
    ~StreamCommandLog() override { CommandLog::Detach(this); }
    void LogCommandText(const std::string& text, bool sent) override
    {
        m_err << (sent ? "-> " : "<- ") << text << '\n';
    }

private:
    std::ostream& m_err;
};

int WriteReport(CDo160Sequencer& sequencer, const std::string& path, std::ostream& out, std::ostream& err)
{
#ifdef ACSRC_HAVE_REPORT
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        static int argc = 3;
        static char name[] = "acsrc-cli";
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, platformOption, platform, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }
    std::string error;
    if (!WriteReportPdf(path, sequencer, CollectReportInfo(sequencer.GetSource()), error)) {
        err << error << '\n';
        return CLI_FAILURE;
    }
    out << "Report written to " << path << '\n';
    return CLI_OK;
#else
    (void)sequencer;
    (void)out;
    err << "This acsrc-cli was built without Qt; the report " << path << " was not written\n";
    return CLI_FAILURE;
#endif
}

int RunSequence(const CliArguments& arguments, const Do160Options& options, std::ostream& out, std::ostream& err)
{
    TerminalPrompt prompt(out, err);
    ScopedService<Prompt> promptScope(prompt);
    std::unique_ptr<StreamCommandLog> log;
    if (arguments.log)
        log = std::make_unique<StreamCommandLog>(err);
    const std::unique_ptr<CACPowerSource> source = arguments.simulator
                                                       ? std::make_unique<CACPowerSourceSimulator>()
                                                       : std::make_unique<CACPowerSource>();
    const int status = source->OpenWithSettings(arguments.ioType, arguments.interfaceName, arguments.address,
                                                arguments.timeoutMs, arguments.boardIndex, arguments.baudRate,
                                                arguments.parity, arguments.comPort);
    if (status != 0) {
        err << "Cannot open the connection (status " << status << ")";
        if (!source->Session().GetLastErrorText().empty())
            err << ": " << source->Session().GetLastErrorText();
        err << '\n';
        return CLI_FAILURE;
    }
    try {
        source->Identify();
    } catch (const CAcSrcException& e) {
        err << "Cannot identify the source: " << e.GetMessage() << '\n';
        return CLI_FAILURE;
    }
    StreamHost host(err);
    CDo160Sequencer sequencer(&host, *source);
    std::string error;
    if (!Configure(sequencer, options, error)) {
        err << error << '\n';
        return CLI_USAGE;
    }
    if (options.minPower)
        (sequencer.*(options.powerType == AcPower ? &CDo160Sequencer::SetAcMinPower
                                                  : &CDo160Sequencer::SetDcMinPower))(*options.minPower);
    if (options.powerType == DcPower && !(source->GetCapabilities() & CAP_DC_OFFSET) &&
        ShowPrompt("This test requires an AC Source that has DC offset capability.  The connected source does not "
                   "have DC output.\nDo you want to continue?",
                   PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return CLI_FAILURE;

    sequencer.SaveOutputState();
    sequencer.ResetRun();
    sequencer.ComputeEstimate();
    out << "Estimated time " << FormatRunTime(sequencer.GetEstimatedSeconds()) << '\n';
    bool finished = false;
    {
        CInterruptGuard guard;
        CDo160TickSchedule schedule;
        CCliProgress progress(err, "do160");
        finished = RunOnSchedule(CurrentClock(), schedule, [&] {
            const bool done = sequencer.Tick();
            progress.Report(sequencer.GetElapsedSeconds(), sequencer.GetEstimatedSeconds());
            sequencer.SetRemainingEstimate(sequencer.GetRemainingEstimate() - 1);
            out << FormatRunTime(sequencer.GetElapsedSeconds()) << "  " << sequencer.ItemStatusText();
            if (!done)
                out << "  " << Do160Caption(sequencer);
            out << '\n' << std::flush;
            return done;
        }, &CInterruptGuard::Flag());
    }
    if (!finished)
        out << "Run stopped\n";
    sequencer.RestoreOutputState();
    const int written = WriteReport(sequencer, options.report, out, err);
    int pass = 0;
    int fail = 0;
    sequencer.CountResults(pass, fail);
    if (written != CLI_OK)
        return written;
    return finished && fail == 0 ? CLI_OK : CLI_FAILURE;
}

} // namespace

int RunDo160(const CliArguments& arguments, const std::vector<std::string>& operands, std::ostream& out,
             std::ostream& err)
{
    if (operands.empty() || (operands[0] != "estimate" && operands[0] != "run")) {
        err << "usage: acsrc-cli " << DO160_USAGE << '\n';
        return CLI_USAGE;
    }
    const bool run = operands[0] == "run";
    std::string error;
    const auto options = ParseOptions(std::vector<std::string>(operands.begin() + 1, operands.end()), run, error);
    if (!options) {
        err << "do160 " << operands[0] << ": " << error << '\n';
        return CLI_USAGE;
    }
    if (run)
        return RunSequence(arguments, *options, out, err);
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
