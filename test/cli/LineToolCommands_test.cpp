// acsrc-cli modulation run, transfer-time and phase-difference: a profile run
// on an emulated source behind the fake GPIB library (in process on a fake
// clock, and as a program stopped by Ctrl+C), and the two measurements
// against acsrc-emu behind a serial port.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "CliApp.h"
#include "CliRun.h"
#include "EmuProcess.h"
#include "ScopedWorkingDirectory.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/SharedLibrary.h"
#include "tests/ModulationProfileFile.h"
#include "tests/PowerLineTexts.h"
#include "TestBuildPaths.h"

namespace {

const std::vector<std::string> kStopProgram = {"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 120",
                                               "FREQ 60"};

// The commands of a --log run.
std::vector<std::string> Sent(const std::string& err)
{
    std::vector<std::string> sent;
    for (const std::string& line : Lines(err))
        if (line.rfind("-> ", 0) == 0)
            sent.push_back(line.substr(3));
    return sent;
}

std::string WriteProfile(const std::string& name, const std::vector<ModulationStep>& steps)
{
    EXPECT_EQ(CModulationProfileFile::Write(name, steps), ModulationFileStatus::Ok);
    return name;
}

ModulationStep Step(int type, double depth, double rate, double seconds)
{
    return {rate, rate, depth, depth, seconds, type, SWEEP_NONE};
}

// An emulated 5203B with the external input at zqib7,5, behind the maker's
// library, on the test's clock; its external input sees a device that drops
// out below 60 V and recovers after 12 ms.
class CliLineToolsGpib : public testing::Test {
protected:
    CliLineToolsGpib()
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*, void*)>("fakegpib_configure_clocked")(
            "zqib7,5=5203B/22|dropout=60,recovery=0.012", &m_clock);
    }
    ~CliLineToolsGpib() override
    {
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")("");
        ::unsetenv("ACSRC_VENDOR_LIBRARY");
    }
    CliRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--io", "vendor", "--log"});
        return RunTool(args);
    }

    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    SharedLibrary m_library;
};

TEST_F(CliLineToolsGpib, RunsEachStepForItsSecondsAndEndsWithTheStopProgram)
{
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP ON"}).exit, CLI_OK);
    const std::string path =
        WriteProfile("two.mpf", {Step(MOD_TYPE_AM, 1, 2, 2), Step(MOD_TYPE_NONE, 0.5, 2, 1)});
    const uint32_t start = m_clock.NowTicks();
    const CliRun run = Run({"modulation", "run", path});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "step 1 of 2: AM, ampl 1.0000 to 1.0000, freq 2.000 to 2.000 Hz, sweep None, 2.000 sec\n"
                       "step 2 of 2: None, ampl 0.5000 to 0.5000, freq 2.000 to 2.000 Hz, sweep None, 1.000 sec\n"
                       "finished\n");
    EXPECT_EQ(m_clock.NowTicks() - start, 3000u);
    const std::vector<std::string> sent = Sent(run.err);
    // The AM list program, its one tick, then the NONE step's stop program and the final one.
    const auto first = std::find(sent.begin(), sent.end(), "VOLT:MODE LIST;:VOLT:SLEW MAX");
    ASSERT_NE(first, sent.end());
    const std::string dwell = "LIST:DWELL 0.00500741;:INIT:SEQ1;:TRIG:IMM";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), dwell), 2);
    ASSERT_GE(sent.size(), 2 * kStopProgram.size());
    EXPECT_EQ(std::vector<std::string>(sent.end() - 10, sent.end() - 5), kStopProgram);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), kStopProgram);
}

TEST_F(CliLineToolsGpib, OutputOffInvalidStepsAndBadFiles)
{
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP OFF"}).exit, CLI_OK);
    const std::string path = WriteProfile("one.mpf", {Step(MOD_TYPE_FM, 1, 2, 1), Step(MOD_TYPE_AM, 1, 0, 1)});
    CliRun run = Run({"modulation", "run", path});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> said = Lines(run.err);
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(said.end() - 3, said.end()),
              (std::vector<std::string>{IDS_OUTPUT_OFF_MODULATION, "(answered No; --yes answers Yes)",
                                        "The profile was not started."}));

    // With --yes it runs; the second step (rate 0) ends the run.
    run = Run({"modulation", "run", path, "--yes"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.out, "step 1 of 2: FM, ampl 1.0000 to 1.0000, freq 2.000 to 2.000 Hz, sweep None, 1.000 sec\n"
                       "step 2 is not a valid step: the run ends there\n");
    const std::vector<std::string> sent = Sent(run.err);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), kStopProgram);

    std::ofstream("other.mpf") << "\x1fZQ AC Source Modulation PROFILE";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"modulation", "run", "missing.mpf"}, "Error opening file. missing.mpf\n"},
        {{"modulation", "run", "other.mpf"}, "other.mpf is not a modulation profile\n"},
        {{"modulation", "play", path}, "usage: acsrc-cli modulation run FILE.mpf [--yes]\n"},
        {{"modulation", "run", path, "--now"}, "unknown option \"--now\"\n"},
    };
    for (const Case& c : cases) {
        const CliRun bad = RunTool(c.args);
        EXPECT_EQ(bad.exit, CLI_USAGE) << c.err;
        EXPECT_EQ(bad.err, c.err);
    }
}

// The dialog saves its table's trailing empty row as a step (every field
// 0), and a run normally ends there: the whole profile has run.
TEST_F(CliLineToolsGpib, AProfileSavedByTheDialogRunsToItsEnd)
{
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP ON"}).exit, CLI_OK);
    const ModulationStep emptyRow{0, 0, 0, 0, 0, MOD_TYPE_NONE, SWEEP_NONE};
    const std::string path = WriteProfile("dialog.mpf", {Step(MOD_TYPE_AM, 1, 2, 1), emptyRow});
    const CliRun run = Run({"modulation", "run", path});
    EXPECT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_EQ(run.out, "step 1 of 1: AM, ampl 1.0000 to 1.0000, freq 2.000 to 2.000 Hz, sweep None, 1.000 sec\n"
                       "finished\n");
    const std::vector<std::string> sent = Sent(run.err);
    ASSERT_GE(sent.size(), kStopProgram.size());
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()), kStopProgram);

    // A profile of nothing but the empty row has nothing to run.
    const CliRun empty = Run({"modulation", "run", WriteProfile("empty.mpf", {emptyRow})});
    EXPECT_EQ(empty.exit, CLI_USAGE);
    EXPECT_EQ(Lines(empty.err).back(), "empty.mpf has no step to run");
}

TEST_F(CliLineToolsGpib, CtrlCSendsTheStopProgram)
{
    const std::string path = (m_folder.Path() / "long.mpf").string();
    WriteProfile(path, {Step(MOD_TYPE_AM, 1, 2, 60)});
    // A program of its own, with an emulated source of its own (output off, so --yes).
    ScopedEnvironment devices("ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B/22");
    EmuProcess cli(ACSRC_CLI_PATH, {"--io", "vendor", "--log", "modulation", "run", path, "--yes"});
    EXPECT_EQ(cli.Line(), "step 1 of 1: AM, ampl 1.0000 to 1.0000, freq 2.000 to 2.000 Hz, sweep None, 60.000 sec\n");
    EXPECT_EQ(cli.Stop(SIGINT), 130);
    const std::vector<std::string> sent = Sent(cli.Stderr());
    ASSERT_GE(sent.size(), kStopProgram.size());
    // Around the levels of that source: 0 V at 60 Hz.
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()),
              (std::vector<std::string>{"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 0", "FREQ 60"}));
}

TEST_F(CliLineToolsGpib, TransferTimeErrorRangesAndKeptValues)
{
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP ON"}).exit, CLI_OK);
    m_clock.Advance(100);
    const CliRun run = Run({"transfer-time", "--ms-per-div", "10"});
    ASSERT_EQ(run.exit, CLI_OK) << run.err;
    EXPECT_NEAR(TextToDouble(run.out.substr(std::string("Transfer Time: ").size())), 12.0, 0.025) << run.out;

    // Above what the device gives back: "Error"; the values typed are kept.
    const CliRun high = Run({"transfer-time", "--threshold", "200", "--duration", "0.25"});
    EXPECT_EQ(high.exit, CLI_FAILURE);
    EXPECT_EQ(high.out, "Transfer Time: Error\n");
    IniFileProfile profile(DefaultProfilePath());
    // Written as "%8.4g", leading blanks kept as the program writes them.
    EXPECT_EQ(profile.GetString("Xfertime", "VThreshold", ""), "     200");
    EXPECT_EQ(profile.GetString("Xfertime", "Duration", ""), "    0.25");

    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"transfer-time", "--ms-per-div", "3"},
         "--ms-per-div takes a timebase of the main view: 0.5 1 2 5 10 20 50 100 170\n"},
        {{"transfer-time", "--duration", "0"}, "--duration takes a number from 0.0001 to 2000\n"},
        {{"transfer-time", "--angle", "400"}, "--angle takes a number from -360 to 360\n"},
        {{"transfer-time", "--level"}, "--level takes a number from 0 to 300\n"},
    };
    for (const Case& c : cases) {
        const CliRun bad = Run(c.args);
        EXPECT_EQ(bad.exit, CLI_USAGE) << c.err;
        // Only the identification was sent.
        EXPECT_EQ(Sent(bad.err), (std::vector<std::string>{"*IDN?", "*opt?"})) << c.err;
        EXPECT_EQ(Lines(bad.err).back() + "\n", c.err);
    }
}

// acsrc-emu on a pseudo-terminal behind COM1, with a device on its external
// input. The emulator runs in real time: the transfer time test waits for real.
class CliLineToolsSerial : public testing::Test {
protected:
    void Start(const char* ext)
    {
        m_emu = std::make_unique<EmuProcess>(ACSRC_EMU_PATH, std::vector<std::string>{"--pty", "--options", "22",
                                                                                       "--ext", ext});
        const std::string pty = m_emu->Line();
        ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
        m_port = std::make_unique<ScopedEnvironment>("ACSRC_COM1", pty.substr(0, pty.size() - 1).c_str());
    }
    CliRun Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--io", "serial", "--com", "1"});
        return RunTool(args);
    }

    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    std::unique_ptr<EmuProcess> m_emu;
    std::unique_ptr<ScopedEnvironment> m_port;
};

TEST_F(CliLineToolsSerial, TransferTimeIsTheDevicesRecovery)
{
    Start("dropout=60,recovery=0.012");
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP ON"}).exit, CLI_OK);
    const CliRun run = Run({"transfer-time", "--ms-per-div", "10"});
    ASSERT_EQ(run.exit, CLI_OK) << run.err;
    const std::string prefix = "Transfer Time: ";
    ASSERT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 5), "msec\n") << run.out;
    EXPECT_NEAR(TextToDouble(run.out.substr(prefix.size())), 12.0, 0.025) << run.out;
}

TEST_F(CliLineToolsSerial, PhaseDifferenceOfAOneMillisecondLag)
{
    FakeClock clock; // the serial transport's waits need not pass for real here
    ScopedService<Clock> clockScope(clock);
    Start("lag=21.6");
    ASSERT_EQ(Run({"write", "VOLT 120;:FREQ 60;:OUTP ON"}).exit, CLI_OK);
    ASSERT_EQ(Run({"measure", "meas-voltage-ac"}).exit, CLI_OK); // a fresh acquisition
    const CliRun run = Run({"phase-difference"});
    ASSERT_EQ(run.exit, CLI_OK) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0].rfind("Measured ", 0), 0u);
    for (const std::string& line : {lines[1], lines[2]}) {
        EXPECT_EQ(line.substr(line.size() - 2), "ms") << line;
        EXPECT_NEAR(TextToDouble(line.substr(5)), -1.0, 0.025) << line;
    }
    const CliRun none = Run({"phase-difference", "--int-threshold", "200"});
    EXPECT_EQ(none.exit, CLI_FAILURE);
    EXPECT_EQ(none.err, std::string(IDS_NO_MEANINGFUL_RESULT) + "\n");
    EXPECT_EQ(none.out, "Min: Error\nMax: Error\n");
    const CliRun bad = Run({"phase-difference", "--ext-threshold", "-301"});
    EXPECT_EQ(bad.exit, CLI_USAGE);
    EXPECT_EQ(bad.err, "--ext-threshold takes a number from -300 to 300\n");
}

} // namespace
