/*
 * Runs acsrc-cli in-process through RunTool and checks its exit status, standard output and
 * standard error. Most checks use --simulator, whose values and recorded waveforms come from the
 * recording files in the build's data folder. The rest go through FakeVendorControl: each run
 * first gets its queued identification replies, and then the texts the tool wrote are compared
 * with the program it should send. Usage errors must leave stdout empty. One check starts the
 * built program from a shell.
 */
#include "CliRun.h"
#include <gtest/gtest.h>

#include "ShellCommand.h"
#include <sstream>

#include "CliApp.h"
#include "FakeVendorControl.h"
#include "ScopedWorkingDirectory.h"
#include "instrument/RecordingFiles.h"
#include "platform/Format.h"
#include "TestBuildPaths.h"

namespace {

// The recorded file as the tool prints it at 120 V.
std::vector<std::string> RecordingLines(const char* name)
{
    // Sets the data folder itself, so the expected lines read the same recordings the simulator
    // uses.
    ScopedEnvironment dataDir("ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR);
    std::vector<double> values(4096);
    std::string error;
    // Reads at most 4096 values and returns how many were read; only that many are formatted
    // below.
    const int count = ReadRecording(name, values.data(), 4096, error);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(Format("%.10g", values[static_cast<size_t>(i)]));
    return lines;
}

class CliSimulator : public testing::Test {
protected:
    ScopedEnvironment m_dataDir{"ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR};
};

TEST_F(CliSimulator, MeasurementsPrintTheSimulatedValues)
{
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {{"measure", "voltage-ac"}, "120\n"},
        {{"measure", "meas-voltage-acdc"}, "120\n"},
        {{"measure", "current-ac"}, "1.6\n"},
        {{"measure", "meas-current-ac"}, "1.6\n"},
        {{"measure", "apparent-power"}, "172.8\n"},
        {{"measure", "power-factor"}, "0.9\n"},
        {{"measure", "meas-power-factor"}, "0.9\n"},
        {{"measure", "peak-current"}, "2.2624\n"},
        {{"measure", "frequency"}, "60\n"},
        {{"measure", "crest-factor"}, "1.8\n"},
        {{"measure", "voltage-dc"}, "0\n"},
        {{"measure", "total-power"}, "0\n"},
        {{"measure", "voltage-rank", "95"}, "0\n"},
        {{"identify"}, "ORBECK-TELLIMAR,5203B,0,B.00.13\nmodel: \ncapabilities: 0x12A\noutputs: 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--simulator"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, CLI_OK) << testing::PrintToString(c.args) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
    }
}

TEST_F(CliSimulator, WaveformPrintsTheRecordedPeriod)
{
    CliRun run = RunTool({"--simulator", "waveform", "voltage"});
    EXPECT_EQ(run.exit, CLI_OK);
    const auto voltage = RecordingLines("Voltage");
    // The voltage recording holds 666 values, and without --points the tool prints all of them.
    ASSERT_EQ(voltage.size(), 666u);
    EXPECT_EQ(Lines(run.out), voltage);

    run = RunTool({"--simulator", "waveform", "current", "--points", "10"});
    const auto current = RecordingLines("Current");
    ASSERT_EQ(current.size(), 666u);
    // --points 10 prints the first ten values of the recording, in order.
    EXPECT_EQ(Lines(run.out), std::vector<std::string>(current.begin(), current.begin() + 10));

    struct Case {
        const char* kind;
        const char* file;
    };
    const Case spectra[] = {
        {"voltage", "Voltage Harmonics"},         {"voltage-phase", "Voltage Harmonics Phase"},
        {"current", "Current Harmonics"},         {"current-phase", "Current Harmonic Phase"},
        {"neutral", "Neutral Current Harmonics"}, {"neutral-phase", "Neutral Current Harmonics Phase"},
    };
    for (const Case& c : spectra) {
        run = RunTool({"--simulator", "harmonics", c.kind});
        EXPECT_EQ(run.exit, CLI_OK) << c.kind;
        EXPECT_EQ(Lines(run.out), RecordingLines(c.file)) << c.kind;
        // Each harmonic series is printed as 51 lines, one per recorded value.
        EXPECT_EQ(Lines(run.out).size(), 51u) << c.kind;
    }
}

TEST_F(CliSimulator, UsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"measure", "volume"}, "unknown measurement \"volume\"\n"},
        {{"measure", "voltage-ac", "3"}, "usage: measure voltage-ac\n"},
        {{"measure", "voltage-rank"}, "usage: measure voltage-rank PERCENT\n"},
        {{"measure", "voltage-rank", "high"}, "usage: measure voltage-rank PERCENT\n"},
        {{"waveform", "power"}, "usage: waveform voltage|current [--points N]\n"},
        {{"waveform", "voltage", "--points", "0"}, "usage: waveform voltage|current [--points N], N from 1 to 32767\n"},
        {{"waveform", "voltage", "--points", "40000"},
         "usage: waveform voltage|current [--points N], N from 1 to 32767\n"},
        {{"waveform", "voltage", "--dots", "5"}, "usage: waveform voltage|current [--points N], N from 1 to 32767\n"},
        {{"harmonics", "neutral-current"},
         "usage: harmonics voltage|voltage-phase|current|current-phase|neutral|neutral-phase\n"},
        {{"modulate", "pm", "120", "60", "5", "1"},
         "usage: modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]\n"},
        {{"modulate", "am", "120", "60", "five", "1"},
         "usage: modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]\n"},
        {{"modulate", "am", "120", "60", "5", "1", "--force"},
         "usage: modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--simulator"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, CLI_USAGE) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "");
    }
    // --simulator has no transport, so naming one with --io is a usage error and the hint to try
    // --help follows.
    const CliRun run = RunTool({"--simulator", "--io", "vendor", "idn"});
    EXPECT_EQ(run.exit, CLI_USAGE);
    EXPECT_EQ(run.err, "acsrc-cli: --simulator runs without a transport; leave out --io or give --io sim\n"
                       "Try acsrc-cli --help.\n");
}

TEST(CliHelp, ListsTheMeasurementCommands)
{
    const CliRun run = RunTool({"--help"});
    for (const char* word : {"--simulator", "identify", "measure NAME", "waveform voltage|current [--points N]",
                             "harmonics voltage|voltage-phase|current|current-phase|neutral|neutral-phase",
                             "modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]",
                             " voltage-rank PERCENT", " meas-power-factor", " current-acdc"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST(CliSimulatorWithoutRecordings, FailedFetchExitsOneWithItsReport)
{
    ScopedWorkingDirectory dir;
    // The data folder is an empty temporary folder, so no recording can be read and each waveform
    // fetch fails with exit status 1.
    ScopedEnvironment dataDir("ACSRC_DATA_DIR", dir.Path().c_str());
    CliRun run = RunTool({"--simulator", "waveform", "current"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error fetching measured current waveform.\n Cannot open the recording file \"Current\".\n");
    run = RunTool({"--simulator", "waveform", "voltage"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.err, "Error fetching measured voltage waveform.\n");
}

class CliMeasureOverVendor : public testing::Test {
protected:
    // Prepends the transport options, so each check names only its command.
    CliRun RunVendor(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--io", "vendor"});
        return RunTool(args);
    }
    // Without the open's empty message and the identification of each run.
    std::vector<std::string> Sent()
    {
        // std::remove moves the kept texts forward and erase drops the tail, so only the texts
        // that belong to the command itself are left.
        std::vector<std::string> texts = m_fake.WrittenTexts();
        for (const char* skipped : {"\n", "*IDN?", "*opt?"})
            texts.erase(std::remove(texts.begin(), texts.end(), skipped), texts.end());
        return texts;
    }
    // The replies to the identification every run begins with.
    void QueueIdentification()
    {
        m_fake.QueueReply("ORBECK-TELLIMAR,5260A,0,A.02.01\n");
        m_fake.QueueReply("20\n");
    }
    FakeVendorControl m_fake;
};

TEST_F(CliMeasureOverVendor, IdentifyMeasureAndFetch)
{
    // identify gets two sets of identification replies queued, where every other command below
    // gets one.
    QueueIdentification();
    QueueIdentification();
    CliRun run = RunVendor({"identify"});
    EXPECT_EQ(run.exit, CLI_OK);
    EXPECT_EQ(run.out, "ORBECK-TELLIMAR,5260A,0,A.02.01 \nmodel: 5260A\ncapabilities: 0x145\noutputs: 3\n");

    QueueIdentification();
    m_fake.QueueReply("+2.31E+02\n");
    run = RunVendor({"measure", "voltage-rank", "95"});
    // The reply +2.31E+02 is printed as the plain number 231, and the query carries the requested
    // percentage.
    EXPECT_EQ(run.out, "231\n");
    EXPECT_EQ(Sent().back(), "Fetch:Volt:Rank? 95");

    QueueIdentification();
    m_fake.QueueReply("+1.0E+00,+2.5E+00,-3.0E+00\n");
    run = RunVendor({"waveform", "current", "--points", "2"});
    // Three values are replied, but --points 2 prints only the first two.
    EXPECT_EQ(run.out, "1\n2.5\n");
    EXPECT_EQ(Sent().back(), "Fetch:arr:curr?");

    QueueIdentification();
    // A read failure is injected into the fake with the given text, which must appear in the
    // report after the command's own heading.
    m_fake.FailAfter("iread", 2, 15, "Timeout occurred");
    run = RunVendor({"harmonics", "neutral"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.err, "Error fetching harmonics from source.\n Timeout occurred\n");
    EXPECT_EQ(Sent().back(), "Fetch:Arr:Curr:Neut:Harm?");

    QueueIdentification();
    m_fake.FailAfter("iread", 2, 15, "Timeout occurred");
    run = RunVendor({"measure", "meas-power-ac"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    // A failed single measurement reports only the transport's text, with no heading line.
    EXPECT_EQ(run.err, "Timeout occurred\n");
}

TEST_F(CliMeasureOverVendor, ModulateSendsTheProgram)
{
    QueueIdentification();
    CliRun run = RunVendor({"modulate", "fm", "120", "50", "10", "60", "--force-setup", "--two-decimals"});
    EXPECT_EQ(run.exit, CLI_OK);
    auto sent = Sent();
    // fm with --force-setup sends eleven texts; the frequency list is written with two decimals
    // because of --two-decimals.
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.front(), "FREQ:MODE LIST;:FREQ:SLEW MAX");
    EXPECT_EQ(sent[9].substr(0, 27), "LIST:FREQ  50.00, 50.76, 51");
    EXPECT_EQ(sent.back(), "LIST:DWELL 0.000200296;:INIT:SEQ1;:TRIG:IMM");

    QueueIdentification();
    run = RunVendor({"modulate", "stop", "120", "60", "0", "0"});
    sent = Sent();
    // stop aborts the list, returns voltage and frequency to fixed mode and then sets the given
    // 120 V and 60 Hz.
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()),
              (std::vector<std::string>{"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 120",
                                        "FREQ 60"}));
}

TEST(CliProgram, SimulatorMeasuresVoltageFromShell)
{
    // Runs the built program through the shell with stderr folded into the output, so any error
    // text would break the match.
    const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " --simulator measure voltage-ac 2>&1");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "120\n");
}

} // namespace
