// The DO-160 run in real time against an emulated 5203B behind the fake
// GPIB library (the emulator runs inside the library): the command-line
// run with its report, Ctrl+C, and the drift of the one-second ticks.
// These take real seconds, so they carry the CTest label "realtime".

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EmuProcess.h"
#include "ScopedWorkingDirectory.h"
#include "ShellCommand.h"
#include "do160/Do160Sequencer.h"
#include "do160/Do160TickSchedule.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

// Environment assignments put in front of a shell command so that the CLI, run with --io vendor,
// loads the fake GPIB vendor library and finds the emulated device. The trailing blank separates
// them from the program path that follows.
const std::string kEmulatedSource =
    std::string("ACSRC_FAKE_GPIB_DEVICES='zqib7,5=5203B' ACSRC_VENDOR_LIBRARY='") + ACSRC_FAKE_GPIB_VENDOR + "' ";

// pdftotext with -layout writes the report's text to standard output ("-"). Layout mode keeps each
// table row on one line, and the row searches below rely on that.
std::string PdfText(const std::string& path)
{
    return RunShellCommand("pdftotext -layout " + path + " -").output;
}

// A last line without a newline is still kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs only item 7 of the AC catalogue at category A. The run's own estimate is 25 seconds and it
// ticks once a second, so both the process's length and the output's time stamps can be checked
// against that.
TEST(Do160Cli, InterruptionTestRunsAgainstTheEmulatedSource)
{
    ScopedWorkingDirectory folder;
    const auto started = std::chrono::steady_clock::now();
    const ShellResult result = RunShellCommand(kEmulatedSource + ACSRC_CLI_PATH +
                                               " --io vendor do160 run --power ac --category A --tests 7 "
                                               "--report R.pdf");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // A run shorter than 25 real seconds would mean the ticks are not paced by the clock.
    EXPECT_GE(seconds, 25.0);
    const auto lines = Lines(result.output);
    ASSERT_GE(lines.size(), 28u) << result.output;
    // The estimate comes first. After it, each line starts with the run's elapsed time, one line
    // per tick, so line k carries 0:00:k.
    EXPECT_EQ(lines[0], "Estimated time 0:00:25");
    EXPECT_EQ(lines[1], "0:00:01  Momentary Power Interruption  DO-160 Testing : ");
    // The caption names the record that the coming second runs.
    EXPECT_EQ(lines[4], "0:00:04  Momentary Power Interruption  DO-160 Testing : T1:  2.0 msec, T2:  0.9 msec, "
                        "T3:  9.0 msec, VMIN:0");
    // The 25th tick still shows the test's caption. The 26th shows only the result, and the report
    // and record names follow it.
    EXPECT_EQ(lines[25], "0:00:25  Result: 1 item PASS  RCTA / DO-160 AC Testing");
    EXPECT_EQ(lines[26], "0:00:26  Result: 1 item PASS");
    EXPECT_EQ(lines[27], "Report written to R.pdf");
    // The record is written beside the report, under the report's name with .txt added.
    EXPECT_EQ(lines[28], "Results recorded in R.pdf.txt");

    const std::string text = PdfText("R.pdf");
    EXPECT_NE(text.find("Model number: Quorvan 5203B AC Power Source/Analyser"), std::string::npos) << text;
    EXPECT_NE(text.find("Testing result: 1 item PASS"), std::string::npos);
    // A row counts only when the test name, the *3) mark and PASS share one line. Any one such
    // line is enough.
    bool rowFound = false;
    for (const std::string& line : Lines(text))
        rowFound = rowFound || (line.find("Momentary Power Interruption") != std::string::npos &&
                                line.find("*3)") != std::string::npos && line.find("PASS") != std::string::npos);
    EXPECT_TRUE(rowFound) << text;
}

TEST(Do160Cli, CtrlCStopsTheRunRestoresTheOutputAndWritesTheReport)
{
    ScopedWorkingDirectory folder;
    // The shell's job: start the run, interrupt it after three seconds.
    const ShellResult result = RunShellCommand(
        kEmulatedSource + "sh -c '" + ACSRC_CLI_PATH +
        " --io vendor --log do160 run --power ac --category B --tests 10 --report S.pdf > out.txt 2> log.txt & "
        "pid=$!; sleep 3; kill -INT $pid; wait $pid; echo $?'");
    // The shell's echo $? prints the CLI's exit status as wait reports it. Status 1 is the one
    // checked for a run stopped by SIGINT.
    EXPECT_EQ(result.output, "1\n");
    const auto out = Lines(RunShellCommand("cat out.txt").output);
    ASSERT_GE(out.size(), 4u);
    // Even after the interrupt, the report and the record are still written after the stop
    // message.
    EXPECT_EQ(out[out.size() - 3], "Run stopped");
    EXPECT_EQ(out[out.size() - 2], "Report written to S.pdf");
    EXPECT_EQ(out.back(), "Results recorded in S.pdf.txt");
    // The output state read before the run (the emulator starts with the
    // output off at 0 V and 60 Hz) is sent back after it, the output last;
    // the report's identification follows.
    const auto log = Lines(RunShellCommand("cat log.txt").output);
    // With --log, only lines starting with "-> " are commands sent. The three-character prefix is
    // cut off.
    std::vector<std::string> sent;
    for (const std::string& line : log)
        if (line.rfind("-> ", 0) == 0)
            sent.push_back(line.substr(3));
    // The reverse search finds the last ABORT. base() points just past it, so minus one is the
    // ABORT itself, and putBack runs from there to the end of the log.
    const auto restore = std::find(sent.rbegin(), sent.rend(), "ABORT").base() - 1;
    // Something must follow the ABORT, namely the commands that put the state back.
    ASSERT_NE(restore, sent.end() - 1);
    const std::vector<std::string> putBack(restore, sent.end());
    // Each setting read before the run must be sent back: output off, 0 V and 60 Hz, in the
    // program's own formatting for levels.
    for (const char* command : {"OUTP:STAT 0", "volt     0.000", "freq    60.000"})
        EXPECT_NE(std::find(putBack.begin(), putBack.end(), command), putBack.end()) << command;
    ASSERT_GE(putBack.size(), 3u);
    // The output command is the last setting sent. The identification queries that follow it
    // belong to the report.
    EXPECT_EQ(std::vector<std::string>(putBack.end() - 3, putBack.end()),
              (std::vector<std::string>{"OUTP:STAT 0", "*IDN?", "*opt?"}));
    const auto record = Lines(RunShellCommand("cat S.pdf.txt").output);
    // The record has three lines: a header, the one item's line and the closing line.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[1].rfind("AC 10 Maximum Voltage Steady State: STOPPED, started ", 0), 0u) << record[1];
    EXPECT_EQ(record[2].rfind("Run stopped ", 0), 0u) << record[2];
    const std::string text = PdfText("S.pdf");
    // The stopped item never finished, so the report counts no testing.
    EXPECT_NE(text.find("Testing result: no testing"), std::string::npos) << text;
    EXPECT_NE(text.find("Category: B"), std::string::npos);
}

TEST(Do160Cli, EstimatesAndUsageErrors)
{
    // The CLI arguments, the expected exit status and the exact combined output.
    struct Case {
        const char* args;
        int exit;
        const char* output;
    };
    // Estimates exit 0 and print h:mm:ss. Usage errors exit 2 with "<command>: message". The cases
    // cover an item outside the catalogue, a category not allowed for DC, an unknown power type, a
    // malformed list, missing required options, a percentage below its range and an unknown paper
    // size.
    const Case cases[] = {
        {"do160 estimate --power ac", 0, "2:25:20\n"},
        {"do160 estimate --power dc", 0, "1:40:36\n"},
        {"do160 estimate --power ac --tests 7,12", 0, "0:02:34\n"},
        {"do160 estimate --power dc --category Z --tests 6", 0, "0:01:52\n"},
        {"do160 estimate --power ac --tests 9", 2, "do160 estimate: 9 is not a test of the AC catalogue\n"},
        {"do160 estimate --power dc --category E", 2, "do160 estimate: --category takes A, B or Z for DC equipment\n"},
        {"do160 estimate --power xy", 2, "do160 estimate: --power takes ac or dc\n"},
        {"do160 estimate --tests 7,x --power ac", 2,
         "do160 estimate: --tests takes item numbers separated by commas, such as 7,12\n"},
        {"do160 run --power ac --category A", 2, "do160 run: do160 run needs --power, --category and --report\n"},
        {"do160 run --power ac --category A --percent 0.05 --report x.pdf", 2,
         "do160 run: --percent takes a number from 0.1 to 100\n"},
        {"do160 run --power ac --category A --paper a3 --report x.pdf", 2, "do160 run: --paper takes a4 or letter\n"},
    };
    for (const Case& c : cases) {
        // 2>&1 merges stderr into the output, so usage messages are compared in the same field as
        // estimates.
        const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " " + c.args + " 2>&1");
        EXPECT_EQ(result.exitStatus, c.exit) << c.args;
        EXPECT_EQ(result.output, c.output) << c.args;
    }
}

// acsrc-emu on a TCP port, and a connection to it beside the program's.
class TcpEmulator {
public:
    // Port 0 lets the emulator choose a free port, which its first output line announces.
    TcpEmulator() : m_process(ACSRC_EMU_PATH, {"--tcp", "0", "--log"})
    {
        const std::string line = m_process.Line();
        if (line.rfind("tcp 127.0.0.1:", 0) == 0)
            m_port = line.substr(14, line.size() - 15);
    }
    std::string Resource() const { return "TCPIP0::127.0.0.1::" + m_port + "::SOCKET"; }
    // Sends one message and, for a query, returns the reply line.
    std::string Send(const std::string& message)
    {
        // A new connection for each message, apart from the program's own connection and from
        // earlier calls.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::atoi(m_port.c_str())));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        // By short-circuit order, only a message that was connected, fully written and contains
        // '?' waits for a reply. Otherwise the reply stays empty.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && WriteAll(fd, message + "\n") &&
            message.find('?') != std::string::npos)
            reply = ReadReply(fd);
        ::close(fd);
        return reply;
    }
    EmuProcess& Process() { return m_process; }

private:
    EmuProcess m_process;
    std::string m_port;
};

// A line of the report's text with its runs of blanks shown as one.
std::string Collapsed(const std::string& text)
{
    // The first blank of each run is kept and the rest are dropped, so "a   b" becomes "a b".
    std::string collapsed;
    for (char c : text)
        if (c != ' ' || collapsed.empty() || collapsed.back() != ' ')
            collapsed += c;
    return collapsed;
}

TEST(Do160Cli, AReportPathThatCannotBeWrittenStopsTheRunBeforeAnythingIsSent)
{
    TcpEmulator emulator;
    const auto started = std::chrono::steady_clock::now();
    const ShellResult result = RunShellCommand(std::string(ACSRC_CLI_PATH) + " --resource " + emulator.Resource() +
                                               " --log do160 run --power dc --category A --tests 1 "
                                               "--report /nonexistent/dir/r.pdf 2>&1");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.exitStatus, 2);
    // Under a second means the failure came before the first one-second tick.
    EXPECT_LT(seconds, 1.0);
    // No command in the program's log, no connection at the emulator.
    EXPECT_EQ(result.output, "do160 run: cannot write /nonexistent/dir/r.pdf: No such file or directory\n");
    ::usleep(100000);
    const std::string emulatorLog = emulator.Process().Stderr();
    // "->" would mark a command the emulator received, and "connect" a connection.
    EXPECT_EQ(emulatorLog.find("->"), std::string::npos) << emulatorLog;
    EXPECT_EQ(emulatorLog.find("connect"), std::string::npos) << emulatorLog;
}

TEST(Do160Cli, CtrlCDuringADcRunLeavesNoOffsetOnTheAcCoupledOutput)
{
    ScopedWorkingDirectory folder;
    TcpEmulator emulator;
    // Set on the emulator over a separate connection, before the CLI starts.
    emulator.Send("OUTP:COUP AC"); // an AC unit on the output
    // Three queries joined by ";:" come back as one line, with the answers separated by ';'.
    ASSERT_EQ(emulator.Send("VOLT:OFFS?;:OUTP:COUP?;:OUTP:STAT?"), "0;AC;0\n");
    EmuProcess cli(ACSRC_CLI_PATH, {"--resource", emulator.Resource(), "do160", "run", "--power", "dc", "--category",
                                    "A", "--tests", "1", "--report", "D.pdf"});
    // Until the test's level (29.5 V) has been set in its second second.
    std::string out;
    // Reads at most six lines and stops once the third second's line has arrived.
    for (int line = 0; line < 6 && out.find("0:00:03") == std::string::npos; ++line)
        out += cli.Line();
    ASSERT_NE(out.find("0:00:03  Maximum Voltage"), std::string::npos) << out;
    // SIGINT ends the run with status 1, as in the shell-driven case.
    EXPECT_EQ(cli.Stop(SIGINT), 1);
    // The state from before the run must be back: zero offset, AC coupling, output off.
    EXPECT_EQ(emulator.Send("VOLT:OFFS?;:OUTP:COUP?;:OUTP:STAT?"), "0;AC;0\n");
    EXPECT_EQ(emulator.Send("SYST:ERR?"), "0,\"No error\"\n");
}

TEST(Do160Cli, ARunTheEmulatorsDeathEndedIsReportedTruly)
{
    ScopedWorkingDirectory folder;
    TcpEmulator emulator;
    EmuProcess cli(ACSRC_CLI_PATH, {"--resource", emulator.Resource(), "do160", "run", "--power", "ac", "--category",
                                    "A", "--tests", "7,10,11", "--paper", "a4", "--report", "E.pdf"});
    std::string out;
    for (int line = 0; line < 6 && out.find("0:00:03") == std::string::npos; ++line)
        out += cli.Line();
    ASSERT_NE(out.find("0:00:03"), std::string::npos) << out;
    // SIGKILL gives the emulator no chance to close anything; its sockets simply drop.
    emulator.Process().Stop(SIGKILL);
    // The interruption's next pulse meets the dead socket; the run ends.
    for (int line = 0; line < 8 && out.find("Results recorded") == std::string::npos; ++line)
        out += cli.Line();
    // The three closing lines must appear together, in this order.
    EXPECT_NE(out.find("Run ended: the source does not answer\nReport written to E.pdf\nResults recorded in "
                       "E.pdf.txt\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(cli.Stop(0), 1);
    const std::string errors = cli.Stderr();
    // The failure's text after the heading must not begin with a blank.
    EXPECT_EQ(errors.find("Failed to read instrument state:\n "), std::string::npos) << errors;

    std::string started;
    std::string completed;
    int notRun = 0;
    for (const std::string& line : Lines(PdfText("E.pdf"))) {
        const std::string row = Collapsed(line);
        if (row.find("Test Started Time:") != std::string::npos) {
            // 14 and 16 are the lengths of the labels "Started Time: " and "Completed Time: ". The
            // 19 characters after each label are taken.
            started = row.substr(row.find("Started Time: ") + 14, 19);
            completed = row.substr(row.find("Completed Time: ") + 16, 19);
        }
        if (row.find("NOT RUN") != std::string::npos) {
            ++notRun;
            EXPECT_EQ(row.find(':'), std::string::npos) << "a test not run has no times: " << row;
        }
        if (row.find("tests 15 items") != std::string::npos) {
            EXPECT_NE(row.find(" FAIL"), std::string::npos) << row;
        }
    }
    EXPECT_EQ(notRun, 2);
    ASSERT_FALSE(started.empty());
    // Same day: the times compare as text.
    EXPECT_LE(started, completed);
    const auto record = Lines(RunShellCommand("cat E.pdf.txt").output);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_NE(record[1].find("AC 7 Momentary Power Interruption: FAIL, started "), std::string::npos);
    EXPECT_EQ(record[2], "AC 10 Maximum Voltage Steady State: NOT RUN");
    EXPECT_EQ(record[3], "AC 11 Minimum Voltage Steady State: NOT RUN");
    EXPECT_NE(record[4].find("the source does not answer: Result: 1 item FAIL"), std::string::npos);
}

// Sixty seconds would prove the same as thirty: each tick aims at its own
// mark, so lateness cannot build up. ACSRC_DRIFT_SECONDS runs a longer span.
TEST(Do160Drift, TicksStayOnTheSecondMarks)
{
    // Thirty ticks by default. The environment variable overrides this, with a floor of two.
    int span = 30;
    if (const char* text = std::getenv("ACSRC_DRIFT_SECONDS"))
        span = std::max(2, std::atoi(text));
    ScopedEnvironment devices("ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B");
    ScopedEnvironment library("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR);
    CACPowerSource source;
    ASSERT_EQ(source.OpenGpib(0, "zqib7", 5, 5000), 0);
    source.Identify();
    CDo160Sequencer sequencer(nullptr, source);
    // The interruption test's pulse programs, then a steady test: plenty of
    // I/O in the ticks.
    for (int item = 0; item < sequencer.ItemCount(); ++item)
        sequencer.SetItemSelected(item, item == 7 || item == 10);
    // Prepares the selected items before the first tick.
    sequencer.ResetRun();
    SystemClock clock;
    CDo160TickSchedule schedule;
    std::vector<double> starts;
    const auto origin = std::chrono::steady_clock::now();
    // Returning true once span ticks are recorded ends the schedule, as the size check below
    // requires.
    RunOnSchedule(clock, schedule, [&] {
        // The start of each tick, in milliseconds since origin.
        starts.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count());
        sequencer.Tick();
        return static_cast<int>(starts.size()) == span;
    });
    ASSERT_EQ(static_cast<int>(starts.size()), span);
    for (int k = 0; k < span; ++k)
        EXPECT_NEAR(starts[static_cast<size_t>(k)], 1000.0 * (k + 1), 50.0) << "tick " << k + 1;
    // Item 7 must have finished within the span's ticks.
    EXPECT_EQ(sequencer.GetState(7), do160::ItemDone);
}

} // namespace
