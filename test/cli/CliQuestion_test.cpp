// acsrc-cli never answers a question by itself: on a terminal it asks and
// reads y or n; otherwise the answer is No unless --yes was given, also when
// a "y" arrives on a pipe. The programs run against emulated sources behind
// the fake GPIB library (each process has its own, output off at 0 V).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRun.h"
#include "ScopedWorkingDirectory.h"
#include "ShellCommand.h"
#include "tests/ModulationProfileFile.h"
#include "tests/PowerLineBuilders.h"
#include "tests/PowerLineTexts.h"
#include "transient/TransientExecution.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"
#include "TestBuildPaths.h"

namespace {

// Three 0.1 s steps at 120, 100 and 120 V, from a source at 120 V and 60 Hz.
void WriteShortList(const std::string& path)
{
    CTransientList list;
    list.InitialState().SetValue(TransientParam::Voltage, 120);
    list.InitialState().SetValue(TransientParam::Frequency, 60);
    for (const TransientParam slew :
         {TransientParam::VoltageSlew, TransientParam::FrequencySlew, TransientParam::DcOffsetSlew})
        list.InitialState().SetValue(slew, TRANSIENT_SLEW_IMMEDIATE);
    list.MaxLimits().SetValue(TransientParam::Voltage, 300);
    list.ResizeWithDefaults(3);
    for (int code = 3; code <= 11; ++code)
        list.SetParamInList(static_cast<TransientParam>(code), false);
    int step = 0;
    for (const double volts : {120.0, 100.0, 120.0})
        list.SetStepValue(TransientParam::Voltage, step++, volts);
    list.SetParamInList(TransientParam::Voltage, true);
    TransientEditorHeader header;
    header.measurementEnabled = 0;
    CTransientListFile::Write(path, header, list);
}

// acsrc-cli with its standard input on a pseudo-terminal: answers are typed
// when the question's "[y/n] " (or the request to answer again) appears.
struct TerminalRun {
    int exit = -1;
    std::string output; // standard output and error
};

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    int output[2];
    if (::pipe(output) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(master);
        ::close(output[0]);
        std::vector<std::string> words{ACSRC_CLI_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(ACSRC_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(output[1]);
    TerminalRun run;
    size_t answered = 0;
    size_t searchFrom = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{output[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(n));
        for (const char* request : {"[y/n] ", "Please answer y or n: "}) {
            const size_t asked = run.output.find(request, searchFrom);
            if (asked != std::string::npos && answered < answers.size()) {
                const std::string line = answers[answered++] + "\n";
                EXPECT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
                searchFrom = asked + 1;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ::close(output[0]);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CliQuestions : public testing::Test {
protected:
    CliQuestions()
    {
        WriteShortList("short.tls");
        CModulationProfileFile::Write("am.mpf", {{2, 2, 1, 1, 1, MOD_TYPE_AM, SWEEP_NONE}});
    }
    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};
    ScopedEnvironment m_devices{"ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B;zqib7,6=5207"};
    ScopedEnvironment m_library{"ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR};
};

// Every command that can ask, with a "y" on its standard input that is no
// terminal: the question is answered No and nothing starts.
TEST_F(CliQuestions, AYOnAPipeIsNoAnswer)
{
    const std::string no = "(answered No; --yes answers Yes)\n";
    const std::string dcQuestion = "This test requires an AC Source that has DC offset capability.  The connected "
                                   "source does not have DC output.\nDo you want to continue?\n";
    struct Case {
        const char* command;
        const char* created; // the file the command would write
        std::string output;
    };
    const Case cases[] = {
        {"--io vendor transient run short.tls", "", std::string(CTransientExecution::MSG_OUTPUT_OFF) + "\n" + no +
                                                        "The transient was not started.\n"},
        {"--io vendor modulation run am.mpf", "", std::string(IDS_OUTPUT_OFF_MODULATION) + "\n" + no +
                                                      "The profile was not started.\n"},
        {"--io vendor build dropout --at 0.5,60 --out d.tls", "d.tls",
         std::string(MSG_OUTPUT_BELOW_1V) + "\n" + no + "nothing built\n"},
        {"--io vendor --address 6 do160 run --power dc --category A --tests 6 --report r.pdf", "r.pdf",
         dcQuestion + no + "The run was not started.\n"},
    };
    for (const Case& c : cases) {
        const ShellResult result =
            RunShellCommand("echo y | " + std::string(ACSRC_CLI_PATH) + " --log " + c.command + " 2>&1");
        EXPECT_EQ(result.exitStatus, CLI_FAILURE) << c.command;
        // What was sent before the question is the command's business;
        // after the answer nothing is.
        std::string said;
        for (const std::string& line : Lines(result.output))
            if (line.rfind("-> ", 0) != 0 && line.rfind("<- ", 0) != 0)
                said += line + "\n";
        EXPECT_EQ(said, c.output) << c.command;
        const std::string afterQuestion = result.output.substr(result.output.find(no));
        EXPECT_EQ(afterQuestion.find("-> "), std::string::npos) << c.command << ":\n" << result.output;
        if (*c.created) {
            EXPECT_FALSE(std::filesystem::exists(c.created)) << c.command;
        }
    }
    // --manual makes the user judge each test: never without a terminal.
    const ShellResult manual = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                               " --io vendor do160 run --power ac --category A --tests 7 --manual "
                                               "--report m.pdf < /dev/null 2>&1");
    EXPECT_EQ(manual.exitStatus, CLI_USAGE);
    EXPECT_EQ(manual.output,
              "do160 run: --manual asks on the terminal whether each test passed; run it there without --yes\n");
}

// On a terminal the question is asked and the typed answer decides; an
// answer that is neither y nor n is asked again. --yes answers without one.
TEST_F(CliQuestions, OnATerminalTheTypedAnswerDecides)
{
    const std::string question = std::string(CTransientExecution::MSG_OUTPUT_OFF) + "\n[y/n] ";
    const std::vector<std::string> run{"--io", "vendor", "transient", "run", "short.tls"};

    const TerminalRun declined = RunOnTerminal(run, {"maybe", "n"});
    EXPECT_EQ(declined.exit, CLI_FAILURE);
    EXPECT_EQ(declined.output, question + "Please answer y or n: The transient was not started.\n");

    const TerminalRun accepted = RunOnTerminal(run, {"Y"});
    EXPECT_EQ(accepted.exit, CLI_OK) << accepted.output;
    EXPECT_EQ(accepted.output.rfind(question + "started: 3 step(s), 0.3 s\n", 0), 0u) << accepted.output;
    EXPECT_NE(accepted.output.find("finished after "), std::string::npos) << accepted.output;

    const ShellResult yes = RunShellCommand(std::string(ACSRC_CLI_PATH) +
                                            " --io vendor transient run short.tls --yes < /dev/null 2>&1");
    EXPECT_EQ(yes.exitStatus, CLI_OK) << yes.output;
    EXPECT_EQ(yes.output.rfind(std::string(CTransientExecution::MSG_OUTPUT_OFF) +
                                   "\n(answered Yes: --yes)\nstarted: 3 step(s), 0.3 s\n",
                               0),
              0u)
        << yes.output;
}

} // namespace
