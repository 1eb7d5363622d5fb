#include "CliApp.h"

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

#include "BuildCommand.h"
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgress.h"
#include "DetectCommand.h"
#include "Do160Command.h"
#include "ExportXlsxCommand.h"
#include "LineToolCommands.h"
#include "LogCommand.h"
#include "MeasureCommands.h"
#include "cli/FileCommands.h"
#include "SourceCommands.h"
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

// Message boxes of the core become lines on the error stream.
class StreamPrompt : public Prompt {
public:
    explicit StreamPrompt(std::ostream& err) : m_err(err) {}
    PromptAnswer Show(const std::string& text, PromptIcon, PromptButtons buttons, const std::string&) override
    {
        m_err << text << '\n';
        return FirstButtonOf(buttons);
    }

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

const CommandTable& Commands()
{
    static const CommandTable commands = [] {
        CommandTable table{
        {"query", {"query TEXT        send a query and print the reply", 1, 1,
                   [](CliContext& c) {
                       c.out << c.source.QueryText(c.operands[0]) << '\n';
                       return CLI_OK;
                   }}},
        {"write", {"write TEXT        send a command", 1, 1,
                   [](CliContext& c) { return StatusExit(c, c.source.Session().Write(c.operands[0]), "write"); }}},
        {"idn", {"idn               print the identification reply", 0, 0,
                 [](CliContext& c) {
                     c.out << c.source.Identify() << '\n';
                     return CLI_OK;
                 }}},
        {"errors", {"errors            read the error queue; prints NUMBER: TEXT", 0, 0,
                    [](CliContext& c) {
                        const short number = c.source.ReadErrorQueue();
                        c.out << number << ": " << CInstrument::GetErrorText(number) << '\n';
                        return CLI_OK;
                    }}},
        {"limits", {"limits            read and print the source's setting limits", 0, 0,
                    [](CliContext& c) {
                        const int status = c.source.ReadLimits();
                        PrintLimits(c.source, c.out);
                        return StatusExit(c, status, "limits");
                    }}},
        {"catalog", {"catalog           list the waveforms stored in the source", 0, 0,
                     [](CliContext& c) {
                         std::vector<std::string> names;
                         const int status = c.source.GetWaveformCatalog(names);
                         for (const auto& name : names)
                             c.out << name << '\n';
                         return StatusExit(c, status, "catalog");
                     }}},
        {"set", {"set NAME VALUE... change a setting (see below)", 1, 3,
                 [](CliContext& c) {
                     std::string error;
                     const std::vector<std::string> values(c.operands.begin() + 1, c.operands.end());
                     const SetResult result =
                         ApplySetting(c.source, c.operands[0], values, c.arguments.triggered, error);
                     if (result.usageError) {
                         c.err << error << '\n';
                         return static_cast<int>(CLI_USAGE);
                     }
                     return StatusExit(c, result.status, "set " + c.operands[0]);
                 }}},
        {"get", {"get NAME          read a setting (see below)", 1, 1,
                 [](CliContext& c) {
                     const auto value = ReadSetting(c.source, c.operands[0]);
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
        return table;
    }();
    return commands;
}

void PrintHelp(std::ostream& out)
{
    out << "Usage: acsrc-cli [OPTIONS] COMMAND [OPERANDS]\n"
           "Controls an AC power source over the program's I/O session.\n\n"
           "Connection options (defaults in brackets):\n"
           "  --io vendor|ni|serial|sim|lan|prologix   transport [sim]\n"
           "  --interface NAME            GPIB interface name of the maker's library [zqib7]; for lan the\n"
           "                              instrument (host:port raw socket, host or host/gpib0,5 VXI-11);\n"
           "                              for prologix the adapter (/dev/ttyUSB0, COMn or host:1234)\n"
           "  --address N                 GPIB address [5]\n"
           "  --resource TEXT             all of the above as a VISA-style resource string:\n"
           "                              TCPIP0::host::5025::SOCKET, TCPIP0::host::inst0::INSTR,\n"
           "                              TCPIP0::host::gpib0,5::INSTR, GPIB0::5::INSTR, GPIB-VENDOR0::5::INSTR,\n"
           "                              ASRL2::INSTR, ASRL/dev/ttyUSB0::INSTR, PROLOGIX/dev/ttyUSB0::5,\n"
           "                              PROLOGIX::host::1234::5, SIM\n"
           "  --timeout MS                I/O timeout, 0 to 64000 [5000]\n"
           "  --board N                   NI-488.2 board index [0]\n"
           "  --com N                     serial port COMn [1]\n"
           "  --baud N                    serial speed [9600]\n"
           "  --parity none|odd|even      serial parity [none]\n"
           "  --simulator                 use the simulated source (no transport; implies --io sim)\n"
           "  --log                       print every command (-> TEXT) and reply (<- TEXT) on stderr\n"
           "  --quiet                     no progress of long commands on stderr\n"
           "  --triggered                 for set: the triggered form of the setting\n"
           "  --search-network            for detect: also ask the local networks for VXI-11 sources\n\n"
           "Commands:\n";
    for (const auto& entry : Commands())
        out << "  " << entry.second.usage << '\n';
    out << "  show FILE         print a *.set, *.tls, *.wfm or *.mpf file as JSON\n"
           "  export FILE.wfm --voltage|--harmonics --tab|--comma OUT.txt\n"
           "                    write the waveform's text export\n";
    out << "  " << SWEEP_USAGE << '\n';
    out << "  " << DO160_USAGE << '\n';
    out << "\nSettings for set:\n";
    for (const auto& line : SettingUsageLines())
        out << "  " << line << '\n';
    out << "\nSettings for get:\n ";
    for (const auto& name : GetterNames())
        out << ' ' << name;
    out << "\n\nMeasurements for measure:\n ";
    for (const auto& name : MeasurementNames())
        out << ' ' << name;
    out << "\n\nExit status: 0 success, 1 I/O or instrument failure, 2 usage error,\n"
           "3 value outside the source's limits (nothing sent).\n";
}

int OpenSource(const CliArguments& a, CACPowerSource& source, std::ostream& err)
{
    const int status = source.OpenWithSettings(a.ioType, a.interfaceName, a.address, a.timeoutMs, a.boardIndex,
                                               a.baudRate, a.parity, a.comPort);
    if (status != 0) {
        err << "Cannot open the connection (status " << status << ")";
        if (!source.Session().GetLastErrorText().empty())
            err << ": " << source.Session().GetLastErrorText();
        err << '\n';
    }
    return status;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto arguments = ParseCliArguments(args, error);
    if (!arguments) {
        err << "acsrc-cli: " << error << "\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    if (arguments->help) {
        PrintHelp(out);
        return CLI_OK;
    }
    if (arguments->command.empty()) {
        err << "acsrc-cli: no command given\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    CCliProgress::Configure(arguments->quiet, &err == &std::cerr && ::isatty(STDERR_FILENO));
    // Commands on files need no connection.
    const std::vector<std::string>& words = arguments->command;
    if (words[0] == "show") {
        if (words.size() != 2) {
            err << "usage: acsrc-cli show FILE\n";
            return CLI_USAGE;
        }
        return RunShowFile(words[1], out, err);
    }
    if (words[0] == "export")
        return RunExportWaveform(std::vector<std::string>(words.begin() + 1, words.end()), err);
    if (words[0] == "sweep")
        return RunSweep(std::vector<std::string>(words.begin() + 1, words.end()), out, err);
    if (words[0] == "do160")
        return RunDo160(*arguments, std::vector<std::string>(words.begin() + 1, words.end()), out, err);

    const auto command = Commands().find(arguments->command[0]);
    if (command == Commands().end()) {
        err << "acsrc-cli: unknown command \"" << arguments->command[0] << "\"\nTry acsrc-cli --help.\n";
        return CLI_USAGE;
    }
    const std::vector<std::string> operands(arguments->command.begin() + 1, arguments->command.end());
    if (operands.size() < command->second.minOperands || operands.size() > command->second.maxOperands) {
        err << "usage: acsrc-cli " << command->second.usage << '\n';
        return CLI_USAGE;
    }

    StreamPrompt prompt(err);
    ScopedService<Prompt> promptScope(prompt);
    CliProgressWindow progressWindow(err);
    ScopedService<ProgressWindow> progressScope(progressWindow);
    IniFileProfile profile(DefaultProfilePath());
    ScopedService<Profile> profileScope(profile);
    std::unique_ptr<StreamCommandLog> log;
    if (arguments->log)
        log = std::make_unique<StreamCommandLog>(err);

    const std::unique_ptr<CACPowerSource> source = arguments->simulator
                                                       ? std::make_unique<CACPowerSourceSimulator>()
                                                       : std::make_unique<CACPowerSource>();
    if (!command->second.opensConnection) {
        const CliArguments& a = *arguments;
        source->Session().SetInterface(a.interfaceName, a.ioType);
        source->Session().SetPortSettings(a.comPort, a.baudRate, a.parity, a.boardIndex);
    } else if (OpenSource(*arguments, *source, err) != 0) {
        return CLI_FAILURE;
    }
    CliContext context{*arguments, operands, *source, out, err};
    try {
        const int exitStatus = command->second.run(context);
        source->Close();
        return exitStatus;
    } catch (const CAcSrcException& e) {
        err << e.GetMessage() << '\n';
        source->Close();
        return CLI_FAILURE;
    }
}
