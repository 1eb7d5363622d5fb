// acsrc-cli transient download|run: the commands of a saved list on the
// simulated session, and runs on emulated sources behind the fake GPIB
// library (the maker's I/O library entries), interrupted by Ctrl+C too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "CliApp.h"
#include "EmuProcess.h"
#include "ShellCommand.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"
#include "TestBuildPaths.h"

namespace {

using P = TransientParam;

// A *.tls file as the editor saves it: three 0.1 s steps at the given
// voltages from a source at 120 V and 60 Hz, only the voltage programmed,
// the measurement at step 2.
std::string WriteList(const std::string& name, std::initializer_list<double> volts, bool dcOffset = false)
{
    // The list is built in memory and written with the editor's own writer, so each test reads
    // back a real file. The download log of the three-step list shows each default dwell as 0.1
    // and each step's voltage slew as 9.9e+37.
    CTransientList list;
    list.InitialState().SetValue(P::Voltage, 120);
    list.InitialState().SetValue(P::Frequency, 60);
    list.InitialState().SetValue(P::VoltageSlew, TRANSIENT_SLEW_IMMEDIATE);
    list.InitialState().SetValue(P::FrequencySlew, TRANSIENT_SLEW_IMMEDIATE);
    list.InitialState().SetValue(P::DcOffsetSlew, TRANSIENT_SLEW_IMMEDIATE);
    list.MaxLimits().SetValue(P::Voltage, 300);
    list.MinLimits().SetValue(P::DcOffset, -425);
    list.MaxLimits().SetValue(P::DcOffset, 425);
    list.ResizeWithDefaults(static_cast<int>(volts.size()));
    // Parameter codes 3 through 11 are taken out of the list one by one. Voltage is put back once
    // its values are set, so a download programs the voltage as a list and every other mode as
    // FIX, as the first test's expected log shows.
    for (int code = 3; code <= 11; ++code)
        list.SetParamInList(static_cast<P>(code), false);
    // Step indices start at 0, so a list of three values fills steps 0, 1 and 2 in the order
    // given.
    int i = 0;
    for (const double v : volts)
        list.SetStepValue(P::Voltage, i++, v);
    list.SetParamInList(P::Voltage, true);
    // With dcOffset, only step index 1 (the second step) gets an offset of 10, and the offset
    // parameter joins the list so the download carries a DC offset program.
    if (dcOffset) {
        list.SetStepValue(P::DcOffset, 1, 10);
        list.SetParamInList(P::DcOffset, true);
    }
    // measurementStep counts from 1. With 2, the download of three steps sends LIST:TTLT
    // OFF,ON,OFF, which puts the TTL pulse on the second step.
    TransientEditorHeader header;
    header.measurementStep = 2;
    // The file goes into gtest's temporary folder under the name given, so each test passes its
    // own name.
    const std::string path = ::testing::TempDir() + name;
    CTransientListFile::Write(path, header, list);
    return path;
}

// Sets each named variable for the life of the object, replacing any value already there because
// the third argument of setenv is 1. It unsets every one of them when destroyed.
struct ScopedEnvironment {
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values)
    {
        for (const auto& [name, value] : values) {
            ::setenv(name, value.c_str(), 1);
            // Only the pointer is kept, so each name must outlive the object. The string literals
            // passed here do.
            names.push_back(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const char* name : names)
            ::unsetenv(name);
    }
    std::vector<const char*> names;
};

// The simulated session answers without hardware, and --log writes each sent command to stderr,
// which 2>&1 folds into the captured output. The whole output is compared, so an extra or
// reordered command fails the test.
TEST(CliTransient, DownloadOfTheThreeStepListOnTheSimulatedSession)
{
    const std::string path = WriteList("three-steps.tls", {120, 100, 120});
    const ShellResult result =
        RunShellCommand(std::string(ACSRC_CLI_PATH) + " --io sim --log transient download " + path + " 2>&1");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "-> LIST:DWEL      0.1,      0.1,      0.1\n"
                             "-> VOLT:MODE LIST\n"
                             "-> LIST:VOLT      120,      100,      120\n"
                             "-> VOLT:SLEW:MODE LIST\n"
                             "-> LIST:VOLT:SLEW  9.9e+37,  9.9e+37,  9.9e+37\n"
                             "-> FREQ:MODE FIX\n"
                             "-> FREQ:SLEW:MODE FIX\n"
                             "-> VOLT:OFFS:MODE FIX\n"
                             "-> VOLT:OFFS:SLEW:MODE FIX\n"
                             "-> PHAS:MODE FIX\n"
                             "-> CURR:PEAK:MODE FIX\n"
                             "-> FUNC:MODE FIX\n"
                             "-> LIST:TTLT OFF,ON,OFF\n"
                             "-> LIST:STEP AUTO\n"
                             "-> SYST:ERR?\n");
}

// RunCli runs in-process with string streams, so exit code and both streams are checked without a
// shell. Every case must fail with CLI_USAGE, give its exact text on stderr and print nothing on
// stdout.
TEST(CliTransient, BadOperandsAndFiles)
{
    const std::string path = WriteList("operands.tls", {120, 100, 120});
    const std::string missing = ::testing::TempDir() + "no-such-list.tls";
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"transient", "play", path}, "usage: acsrc-cli transient download|run FILE.tls [options]\n"},
        {{"transient", "run", path, "--repeat", "0"}, "--repeat takes a whole number from 1 to 200000000\n"},
        {{"transient", "run", path, "--measure-step", "101"}, "--measure-step takes a whole number from 1 to 100\n"},
        {{"transient", "run", path, "--offset", "soon"}, "--offset takes a time in seconds\n"},
        {{"transient", "run", path, "--fast"}, "unknown transient option \"--fast\"\n"},
        {{"transient", "download", path, "--once"}, "usage: acsrc-cli transient download FILE.tls\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        // Streaming args[1] names the failing case by its action, since every case starts with
        // "transient".
        EXPECT_EQ(RunCli(c.args, out, err), CLI_USAGE) << c.args[1];
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str(), "");
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"transient", "download", missing}, out, err), CLI_USAGE);
    // rfind at position 0 is a starts-with check. Only the prefix is fixed, because the reason
    // after the colon comes from the file reader.
    EXPECT_EQ(err.str().rfind("Cannot read transient list " + missing + ": ", 0), 0u) << err.str();
}

// A step whose waveform name carries a second command: the file is refused
// when it is read, and nothing reaches the source (it used to turn the
// output off and report success).
TEST(CliTransient, FileNamingNoValidWaveformIsRefused)
{
    // Two steps whose waveform parameter is in the list; the second name holds a semicolon
    // followed by a further command.
    CTransientList list;
    list.ResizeWithDefaults(2);
    list.GetStep(0)->SetText(P::Waveform, "SINUSOID");
    list.GetStep(1)->SetText(P::Waveform, "SINUSOID;:OUTP OFF");
    list.SetParamInList(P::Waveform, true);
    const std::string path = ::testing::TempDir() + "named.tls";
    CTransientListFile::Write(path, TransientEditorHeader(), list);
    // Both actions must exit with CLI_USAGE and print only the refusal. With --log on, any command
    // that reached the source would add a "-> " line to the compared output.
    for (const char* action : {"download", "run"}) {
        SCOPED_TRACE(action);
        const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " --io sim --log transient " +
                                                   action + " " + path + " 2>&1");
        EXPECT_EQ(result.exitStatus, CLI_USAGE);
        EXPECT_EQ(result.output, "Cannot read transient list " + path +
                                     ": the file names waveform \"SINUSOID;:OUTP OFF\" which is not a valid "
                                     "waveform name\n");
    }
}

// Each test here runs the real binary over the vendor transport. The environment member points it
// at the fake library and its device table before the test body runs, and removes both afterwards.
class CliTransientLive : public testing::Test {
protected:
    std::string Cli(const std::string& arguments)
    {
        // Targets address 5 of the fake device table and folds stderr into stdout, so messages and
        // results are read together.
        return std::string(ACSRC_CLI_PATH) + " --io vendor --address 5 " + arguments + " 2>&1";
    }
    ScopedEnvironment m_environment{
        {"ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B;zqib7,6=5207"},
        {"ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR},
    };
};

// The acquisition that a step's TTL pulse starts sees that step's level: the
// output follows the list in time.
TEST_F(CliTransientLive, RunGoesToTheEndAndEachStepsMeasurementSeesItsLevel)
{
    const std::string path = WriteList("live.tls", {50, 100, 150});
    // One run per step. With --measure-step N the acquisition is expected to read within 2 V of
    // step N's level, for example 100 V for step 2.
    for (const auto& [step, level] : {std::pair{1, 50.0}, {2, 100.0}, {3, 150.0}}) {
        const ShellResult result = RunShellCommand(
            Cli("transient run " + path + " --once --measure-step " + std::to_string(step) + " --output-on"));
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        std::istringstream lines(result.output);
        std::string line;
        std::vector<std::string> seen;
        while (std::getline(lines, line))
            seen.push_back(line);
        ASSERT_GE(seen.size(), 3u) << result.output;
        // Three steps of the default 0.1 s each make 0.3 s. With --once the line carries no repeat
        // note, unlike the --sync run below.
        EXPECT_EQ(seen.front(), "started: 3 step(s), 0.3 s");
        EXPECT_EQ(seen.back().rfind("finished after ", 0), 0u) << result.output;
        const auto measured = std::find_if(seen.begin(), seen.end(),
                                           [](const std::string& l) { return l.rfind("measurement: ", 0) == 0; });
        ASSERT_NE(measured, seen.end()) << result.output;
        // Skips the fixed "measurement: voltage " prefix and parses the number after it. atof
        // gives 0 for text that is not a number, which then misses every expected level.
        const double volts = std::atof(measured->c_str() + std::string("measurement: voltage ").size());
        EXPECT_NEAR(volts, level, 2) << "step " << step << ": " << *measured;
    }
}

TEST_F(CliTransientLive, SourceWithoutDcOffsetRefusesADcOffsetList)
{
    // The true argument gives the second step a DC offset of 10. Address 6 is the source the test
    // name says lacks DC offset.
    const std::string path = WriteList("dc.tls", {50, 100, 150}, true);
    const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " --io vendor --address 6 " +
                                               "transient download " + path + " 2>&1");
    // Exit status 1 with the fixed prefix. The size check requires text beyond the prefix and its
    // newline, so a reason must be printed.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output.rfind("Errors occurred during transient download ", 0), 0u) << result.output;
    EXPECT_GT(result.output.size(), std::string("Errors occurred during transient download \n").size());
}

TEST_F(CliTransientLive, CtrlCSendsTheAbortSequence)
{
    const std::string path = WriteList("sync.tls", {50, 100, 150});
    // EmuProcess keeps the CLI running so its output can be read line by line. --sync repeats the
    // list until interrupted, and --no-measure leaves out the acquisition.
    EmuProcess cli(ACSRC_CLI_PATH, {"--io", "vendor", "--address", "5", "--log", "transient", "run", path, "--sync",
                                    "--no-measure", "--output-on"});
    EXPECT_EQ(cli.Line(), "started: 3 step(s), 0.3 s, repeated until Ctrl+C\n");
    EXPECT_EQ(cli.Line(), "running: 0.5 s\n");
    // SIGINT is sent only after the first "running" line, so the list is already on the source
    // when the abort path runs. The process must then exit with 130.
    EXPECT_EQ(cli.Stop(SIGINT), 130);
    const std::string log = cli.Stderr();
    // Only the tail of the stderr log is compared: whatever was sent earlier, these three commands
    // must come last.
    const std::string abort = "-> INIT:CONT:SEQ1 0\n-> TRIG:TRAN:SOUR BUS\n-> ABORT\n";
    ASSERT_GE(log.size(), abort.size());
    EXPECT_EQ(log.substr(log.size() - abort.size()), abort) << log;
}

// The run watches the source once a second: a source that goes away (here
// the emulator is killed) ends it with status 1 and the transport's text,
// within a second and the I/O timeout, over each transport a process can
// lose its source on.
TEST(CliTransientWatch, ASourceThatGoesAwayEndsTheRun)
{
    // Each case gives how the emulator is started, how the CLI resource is built from the line the
    // emulator prints, and the transport's error text expected at the end.
    struct Case {
        const char* transport;
        std::vector<std::string> emulator;
        std::string (*resource)(const std::string& printed);
        const char* text;
    };
    const Case cases[] = {
        {"raw socket", {"--tcp", "0"},
         [](const std::string& printed) {
             // The text after the last colon of the printed address is taken as the port of the
             // socket resource.
             return "TCPIP0::127.0.0.1::" + printed.substr(printed.rfind(':') + 1) + "::SOCKET";
         },
         "(LAN read error): the peer closed the connection."},
        {"serial line", {"--pty"}, [](const std::string& printed) { return "ASRL" + printed + "::INSTR"; },
         "(Serial IO write error): Input/output error"},
    };
    const std::string path = WriteList("watched.tls", {50, 100, 150});
    // Ten seconds a step: the run cannot end by itself during the test.
    CTransientList list;
    TransientEditorHeader header;
    CTransientListFile::Read(path, header, list);
    for (int step = 0; step < 3; ++step)
        list.SetStepValue(TransientParam::Duration, step, 10);
    CTransientListFile::Write(path, header, list);

    for (const Case& c : cases) {
        EmuProcess emu(ACSRC_EMU_PATH, c.emulator);
        // The emulator's first line is its address; pop_back drops the trailing newline before the
        // address goes into the resource.
        std::string printed = emu.Line();
        printed.pop_back();
        EmuProcess cli(ACSRC_CLI_PATH, {"--resource", c.resource(printed), "--timeout", "1000", "transient", "run",
                                        path, "--once", "--no-measure", "--output-on"});
        // The serial line paces every command: the download takes seconds.
        std::string started = cli.Line();
        // An empty line means nothing was printed yet. Up to five more reads give the slow serial
        // download time to finish before "started" is required.
        for (int wait = 0; wait < 5 && started.empty(); ++wait)
            started = cli.Line();
        // Three steps of 10 s each make the 30 s announced.
        EXPECT_EQ(started, "started: 3 step(s), 30 s\n") << c.transport;
        const std::string running = cli.Line();
        EXPECT_EQ(running.rfind("running: ", 0), 0u) << c.transport << ": " << running;
        // The emulator is killed only after the run reports running, so the loss happens mid-run,
        // and the clock starts right after the kill.
        emu.Stop(SIGKILL);
        const auto killed = std::chrono::steady_clock::now();
        EXPECT_EQ(cli.Stop(0), 1) << c.transport; // no signal: waits for the exit
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
        // Three seconds covers the once-a-second watch plus the 1000 ms passed with --timeout.
        EXPECT_LT(seconds, 3.0) << c.transport;
        EXPECT_EQ(cli.Stderr(), std::string("The source stopped answering while the list ran: ") + c.text + "\n")
            << c.transport;
        // Any stdout lines left must all be progress lines; no other message may appear after the
        // loss.
        for (std::string line = cli.Line(); !line.empty(); line = cli.Line())
            EXPECT_EQ(line.rfind("running: ", 0), 0u) << c.transport << ": " << line;
    }
}

} // namespace
