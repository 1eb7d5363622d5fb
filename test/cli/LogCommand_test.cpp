// acsrc-cli log: timed measurements of the simulated source appended to the
// logs in the program's formats, the waits between them, the options, and
// the lock another program holds.
#include "CliRun.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliApp.h"
#include "ScopedWorkingDirectory.h"
#include "ShellCommand.h"
#include "platform/Clock.h"
#include "platform/LogFile.h"
#include "TestBuildPaths.h"

namespace {

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t CellCount(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), ',')); }

class CliLog : public testing::Test {
protected:
    ScopedEnvironment m_dataDir{"ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR};
    ScopedWorkingDirectory m_folder;
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
};

TEST_F(CliLog, ThreeMeasurementsUnderOneHeaderAndARunAgainAppends)
{
    const std::vector<std::string> args{"--simulator", "log", "--interval", "0.2", "--count", "3", "--meas-log",
                                        "M.mlg"};
    const CliRun first = RunTool(args);
    ASSERT_EQ(first.exit, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>{200, 200}));
    auto lines = FileLines("M.mlg");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("<  date and time  >,<VoltageDc->,<Voltage--->", 0), 0u);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(CellCount(lines[i]), 17u) << lines[i];
        EXPECT_EQ(lines[i].size(), 19u + 17u * 13u) << lines[i];
    }
    // The default selection: AC volts 120 and the frequency cell not measured.
    EXPECT_EQ(lines[1].substr(19, 39), ",            ,         120,         120");
    EXPECT_EQ(lines[1].substr(19 + 4 * 13, 13), ",     9.9e+37");

    ASSERT_EQ(RunTool(args).exit, 0);
    lines = FileLines("M.mlg");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line[0] == '<'; }), 1);
}

TEST_F(CliLog, TheMaskChoosesTheCellsAndTheWaveformColumns)
{
    const CliRun run = RunTool({"--simulator", "log", "--interval", "1", "--count", "1", "--meas-log", "v.mlg",
                                "--wave-log", "v.wlg", "--mask", "210000"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const auto meas = FileLines("v.mlg");
    ASSERT_EQ(meas.size(), 2u);
    // Only the frequency: 60 Hz in its cell, every other cell blank.
    std::string expected;
    for (int i = 0; i < 4; ++i)
        expected += ",            ";
    expected += ",          60";
    for (int i = 0; i < 12; ++i)
        expected += ",            ";
    EXPECT_EQ(meas[1].substr(19), expected);
    const auto wave = FileLines("v.wlg");
    ASSERT_GT(wave.size(), 12u);
    EXPECT_EQ(wave[1], "  Shape of Measured Waveform: SIN ");
    EXPECT_EQ(wave[4], "                 RMS Voltage:      120");
    EXPECT_EQ(wave[9], "< Time  >,<Voltage>");
    EXPECT_EQ(CellCount(wave[10]), 1u);
    EXPECT_EQ(wave.back(), "");
    EXPECT_EQ(wave.size(), 10u + 4096u + 1u);
}

TEST_F(CliLog, WrongOptionsAreUsageErrorsAndWriteNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--interval", "1", "--count", "0", "--meas-log", "x.mlg"},
        {"--interval", "-1", "--count", "2", "--meas-log", "x.mlg"},
        {"--interval", "1", "--count", "2", "--wave-log", "x.wlg"},
        {"--interval", "1", "--count", "2", "--meas-log", "x.mlg", "--mask", "0xZZ"},
        {"--interval", "1", "--count", "2", "--meas-log", "x.mlg", "--colour", "red"},
        {"--interval", "1", "--count", "2", "--meas-log", "x.mlg", "--mask"},
    };
    for (const auto& operands : cases) {
        std::vector<std::string> args{"--simulator", "log"};
        args.insert(args.end(), operands.begin(), operands.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, 2) << operands[3];
        EXPECT_NE(run.err.find("usage: acsrc-cli log --interval S --count N --meas-log FILE.mlg"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists("x.mlg"));
}

TEST_F(CliLog, ALogAnotherProgramIsWritingIsNotWrittenAndTheToolSaysSo)
{
    CLogFile holder("busy.mlg");
    ASSERT_TRUE(holder.Open());
    const ShellResult locked = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                               " --simulator log --interval 0 --count 1 --meas-log busy.mlg 2>&1");
    EXPECT_EQ(locked.exitStatus, 1);
    EXPECT_EQ(locked.output,
              "acsrc-cli: measurement 1 not logged: cannot open \"busy.mlg\" (Resource temporarily unavailable)\n");
    EXPECT_TRUE(FileLines("busy.mlg").empty());
    holder.Close();

    const ShellResult free = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                             " --simulator log --interval 0 --count 1 --meas-log busy.mlg 2>&1");
    EXPECT_EQ(free.exitStatus, 0) << free.output;
    EXPECT_EQ(FileLines("busy.mlg").size(), 2u);

    // A folder that does not exist: told, nothing made.
    const CliRun missing = RunTool({"--simulator", "log", "--interval", "0", "--count", "1", "--meas-log",
                                    "no/such/m.mlg"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err,
              "acsrc-cli: measurement 1 not logged: cannot open \"no/such/m.mlg\" (No such file or directory)\n");
}

} // namespace

namespace {

TEST_F(CliLog, ExportXlsxWritesTheWorkbookOfOneMeasurement)
{
    const CliRun run = RunTool({"--simulator", "export-xlsx", "--mask", "600003", "m.xlsx"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string strings = RunShellCommand("unzip -p m.xlsx xl/sharedStrings.xml").output;
    for (const char* text : {"<t>Time</t>", "<t>Voltage (V)</t>", "<t>Current (A)</t>", "<t>Vac  120.000V</t>"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    const std::string chart = RunShellCommand("unzip -p m.xlsx xl/charts/chart1.xml").output;
    EXPECT_NE(chart.find("<c:scatterChart>"), std::string::npos);
    EXPECT_NE(chart.find("<c:numFmt formatCode=\"0.00000\" sourceLinked=\"0\"/>"), std::string::npos);

    const CliRun harmonics = RunTool({"--simulator", "export-xlsx", "--mask", "800000", "h.xlsx"});
    ASSERT_EQ(harmonics.exit, 0) << harmonics.err;
    const std::string bars = RunShellCommand("unzip -p h.xlsx xl/charts/chart1.xml").output;
    EXPECT_NE(bars.find("<c:barChart>"), std::string::npos);
    EXPECT_NE(bars.find("<c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/>"), std::string::npos);

    EXPECT_EQ(RunTool({"--simulator", "export-xlsx", "--mask", "xyz", "bad.xlsx"}).exit, 2);
    const CliRun unwritable = RunTool({"--simulator", "export-xlsx", "no/such/folder/m.xlsx"});
    EXPECT_EQ(unwritable.exit, 1);
    EXPECT_EQ(unwritable.err.rfind("acsrc-cli: cannot write \"no/such/folder/m.xlsx\": ", 0), 0u) << unwritable.err;
}

} // namespace
