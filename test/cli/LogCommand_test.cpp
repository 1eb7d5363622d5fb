// acsrc-cli log: timed measurements of the simulated source appended to the
// logs in the program's formats, the waits between them, the options, and
// the lock another program holds.
#include "CliRun.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "CliApp.h"
#include "EmuProcess.h"
#include "ReplyRewritingProxy.h"
#include "ScopedWorkingDirectory.h"
#include "ShellCommand.h"
#include "platform/Clock.h"
#include "platform/LogFile.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

namespace {

// A file that cannot be opened leaves the stream failed, so getline never succeeds and the result
// is empty; the locked-log check relies on this to see that nothing was written.
std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every cell of a log row starts with a comma, so the comma count is the cell count, e.g. 17 for a
// measurement row after its 19-character timestamp.
size_t CellCount(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), ',')); }

// Each test points the data folder at the build's recordings, works in its own working folder, and
// installs m_clock as the Clock service so the waits the tool asks for can be read back through
// Sleeps(); m_clockScope must stay declared after m_clock, because members are built in
// declaration order and it refers to it.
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
    // Three measurements need only two waits of 0.2 s, that is 200 ms each, between them; none
    // follows the last one.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>{200, 200}));
    auto lines = FileLines("M.mlg");
    // One header line plus one row per measurement.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("<  date and time  >,<VoltageDc->,<Voltage--->", 0), 0u);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(CellCount(lines[i]), 17u) << lines[i];
        // A row is the 19-character timestamp followed by 17 cells of 13 characters (a comma and a
        // 12-wide field): 19 + 221 = 240 characters.
        EXPECT_EQ(lines[i].size(), 19u + 17u * 13u) << lines[i];
    }
    // The default selection: AC volts 120 and the frequency cell not measured.
    EXPECT_EQ(lines[1].substr(19, 39), ",            ,         120,         120");
    // The fifth cell (index 4) starts at 19 + 4 × 13 = 71 and holds 9.9e+37, the value written for
    // a cell that was not measured.
    EXPECT_EQ(lines[1].substr(19 + 4 * 13, 13), ",     9.9e+37");

    // The same command again must append three more rows (4 + 3 = 7) without a second header; the
    // header is the only line starting with '<'.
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
    // Four blank cells, then the frequency as the fifth, then twelve more blanks: 17 cells, the
    // same width as a default row.
    for (int i = 0; i < 4; ++i)
        expected += ",            ";
    expected += ",          60";
    for (int i = 0; i < 12; ++i)
        expected += ",            ";
    EXPECT_EQ(meas[1].substr(19), expected);
    const auto wave = FileLines("v.wlg");
    // A waveform block holds ten header lines (the column line at index 9), then one line per
    // sample, then an empty line ending the block.
    ASSERT_GT(wave.size(), 12u);
    EXPECT_EQ(wave[1], "  Shape of Measured Waveform: SINUSOID");
    EXPECT_EQ(wave[4], "                 RMS Voltage:      120");
    EXPECT_EQ(wave[9], "< Time  >,<Voltage>");
    // One comma means two columns, time and voltage, because mask 210000 selects only the voltage
    // waveform.
    EXPECT_EQ(CellCount(wave[10]), 1u);
    EXPECT_EQ(wave.back(), "");
    // Ten header lines + 4096 samples + the closing empty line = 4107 lines for one measurement.
    EXPECT_EQ(wave.size(), 10u + 4096u + 1u);
}

// Two programs logging into the same files at the same time: each waits
// for the other's write, and every block of both arrives whole.
TEST_F(CliLog, TwoWritersOnOneLogLoseNothing)
{
    constexpr int kCount = 40;
    const std::string run = std::string(ACSRC_CLI_PATH) + " --simulator log --interval 0 --count " +
                            std::to_string(kCount) + " --meas-log both.mlg --wave-log both.wlg --mask 200001";
    // The two runs are started in the background by one shell, and wait holds the shell until both
    // have ended; 2>&1 folds any error into the output, which must stay empty.
    const ShellResult both = RunShellCommand("(" + run + " & " + run + " & wait) 2>&1");
    EXPECT_EQ(both.output, "");
    const auto meas = FileLines("both.mlg");
    // Both writers append 40 rows each under the single header: 2 × 40 + 1 = 81 lines.
    EXPECT_EQ(meas.size(), 2u * kCount + 1u);
    EXPECT_EQ(std::count_if(meas.begin(), meas.end(), [](const std::string& l) { return l[0] == '<'; }), 1);
    const auto wave = FileLines("both.wlg");
    // Block k starts at line k × 4107, so a block split by the other writer's lines would move the
    // shape line, the column line or the closing empty line of every block after it.
    const size_t blockLines = 9 + 1 + 4096 + 1;
    ASSERT_EQ(wave.size(), 2u * kCount * blockLines);
    for (size_t block = 0; block < 2u * kCount; ++block) {
        EXPECT_EQ(wave[block * blockLines + 1], "  Shape of Measured Waveform: SINUSOID") << block;
        EXPECT_EQ(wave[block * blockLines + 9], "< Time  >,<Voltage>") << block;
        EXPECT_EQ(wave[(block + 1) * blockLines - 1], "") << block;
    }
}

// The shape line names the main window's waveshape list entry for the
// source's shape ("SINUSOID"), not the source's short reply ("SIN ").
TEST_F(CliLog, TheShapeLineReadsTheWaveshapeListsText)
{
    ScopedEnvironment devices("ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B");
    ScopedEnvironment library("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR);
    // Loaded for the whole test, so the emulated source keeps its shape
    // from one run to the next.
    SharedLibrary resident;
    std::string error;
    ASSERT_TRUE(resident.Load(ACSRC_FAKE_GPIB_VENDOR, error)) << error;
    // setup is an optional command run before the log, source selects the transport, and shape is
    // the text expected in the second line of the waveform log.
    struct Case {
        std::vector<std::string> setup;
        std::vector<std::string> source;
        const char* shape;
    };
    const Case cases[] = {
        {{}, {"--simulator"}, "SINUSOID"},
        {{}, {"--io", "vendor"}, "SINUSOID"},
        {{"--io", "vendor", "set", "shape", "SQUARE"}, {"--io", "vendor"}, "SQUARE"},
    };
    for (const Case& c : cases) {
        // Only the third case has a setup: it sets the emulated source to SQUARE, and the library
        // loaded above keeps that state for the log run that follows.
        if (!c.setup.empty()) {
            ASSERT_EQ(RunTool(c.setup).exit, 0);
        }
        // The waveform log is appended to, so without this removal wave[1] would still show the
        // first case's block.
        std::filesystem::remove("s.wlg");
        std::vector<std::string> args = c.source;
        args.insert(args.end(), {"log", "--interval", "0", "--count", "1", "--meas-log", "s.mlg", "--wave-log",
                                 "s.wlg", "--mask", "200001"});
        const CliRun run = RunTool(args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const auto wave = FileLines("s.wlg");
        ASSERT_GT(wave.size(), 2u);
        EXPECT_EQ(wave[1], std::string("  Shape of Measured Waveform: ") + c.shape) << c.source[0];
    }
}

// The cases are a zero count, a negative interval, a waveform log without a measurement log, a
// mask that is not hexadecimal, an unknown option and a mask with no value.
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
        // Exit status 2 is the usage error; each case must also print the log command's usage
        // line.
        EXPECT_EQ(run.exit, 2) << operands[3];
        EXPECT_NE(run.err.find("usage: acsrc-cli log --interval S --count N --meas-log FILE.mlg"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists("x.mlg"));
}

TEST_F(CliLog, ALogAnotherProgramKeepsLockedIsNotWrittenAndTheToolSaysSo)
{
    // holder keeps busy.mlg open and locked in this process while the tool runs as a separate
    // process.
    CLogFile holder("busy.mlg");
    ASSERT_TRUE(holder.Open());
    // Real elapsed time is measured with steady_clock: the tool runs in another process, where the
    // fixture's fake clock is not installed.
    const auto started = std::chrono::steady_clock::now();
    const ShellResult locked = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                               " --simulator log --interval 0 --count 1 --meas-log busy.mlg 2>&1");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(locked.exitStatus, 1);
    EXPECT_EQ(locked.output, "acsrc-cli: measurement 1 not logged: cannot open \"busy.mlg\" (another program has "
                             "held its lock for more than 2000 ms)\n");
    // The tool gives up only after waiting at least the 2000 ms named in its message.
    EXPECT_GE(waited, 2.0);
    EXPECT_TRUE(FileLines("busy.mlg").empty());
    // Once the lock is released the same command succeeds and writes a header plus one row.
    holder.Close();

    const ShellResult free = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                             " --simulator log --interval 0 --count 1 --meas-log busy.mlg 2>&1");
    EXPECT_EQ(free.exitStatus, 0) << free.output;
    EXPECT_EQ(FileLines("busy.mlg").size(), 2u);

    // A folder that does not exist: told, nothing made.
    const CliRun missing = RunTool({"--simulator", "log", "--interval", "0", "--count", "1", "--meas-log",
                                    "no/such/m.mlg"});
    // An unopenable path is a run failure (exit 1), not a usage error, and the system's reason
    // text is passed on.
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err,
              "acsrc-cli: measurement 1 not logged: cannot open \"no/such/m.mlg\" (No such file or directory)\n");
}

} // namespace

namespace {

TEST_F(CliLog, ExportXlsxWritesTheWorkbookOfOneMeasurement)
{
    // unzip -p prints one member of the workbook to stdout, so the shared strings and the chart
    // XML can be searched as text.
    const CliRun run = RunTool({"--simulator", "export-xlsx", "--mask", "600003", "m.xlsx"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string strings = RunShellCommand("unzip -p m.xlsx xl/sharedStrings.xml").output;
    for (const char* text : {"<t>Time</t>", "<t>Voltage (V)</t>", "<t>Current (A)</t>", "<t>Vac  120.000V</t>"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    const std::string chart = RunShellCommand("unzip -p m.xlsx xl/charts/chart1.xml").output;
    EXPECT_NE(chart.find("<c:scatterChart>"), std::string::npos);
    EXPECT_NE(chart.find("<c:numFmt formatCode=\"0.00000\" sourceLinked=\"0\"/>"), std::string::npos);

    // Mask 800000 yields a bar chart with one-decimal numbers, where 600003 yields a scatter chart
    // with five decimals.
    const CliRun harmonics = RunTool({"--simulator", "export-xlsx", "--mask", "800000", "h.xlsx"});
    ASSERT_EQ(harmonics.exit, 0) << harmonics.err;
    const std::string bars = RunShellCommand("unzip -p h.xlsx xl/charts/chart1.xml").output;
    EXPECT_NE(bars.find("<c:barChart>"), std::string::npos);
    EXPECT_NE(bars.find("<c:numFmt formatCode=\"0.0\" sourceLinked=\"0\"/>"), std::string::npos);

    EXPECT_EQ(RunTool({"--simulator", "export-xlsx", "--mask", "xyz", "bad.xlsx"}).exit, 2);
    const CliRun unwritable = RunTool({"--simulator", "export-xlsx", "no/such/folder/m.xlsx"});
    EXPECT_EQ(unwritable.exit, 1);
    // Only the prefix is compared, because the system's reason follows the colon.
    EXPECT_EQ(unwritable.err.rfind("acsrc-cli: cannot write \"no/such/folder/m.xlsx\": ", 0), 0u) << unwritable.err;
}

// A selection that gives a named log or the workbook nothing is a usage
// error found before anything is measured: the identification is all that
// reaches the source, and no file is made.
TEST_F(CliLog, SelectionsThatWriteNothingAreRefusedBeforeMeasuring)
{
    ScopedEnvironment devices("ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B");
    ScopedEnvironment library("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR);
    const std::string noChart = " shows no chart the workbook exports: choose the voltage or current waveform, or a "
                                "voltage or current harmonic series (neutral-current harmonics are not exported)\n";
    const std::vector<std::string> log{"log", "--interval", "0", "--count", "1", "--meas-log", "m.mlg"};
    struct Case {
        std::vector<std::string> command;
        std::string err;
    };
    // Builds the base log command followed by the given options, so each case names only what it
    // adds.
    const auto logWith = [&log](std::initializer_list<std::string> more) {
        std::vector<std::string> command = log;
        command.insert(command.end(), more);
        return command;
    };
    const Case cases[] = {
        {logWith({"--mask", "0"}), "--mask 0 selects no measurement for m.mlg\n"},
        {logWith({"--mask", "600000"}), "--mask 600000 selects no measurement for m.mlg\n"},
        {logWith({"--wave-log", "w.wlg", "--mask", "800001"}),
         "--mask 800001 selects no waveform for w.wlg (200000 voltage, 400000 current)\n"},
        {{"export-xlsx", "--mask", "0", "x.xlsx"}, "acsrc-cli: --mask 0" + noChart},
        {{"export-xlsx", "--mask", "8000000", "x.xlsx"}, "acsrc-cli: --mask 8000000" + noChart},
        {{"export-xlsx", "--mask", "10000000", "x.xlsx"}, "acsrc-cli: --mask 10000000" + noChart},
        {{"export-xlsx", "--mask", "33", "x.xlsx"}, "acsrc-cli: --mask 33" + noChart},
    };
    for (const Case& c : cases) {
        // With --log, stderr carries the traffic: lines starting "-> " are texts sent to the
        // source, lines starting "<- " are replies and are skipped, and every other line is the
        // tool's own message.
        std::vector<std::string> args{"--io", "vendor", "--log"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, CLI_USAGE) << c.err;
        std::string said;
        std::vector<std::string> sent;
        for (const std::string& line : Lines(run.err)) {
            if (line.rfind("-> ", 0) == 0)
                sent.push_back(line.substr(3));
            else if (line.rfind("<- ", 0) != 0)
                said += line + "\n";
        }
        EXPECT_EQ(said, c.err);
        // Only the two identification queries may reach the source, which shows the selection was
        // refused before any fetch.
        EXPECT_EQ(sent, (std::vector<std::string>{"*IDN?", "*opt?"})) << c.err;
        for (const char* file : {"m.mlg", "w.wlg", "x.xlsx"})
            EXPECT_FALSE(std::filesystem::exists(file)) << c.err;
    }
}

// A fetch that fails (here the connection is dropped when the source is
// asked for it) writes no workbook and no log line, and the run says why.
TEST_F(CliLog, AFailedFetchWritesNothing)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const std::string printed = emu.Line();
    // The emulator listens on a port the system chose (port 0) and prints it; the number follows
    // the last colon of that line.
    const int sourcePort = std::stoi(printed.substr(printed.rfind(':') + 1));
    const std::string closed = "(LAN read error): the peer closed the connection.";
    struct Case {
        std::vector<std::string> command;
        // The query at which the proxy drops the connection, so every request before it gets its
        // normal reply.
        const char* dropAt;
        const char* file;
        std::string err;
    };
    const Case cases[] = {
        {{"export-xlsx", "--mask", "800000", "h.xlsx"}, "Fetch:arr:volt:harm?", "h.xlsx",
         "Error fetching harmonics from source. " + closed +
             "\nacsrc-cli: nothing written to \"h.xlsx\": the Voltage Harmonics could not be fetched\n"},
        {{"export-xlsx", "--mask", "600001", "v.xlsx"}, "Fetch:Volt:AC?", "v.xlsx",
         "acsrc-cli: nothing written to \"v.xlsx\": " + closed + "\n"},
        {{"log", "--interval", "0", "--count", "1", "--meas-log", "v.mlg", "--mask", "1"}, "Fetch:Volt:AC?", "v.mlg",
         closed + "\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own proxy, which rewrites no replies (the empty map) and drops the
        // connection when dropAt is sent.
        ReplyRewritingProxy proxy(sourcePort, {}, c.dropAt);
        std::vector<std::string> args{"--resource", proxy.Resource()};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, CLI_FAILURE) << c.file;
        EXPECT_EQ(run.err, c.err) << c.file;
        // Neither the workbook nor the measurement log may exist after the failed fetch.
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.file;
    }
}

// The element names of the direct children of the first <c:plotArea>.
std::vector<std::string> PlotAreaChildren(const std::string& xml)
{
    std::vector<std::string> children;
    size_t at = xml.find("<c:plotArea>");
    if (at == std::string::npos)
        return children;
    at += std::string("<c:plotArea>").size();
    int depth = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        const size_t end = xml.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = xml.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag[0] == '/') {
            // The test is made before the decrement, so only a closing tag met at depth 0 stops
            // the walk.
            if (depth-- == 0)
                break; // </c:plotArea>
            continue;
        }
        if (depth == 0)
            children.push_back(tag.substr(0, tag.find_first_of(" /")));
        if (tag.back() != '/')
            ++depth;
    }
    return children;
}

// The voltage + current chart: the plot area's children in the schema's
// order (ECMA-376 CT_PlotArea: layout, chart groups, axes, data table, shape
// properties, extensions), the secondary axes among the axes.
TEST_F(CliLog, TheWorkbookChartKeepsThePlotAreasSchemaOrder)
{
    const CliRun run = RunTool({"--simulator", "export-xlsx", "--mask", "600003", "vc.xlsx"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const std::string chart = RunShellCommand("unzip -p vc.xlsx xl/charts/chart1.xml").output;
    const std::vector<std::string> children = PlotAreaChildren(chart);
    // Every chart-group element shares one rank, as do the four axis kinds, so the check accepts
    // any order within a group and fails only when a later group comes before an earlier one.
    const std::map<std::string, int> rank{
        {"c:layout", 0},     {"c:areaChart", 1},   {"c:area3DChart", 1},   {"c:lineChart", 1}, {"c:line3DChart", 1},
        {"c:stockChart", 1}, {"c:radarChart", 1},  {"c:scatterChart", 1},  {"c:pieChart", 1},  {"c:pie3DChart", 1},
        {"c:doughnutChart", 1}, {"c:barChart", 1}, {"c:bar3DChart", 1},    {"c:ofPieChart", 1},
        {"c:surfaceChart", 1},  {"c:surface3DChart", 1}, {"c:bubbleChart", 1}, {"c:valAx", 2},  {"c:catAx", 2},
        {"c:dateAx", 2},     {"c:serAx", 2},       {"c:dTable", 3},        {"c:spPr", 4},      {"c:extLst", 5},
    };
    int previous = 0;
    std::string order;
    for (const std::string& child : children)
        order += child + ' ';
    for (const std::string& child : children) {
        const auto found = rank.find(child);
        // A child missing from the table fails at once; the collected order string is printed to
        // show where.
        ASSERT_NE(found, rank.end()) << child << " in " << order;
        EXPECT_GE(found->second, previous) << order;
        previous = found->second;
    }
    // Two scatter groups, each on its pair of axes; the plot area's fill last.
    EXPECT_EQ(std::count(children.begin(), children.end(), "c:scatterChart"), 2) << order;
    // Two scatter groups on a pair of value axes each give four value axes.
    EXPECT_EQ(std::count(children.begin(), children.end(), "c:valAx"), 4) << order;
    EXPECT_EQ(children.back(), "c:spPr") << order;
}

} // namespace
