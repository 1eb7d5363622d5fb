/*
 * Runs one acsrc-cli invocation. RunCli parses the arguments and handles --version and help
 * itself, then looks up the command word in the table that CliCommands builds once. Standalone
 * commands get only the arguments and the two streams. Every other command first gets an INI
 * profile, an optional command log and a source object (simulated or driver), and only then
 * receives a CliContext. The prompt and progress services are installed for the whole run. The
 * source is closed after the command returns or throws CAcSrcException.
 */
#include "CliApp.h"

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

#include "BuildCommand.h"
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliHelp.h"
#include "CliQuestion.h"
#include "CliProgress.h"
#include "DetectCommand.h"
#include "Do160Command.h"
#include "ExportXlsxCommand.h"
#include "LineToolCommands.h"
#include "LogCommand.h"
#include "MeasureCommands.h"
#include "RecordsCommand.h"
#include "cli/FileCommands.h"
#include "SourceCommands.h"
#include "SourceOpening.h"
#include "SweepCommand.h"
#include "WaveformCommands.h"
#include "TransientCommands.h"
#include "instrument/AcPowerSource.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "platform/CommandLog.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

namespace {

// --log: every command as "-> TEXT", every reply as "<- TEXT".
class StreamCommandLog : public CommandLogSink {
public:
    // Attaching in the constructor and detaching in the destructor ties logging to this object's
    // lifetime. The object keeps a reference to err, so the stream must outlive it.
    explicit StreamCommandLog(std::ostream& err) : m_err(err) { CommandLog::Attach(this); }
    ~StreamCommandLog() override { CommandLog::Detach(this); }
    void LogCommandText(const std::string& text, bool sent) override
    {
        // sent is true for text going to the source and false for a reply read back from it.
        m_err << (sent ? "-> " : "<- ") << text << '\n';
    }

private:
    std::ostream& m_err;
};

// Maps a driver status to an exit code. 0 gives CLI_OK, and SRC_OUT_OF_LIMITS gives
// CLI_OUT_OF_LIMITS with a note that nothing was sent. Any other status gives CLI_FAILURE, with
// the session's last error text appended when it is not empty. what names the action in the
// message, for example "set " followed by the setting name.
int StatusExit(CliContext& context, int status, const std::string& what)
{
    if (status == 0)
        return CLI_OK;
    if (status == SRC_OUT_OF_LIMITS) {
        context.err << what << ": value outside the source's limits; nothing sent\n";
        return CLI_OUT_OF_LIMITS;
    }
    context.err << what << " failed (status " << status << ")";
    if (!context.source.Session().GetLastErrorText().empty())
        context.err << ": " << context.source.Session().GetLastErrorText();
    context.err << '\n';
    return CLI_FAILURE;
}

// Prints each limit as "name value" with %.10g, in the fixed order of the table. It prints
// whatever the getters hold, so the caller reads the limits first.
void PrintLimits(CACPowerSource& s, std::ostream& out)
{
    const std::pair<const char*, double> limits[] = {
        {"current-max", s.GetCurrentMax()},         {"current-min", s.GetCurrentMin()},
        {"frequency-max", s.GetFrequencyMax()},     {"frequency-min", s.GetFrequencyMin()},
        {"voltage-max", s.GetVoltageMax()},         {"voltage-min", s.GetVoltageMin()},
        {"peak-current-max", s.GetPeakCurrentMax()}, {"peak-current-min", s.GetPeakCurrentMin()},
        {"dc-offset-max", s.GetDcOffsetMax()},      {"dc-offset-min", s.GetDcOffsetMin()},
        {"phase-max", s.GetPhaseMax()},             {"phase-min", s.GetPhaseMin()},
    };
    for (const auto& [name, value] : limits)
        out << name << ' ' << Format("%.10g", value) << '\n';
}

// The commands that need no source object: files, the timebase, and the
// DO-160 suite, which opens its own source.
void AddStandaloneCommands(CommandTable& table)
{
    // A standalone entry has zero operand bounds and no context run. RunCli tests runStandalone
    // before the operand count check, so these commands check their own operands and never get a
    // source object or profile from RunCli.
    const auto standalone = [&table](const char* word, const char* usage, const char* summary, StandaloneRun run) {
        Command command{usage, summary, 0, 0, nullptr};
        command.runStandalone = std::move(run);
        table.emplace(word, command);
    };
    standalone("show", "show FILE", "print a *.set, *.tls, *.wfm or *.mpf file as JSON",
               [](const CliArguments&, const std::vector<std::string>& operands, std::ostream& out, std::ostream& err) {
                   // show accepts exactly one file; zero or several operands give the usage text
                   // and exit 2.
                   if (operands.size() != 1) {
                       err << UsageMessage("show FILE");
                       return static_cast<int>(CLI_USAGE);
                   }
                   return RunShowFile(operands[0], out, err);
               });
    standalone("export", "export FILE.wfm --voltage|--harmonics --tab|--comma OUT.txt",
               "write the waveform's text export",
               [](const CliArguments&, const std::vector<std::string>& operands, std::ostream&, std::ostream& err) {
                   // export receives every operand unchecked and validates them itself.
                   return RunExportWaveform(operands, err);
               });
    standalone("sweep", SWEEP_USAGE, "print the sample interval and points of a time per division",
               [](const CliArguments&, const std::vector<std::string>& operands, std::ostream& out,
                  std::ostream& err) { return RunSweep(operands, out, err); });
    standalone("do160", DO160_USAGE,
               "print the estimated time of the selected DO-160 power-input tests, or run them against the "
               "source and write the report",
               RunDo160);
    standalone("records", RECORDS_USAGE,
               "list, show, export and copy the test records of runs, or write a record's report", RunRecords);
}

} // namespace

const CommandTable& CliCommands()
{
    // A function-local static, built on the first call and shared by every later lookup. The
    // braced entries are commands that only talk to the session; the Add* calls below register the
    // rest into the same table.
    static const CommandTable commands = [] {
        CommandTable table{
        {"query", {"query TEXT", "send a query and print the reply", 1, 1,
                   [](CliContext& c) {
                       c.out << c.source.QueryText(c.operands[0]) << '\n';
                       return CLI_OK;
                   }}},
        {"write", {"write TEXT", "send a command", 1, 1,
                   [](CliContext& c) { return StatusExit(c, c.source.Session().Write(c.operands[0]), "write"); }}},
        {"idn", {"idn", "print the identification reply", 0, 0,
                 [](CliContext& c) {
                     c.out << c.source.Identify() << '\n';
                     return CLI_OK;
                 }}},
        {"errors", {"errors", "read the error queue; prints NUMBER: TEXT", 0, 0,
                    [](CliContext& c) {
                        // The number read from the queue is printed together with the text
                        // CInstrument gives for that number.
                        const short number = c.source.ReadErrorQueue();
                        c.out << number << ": " << CInstrument::GetErrorText(number) << '\n';
                        return CLI_OK;
                    }}},
        {"limits", {"limits", "read and print the source's setting limits", 0, 0,
                    [](CliContext& c) {
                        // The limits are printed even when ReadLimits fails; the status only
                        // decides the exit code afterwards.
                        const int status = c.source.ReadLimits();
                        PrintLimits(c.source, c.out);
                        return StatusExit(c, status, "limits");
                    }}},
        {"catalog", {"catalog", "list the waveforms stored in the source", 0, 0,
                     [](CliContext& c) {
                         std::vector<std::string> names;
                         // Whatever names came back are printed before the status is turned into
                         // an exit code, also on failure.
                         const int status = c.source.GetWaveformCatalog(names);
                         for (const auto& name : names)
                             c.out << name << '\n';
                         return StatusExit(c, status, "catalog");
                     }}},
        {"set", {"set NAME VALUE...", "change a setting (see the list of settings)", 1, 3,
                 [](CliContext& c) {
                     std::string error;
                     // Operands after the setting name are its values. The entry allows one to
                     // three operands, so a setting gets zero to two values.
                     const std::vector<std::string> values(c.operands.begin() + 1, c.operands.end());
                     const SetResult result =
                         ApplySetting(c.source, c.operands[0], values, c.arguments.triggered, error);
                     // A refused name or value gives exit 2 with ApplySetting's message; otherwise
                     // the driver status decides the exit code.
                     if (result.usageError) {
                         c.err << error << '\n';
                         return static_cast<int>(CLI_USAGE);
                     }
                     return StatusExit(c, result.status, "set " + c.operands[0]);
                 }}},
        {"get", {"get NAME", "read a setting (see the list of settings)", 1, 1,
                 [](CliContext& c) {
                     const auto value = ReadSetting(c.source, c.operands[0]);
                     // No value means the name is not a known setting, which counts as a usage
                     // error rather than an instrument failure.
                     if (!value) {
                         c.err << "unknown setting \"" << c.operands[0] << "\"\n";
                         return static_cast<int>(CLI_USAGE);
                     }
                     c.out << *value << '\n';
                     return static_cast<int>(CLI_OK);
                 }}},
        };
        AddMeasureCommands(table);
        AddDetectCommand(table);
        AddWaveformCommands(table);
        AddTransientCommands(table);
        AddLogCommand(table);
        AddExportXlsxCommand(table);
        AddBuildCommand(table);
        AddLineToolCommands(table);
        AddStandaloneCommands(table);
        return table;
    }();
    return commands;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream* terminal)
{
    std::string error;
    auto arguments = ParseCliArguments(args, error);
    if (!arguments) {
        err << "acsrc-cli: " << error << "\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    const std::vector<std::string>& words = arguments->command;
    if (arguments->version) {
        PrintVersion(out);
        return CLI_OK;
    }
    // "help", "help COMMAND", "--help" and "COMMAND --help".
    const bool helpCommand = !words.empty() && words[0] == "help";
    // With "help COMMAND" the topic is the second word; with --help it is the first. So "acsrc-cli
    // query --help" prints the usage of query, and a bare "help" or "--help" prints the general
    // text.
    if (arguments->help || helpCommand) {
        const size_t topic = helpCommand ? 1 : 0;
        if (words.size() <= topic) {
            PrintHelp(out);
            return CLI_OK;
        }
        if (PrintCommandHelp(words[topic], out))
            return CLI_OK;
        err << "acsrc-cli: unknown command \"" << words[topic] << "\"\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    if (words.empty()) {
        err << "acsrc-cli: no command given\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    // Passes --quiet, and whether err is the process's standard error on a terminal, so output
    // redirected into another stream is treated differently from a terminal.
    CCliProgress::Configure(arguments->quiet, &err == &std::cerr && ::isatty(STDERR_FILENO));
    const auto command = CliCommands().find(words[0]);
    if (command == CliCommands().end()) {
        err << "acsrc-cli: unknown command \"" << words[0] << "\"\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    const std::vector<std::string> operands(words.begin() + 1, words.end());
    // A session counts as interactive only when a terminal stream was passed in. The question
    // prompt gets the same stream together with --yes.
    arguments->interactive = terminal != nullptr;
    CCliQuestionPrompt prompt(err, terminal, arguments->yes);
    // These scoped services stay installed until RunCli returns and also cover standalone
    // commands. The profile service below is installed only on the source path.
    ScopedService<Prompt> promptScope(prompt);
    CliProgressWindow progressWindow(err);
    ScopedService<ProgressWindow> progressScope(progressWindow);
    if (command->second.runStandalone)
        return command->second.runStandalone(*arguments, operands, out, err);
    // Operand counts are checked against the table's bounds only for commands that use a source.
    if (operands.size() < command->second.minOperands || operands.size() > command->second.maxOperands) {
        err << UsageMessage(command->second.usage);
        return CLI_USAGE;
    }
    IniFileProfile profile(DefaultProfilePath());
    ScopedService<Profile> profileScope(profile);
    std::unique_ptr<StreamCommandLog> log;
    if (arguments->log)
        log = std::make_unique<StreamCommandLog>(err);

    // --simulator selects the simulated class. Without it the driver class is created whatever
    // --io chose, and the session settings decide the transport.
    const std::unique_ptr<CACPowerSource> source = arguments->simulator
                                                       ? std::make_unique<CACPowerSourceSimulator>()
                                                       : std::make_unique<CACPowerSource>();
    // When opensConnection is false, the session only receives its interface and port settings.
    // When it is true, OpenIdentifiedSource opens the source first, and a false return ends with
    // CLI_FAILURE before the command runs.
    if (!command->second.opensConnection) {
        const CliArguments& a = *arguments;
        source->Session().SetInterface(a.interfaceName, a.ioType);
        source->Session().SetPortSettings(a.comPort, a.baudRate, a.parity, a.boardIndex);
    } else if (!OpenIdentifiedSource(*arguments, *source, err)) {
        return CLI_FAILURE;
    }
    CliContext context{*arguments, operands, *source, out, err};
    try {
        // Close runs on both the normal path and the CAcSrcException path. Other exceptions are
        // not caught here; the unique_ptr still destroys the source.
        const int exitStatus = command->second.run(context);
        source->Close();
        return exitStatus;
    } catch (const CAcSrcException& e) {
        err << e.GetMessage() << '\n';
        source->Close();
        return CLI_FAILURE;
    }
}
