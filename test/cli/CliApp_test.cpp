/*
 * Runs acsrc-cli through RunTool and checks its exit status, standard output and standard error.
 * The cases cover argument errors, help, version, option syntax and the sweep plan, mostly over
 * the simulator or with a library path that cannot load. The CliOverVendor fixture puts the tool
 * on the vendor I/O with a FakeVendorControl whose queued replies are read in order, so every run
 * needs the two identification replies queued before its own. One test starts the built program
 * through a shell instead.
 */
#include "CliRun.h"
#include "CliApp.h"
#include "CliCommand.h"

#include <gtest/gtest.h>

#include "ShellCommand.h"
#include <sstream>

#include "FakeVendorControl.h"
#include "TestBuildPaths.h"

namespace {

TEST(Cli, ExitStatusesAndMessages)
{
    ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0", 1);
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* err;
    };
    // Each row gives the arguments, the exit code and the exact standard error. Malformed values
    // ("12O" with a letter O, address 40) end as usage errors. 300.518 V is refused against the
    // source's limits. The "--io ni" row fails to open because ACSRC_NI488_LIBRARY was pointed at
    // a file that does not exist just above.
    const Case cases[] = {
        {{"set", "voltage", "120"}, CLI_OK, ""},
        {{"set", "voltage", "300.518"}, CLI_OUT_OF_LIMITS,
         "set voltage: value outside the source's limits; nothing sent\n"},
        {{"set", "voltage", "12O"}, CLI_USAGE, "set voltage: expected a number\n"},
        {{"set", "coupling", "yes"}, CLI_USAGE, "set coupling: expected dc or ac\n"},
        {{"set", "volume", "3"}, CLI_USAGE, "unknown setting \"volume\"\n"},
        {{"set", "voltage"}, CLI_USAGE, "usage: set voltage VOLTS [--triggered]\n"},
        {{"get", "volume"}, CLI_USAGE, "unknown setting \"volume\"\n"},
        {{"frobnicate"}, CLI_USAGE, "acsrc-cli: unknown command \"frobnicate\"\nTry acsrc-cli --help.\n"},
        {{}, CLI_USAGE, "acsrc-cli: no command given\nTry acsrc-cli --help.\n"},
        {{"--address", "40", "idn"}, CLI_USAGE,
         "acsrc-cli: --address takes a whole number from 0 to 30\nTry acsrc-cli --help.\n"},
        {{"--io", "usb", "idn"}, CLI_USAGE, "acsrc-cli: unknown io \"usb\"\nTry acsrc-cli --help.\n"},
        {{"--io", "ni", "--timeout", "5000", "idn"}, CLI_FAILURE,
         "Cannot open the connection (status 204): Error in OpenConnection/ibdev(): (GPIB)Board not installed/out of "
         "device descriptors.\n"},
        {{"set", "select-output", "4"}, CLI_FAILURE, "set select-output failed (status 1)\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool(c.args);
        // PrintToString names the failing row's arguments in the message.
        EXPECT_EQ(run.exit, c.exit) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
    ::unsetenv("ACSRC_NI488_LIBRARY");
}

TEST(Cli, LogShowsCommandsSent)
{
    // With --log every command sent goes to standard error after "-> ". With --triggered the
    // offset is sent in its ":trig" form, as the expected line shows.
    const CliRun run = RunTool({"--io", "sim", "--log", "set", "dc-offset", "-5", "--triggered"});
    EXPECT_EQ(run.exit, CLI_OK);
    EXPECT_EQ(run.err, "-> volt:offs:trig    -5.000\n");
}

TEST(Cli, HelpListsEveryCommandAndSetting)
{
    const CliRun run = RunTool({"--help"});
    EXPECT_EQ(run.exit, CLI_OK);
    // Each phrase must appear somewhere in the help. These include commands with their argument
    // names, setting names, and the --parity and --version options.
    for (const char* word : {"query TEXT", "write TEXT", "idn", "errors", "limits", "catalog", "set NAME", "get NAME",
                             "fm-deviation HERTZ", "power-on-state rcl|rst", "couple-all on|off", "--parity",
                             "show FILE", "sweep MS_PER_DIV", "do160 run", "export FILE.wfm", "--version"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    // Every line fits a terminal of 80 columns.
    for (const std::string& line : Lines(run.out))
        EXPECT_LE(line.size(), 80u) << line;
}

// "help COMMAND" and "COMMAND --help" print that command's usage alone.
TEST(Cli, HelpOnOneCommand)
{
    // The same usage text must come from "help waveform", from "waveform --help", and from "-h"
    // after a connection option and the command's own argument.
    const std::string waveform = "Usage: acsrc-cli [OPTIONS] waveform voltage|current [--points N]\n"
                                 "Fetch a measured waveform, one value a line.\n";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"help", "waveform"}, CLI_OK, waveform, ""},
        {{"waveform", "--help"}, CLI_OK, waveform, ""},
        {{"--simulator", "waveform", "voltage", "-h"}, CLI_OK, waveform, ""},
        {{"help", "sweep"}, CLI_OK,
         "Usage: acsrc-cli [OPTIONS] sweep MS_PER_DIV\nPrint the sample interval and points of a time per division.\n",
         ""},
        {{"help", "frobnicate"}, CLI_USAGE, "", "acsrc-cli: unknown command \"frobnicate\"\nTry acsrc-cli --help.\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, c.exit) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
    // The settings and measurements come with the commands that take them.
    EXPECT_NE(RunTool({"help", "set"}).out.find("\nSettings for set:\n  clipped-sine LEVEL [thd]\n"), std::string::npos);
    // A command's help lists what it takes; for measure that includes voltage-ac.
    EXPECT_NE(RunTool({"measure", "--help"}).out.find("voltage-ac"), std::string::npos);
    // A bare "help" prints exactly the general help.
    EXPECT_EQ(RunTool({"help"}).out, RunTool({"--help"}).out);
    // Each command's usage fits 80 columns.
    for (const auto& [word, command] : CliCommands())
        for (const std::string& line : Lines(RunTool({"help", word}).out))
            EXPECT_LE(line.size(), 80u) << line;
}

TEST(Cli, VersionIsTheProjectsVersion)
{
    const CliRun run = RunTool({"--version"});
    EXPECT_EQ(run.exit, CLI_OK);
    // The literal and the ACSRC_PROJECT_VERSION macro are joined at compile time, so the first
    // line must be the tool name and that version.
    EXPECT_EQ(Lines(run.out).at(0), "acsrc-cli " ACSRC_PROJECT_VERSION);
    EXPECT_NE(run.out.find("GPLv3+"), std::string::npos);
}

// --name=VALUE is read as --name VALUE, for the connection options and for
// the commands' own; "--" ends the options.
TEST(Cli, OptionValuesAfterAnEqualsSign)
{
    // "--io=sim" is accepted like "--io sim". The log line shows the triggered voltage form.
    const CliRun attached = RunTool({"--io=sim", "--log", "set", "voltage", "120", "--triggered"});
    EXPECT_EQ(attached.exit, CLI_OK) << attached.err;
    EXPECT_EQ(attached.err, "-> volt:trig   120.000\n");
    const CliRun points = RunTool({"--simulator", "waveform", "voltage", "--points=3"});
    EXPECT_EQ(points.exit, CLI_OK) << points.err;
    // The waveform prints one value per line, so "--points=3" must give exactly three lines.
    EXPECT_EQ(Lines(points.out).size(), 3u);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // 31 is above the 0 to 30 range. --log is a flag and takes no value. --timeout is last with
    // nothing after it. The unknown option is named without its "=1".
    const Case refused[] = {
        {{"--address=31", "idn"}, "acsrc-cli: --address takes a whole number from 0 to 30\nTry acsrc-cli --help.\n"},
        {{"--log=yes", "idn"}, "acsrc-cli: --log takes no value\nTry acsrc-cli --help.\n"},
        {{"--timeout"}, "acsrc-cli: --timeout needs a value\nTry acsrc-cli --help.\n"},
        {{"--frobnicate=1", "idn"}, "acsrc-cli: unknown option --frobnicate\nTry acsrc-cli --help.\n"},
    };
    for (const Case& c : refused) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, CLI_USAGE) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
    // After "--", "--help" is the text to query, not a help request: no usage is printed and the
    // exit is not a usage error.
    const CliRun query = RunTool({"--simulator", "query", "--", "--help"});
    EXPECT_NE(query.exit, CLI_USAGE);
    EXPECT_EQ(query.out.find("Usage:"), std::string::npos);
}

constexpr const char* kIdentity = "ORBECK-TELLIMAR,5203B,0,B.00.13\n";

// Each test queues the fake's replies in the order the tool reads them.
class CliOverVendor : public testing::Test {
protected:
    // Each run identifies the source first ("*IDN?", "*opt?").
    CliRun RunVendor(std::vector<std::string> args)
    {
        // Inserted in front so the connection options precede the command. The fake then sees the
        // interface and address joined as "zqib9,7".
        args.insert(args.begin(), {"--io", "vendor", "--interface", "zqib9", "--address", "7"});
        return RunTool(args);
    }
    void QueueIdentification()
    {
        // The first reply answers "*IDN?", the second "*opt?".
        m_fake.QueueReply(kIdentity);
        m_fake.QueueReply("0\n");
    }
    FakeVendorControl m_fake;
};

TEST_F(CliOverVendor, QueryErrorsAndGet)
{
    QueueIdentification();
    // idn reads the identity once more after the identification, so kIdentity is queued twice. The
    // printed line keeps a space before its newline.
    m_fake.QueueReply(kIdentity);
    CliRun run = RunVendor({"idn"});
    EXPECT_EQ(run.exit, CLI_OK);
    EXPECT_EQ(run.out, "ORBECK-TELLIMAR,5203B,0,B.00.13 \n");
    EXPECT_EQ(m_fake.LastAddress(), "zqib9,7");

    QueueIdentification();
    // errors reads the error queue until the "0" entry and prints each other entry as "code:
    // message".
    m_fake.QueueReply("-222,\"Data out of range\"\n");
    m_fake.QueueReply("0,\"No error\"\n");
    run = RunVendor({"errors"});
    EXPECT_EQ(run.out, "-222: Data out of range\n");

    QueueIdentification();
    m_fake.QueueReply("+1.20000E+02\n");
    run = RunVendor({"get", "voltage"});
    // The reply "+1.20000E+02" is printed in its short form, 120.
    EXPECT_EQ(run.out, "120\n");
    EXPECT_EQ(m_fake.Writes().back(), (VendorWrite{"Volt?", true}));

    QueueIdentification();
    run = RunVendor({"set", "power-on-state", "rcl"});
    // The expected command has two spaces before "RCL0".
    EXPECT_EQ(m_fake.Writes().back(), (VendorWrite{"OUTP:PON:STAT  RCL0", true}));
}

TEST_F(CliOverVendor, TransferFailureExitsOneWithLibraryText)
{
    QueueIdentification();
    // The two identification reads succeed and the next read, the get's, fails. Only the library's
    // text is printed, with exit 1.
    m_fake.FailAfter("iread", 2, 15, "Timeout occurred");
    CliRun run = RunVendor({"get", "frequency"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.err, "Timeout occurred\n");

    // Before anything else: the identification.
    m_fake.FailNext("iread", 15, "Timeout occurred");
    // Here the first read fails. The message gets the "Cannot identify the source:" prefix, and
    // "*IDN?" stays the last write, so nothing of the set was sent.
    run = RunVendor({"set", "frequency", "60"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.err, "Cannot identify the source: Timeout occurred\n");
    EXPECT_EQ(m_fake.Writes().back(), (VendorWrite{"*IDN?", true}));
}

TEST_F(CliOverVendor, LimitsPrintsEveryLimit)
{
    QueueIdentification();
    // Twelve replies, one per limit, read in the order the output lines appear.
    for (const char* reply : {"20", "0", "500", "45", "270", "0", "100", "0", "300", "-300", "180", "-180"})
        m_fake.QueueReply(reply);
    const CliRun run = RunVendor({"limits"});
    EXPECT_EQ(run.exit, CLI_OK);
    EXPECT_EQ(run.out, "current-max 20\ncurrent-min 0\nfrequency-max 500\nfrequency-min 45\nvoltage-max 270\n"
                       "voltage-min 0\npeak-current-max 100\npeak-current-min 0\ndc-offset-max 300\n"
                       "dc-offset-min -300\nphase-max 180\nphase-min -180\n");
}

TEST(CliProgram, LogSetVoltageFromShell)
{
    // "2>&1" merges standard error into the captured output so the log line is seen. Without
    // --triggered the plain "volt" form is sent.
    const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " --io sim --log set voltage 120 2>&1");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "-> volt   120.000\n");
}

} // namespace

namespace {

TEST(Cli, SweepPlansTheAcquisitionOfATimePerDivision)
{
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* out;
        const char* err;
    };
    // Each plan covers six divisions. At 0.5 ms, 120 × 25 µs = 3 ms; at 100 ms, 4000 × 150 µs =
    // 0.6 s, so neither is adjusted. At 170 ms, 6 × 170 = 1.02 s needs more than the 4095-point
    // cap, so 4095 × 250 µs gives 1.02375 s, adjusted. At 0.001 ms, 10 points of 25 µs are the
    // floor. "5ms" and "1e999", which does not fit a double, are rejected.
    const Case cases[] = {
        {{"sweep", "0.5"}, CLI_OK, "interval 2.5e-05\npoints 120\nadjusted no\n", ""},
        {{"sweep", "100"}, CLI_OK, "interval 0.00015\npoints 4000\nadjusted no\n", ""},
        {{"sweep", "170"}, CLI_OK, "interval 0.00025\npoints 4095\nadjusted yes\n", ""},
        {{"sweep", "0.001"}, CLI_OK, "interval 2.5e-05\npoints 10\nadjusted yes\n", ""},
        {{"sweep", "1e12"}, CLI_OK, "interval 0.00025\npoints 4095\nadjusted yes\n", ""},
        {{"sweep", "5ms"}, CLI_USAGE, "", "sweep: expected the milliseconds per division as a number\n"},
        {{"sweep", "1e999"}, CLI_USAGE, "", "sweep: expected the milliseconds per division as a number\n"},
        {{"sweep"}, CLI_USAGE, "", "usage: acsrc-cli sweep MS_PER_DIV\n"},
        {{"sweep", "1", "2"}, CLI_USAGE, "", "usage: acsrc-cli sweep MS_PER_DIV\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, c.exit) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
    }
    EXPECT_NE(RunTool({"--help"}).out.find("sweep MS_PER_DIV"), std::string::npos);
}

} // namespace
