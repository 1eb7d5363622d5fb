// acsrc-emu as a person or the control program meets it: the built program,
// started as a child process, served over a real socket on 127.0.0.1 and
// over a pseudo-terminal.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kTimeoutMs = 5000;

// Reads until `lines` replies ended with a newline (or count bytes arrived);
// what came so far on timeout.
std::string ReadReply(int fd, size_t count = 0, int lines = 1)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    auto complete = [&] {
        if (count)
            return text.size() >= count;
        return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') >= lines;
    };
    while (!complete()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return text;
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return text;
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, count ? std::min(sizeof buffer, count - text.size()) : sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<size_t>(n);
    }
}

class EmuProcess {
public:
    explicit EmuProcess(std::vector<std::string> args)
    {
        int out[2];
        int err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::close(out[0]);
            ::close(err[0]);
            std::vector<char*> argv;
            static std::string program = ACSRC_EMU_PATH;
            argv.push_back(program.data());
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_stdout = out[0];
        m_stderr = err[0];
        ::fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    }
    ~EmuProcess()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stdout);
        ::close(m_stderr);
    }

    std::string Line() { return ReadReply(m_stdout); }
    // Sends the signal and returns the exit status (-1 when it did not stop in time).
    int Stop(int signal)
    {
        ::kill(m_pid, signal);
        for (int i = 0; i < kTimeoutMs / 10; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }
    std::string Stderr()
    {
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_stderr, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    bool m_exited = false;
};

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int PortFrom(const std::string& line)
{
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
}

TEST(EmuProgram, AnswersAPlainSocketClient)
{
    EmuProcess emu({"--tcp", "127.0.0.1:0", "--model", "5203B", "--log"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    const int fd = Connect(PortFrom(line));
    ASSERT_GE(fd, 0);

    WriteAll(fd, "*IDN?\n");
    EXPECT_EQ(ReadReply(fd), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n");
    WriteAll(fd, "VOLT 120;:FREQ 50;:OUTP ON\nVOLT?;:FREQ?;:OUTP?\n");
    EXPECT_EQ(ReadReply(fd), "120;50;1\n");
    WriteAll(fd, "VOLT 999\nSYST:ERR?\nSYST:ERR?\n");
    EXPECT_EQ(ReadReply(fd, 0, 2), "-222,\"Data out of range\"\n0,\"No error\"\n");

    WriteAll(fd, "VOLT 0;:VOLT:OFFS -2\nform:data real;bord swap\nMEAS:ARR:VOLT?\n");
    const std::string block = ReadReply(fd, 4 * 4096 + 8);
    ASSERT_EQ(block.size(), 4 * 4096 + 8u);
    EXPECT_EQ(block.substr(0, 7), "#516384");
    EXPECT_EQ(block.substr(7, 8), std::string("\x00\x00\x00\xC0\x00\x00\x00\xC0", 8)); // -2.0f, -2.0f
    EXPECT_EQ(block.back(), '\n');
    ::close(fd);

    EXPECT_EQ(emu.Stop(SIGTERM), 0);
    const std::string log = emu.Stderr();
    EXPECT_NE(log.find("-> *IDN?\n<- ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n"), std::string::npos) << log;
    EXPECT_NE(log.find("<- <16392 bytes of binary data>"), std::string::npos);
}

TEST(EmuProgram, ServesClientsOneAfterAnotherAndForgetsHalfMessages)
{
    EmuProcess emu({"--tcp", "0"});
    const int port = PortFrom(emu.Line());
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    WriteAll(fd, "VOLT 42\nVOLT:SLEW 1"); // goes away in the middle of a message
    ::close(fd);
    for (int client = 0; client < 3; ++client) {
        fd = Connect(port);
        ASSERT_GE(fd, 0);
        WriteAll(fd, "0\nSYST:ERR?\nVOLT?;:VOLT:SLEW?\n"); // "0" would complete "VOLT:SLEW 10"
        EXPECT_EQ(ReadReply(fd, 0, 2), "-102,\"Syntax error\"\n42;9.9e+37\n") << client;
        ::close(fd);
    }
    EXPECT_EQ(emu.Stop(SIGINT), 0);
}

TEST(EmuProgram, ServesAPseudoTerminal)
{
    EmuProcess emu({"--pty", "--model", "5263", "--options", "20"});
    const std::string path = emu.Line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    const std::string device = path.substr(0, path.size() - 1);
    for (int opening = 0; opening < 2; ++opening) {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << device;
        termios modes{};
        ::tcgetattr(fd, &modes);
        ::cfmakeraw(&modes);
        ::tcsetattr(fd, TCSANOW, &modes);
        WriteAll(fd, "SYST:REM\n*IDN?;*OPT?\nSYST:ERR?\n");
        EXPECT_EQ(ReadReply(fd, 0, 2), "ORBECK-TELLIMAR,5263,EM000001,E.01.04;20\n0,\"No error\"\n");
        ::close(fd);
    }
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
}

TEST(EmuProgram, RefusesBadOptions)
{
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--tcp", "x"}, {"--pty", "--model", "9999"},
                                          {"--pty", "--load", "rectifier:1"}, {"--bogus"}}) {
        EmuProcess emu(args);
        EXPECT_EQ(emu.Stop(0), 2);
    }
}

} // namespace
