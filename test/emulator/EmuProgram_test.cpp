// acsrc-emu as a person or the control program meets it: the built program,
// started as a child process, served over a real socket on 127.0.0.1 and
// over a pseudo-terminal.

#include <gtest/gtest.h>

#include "EmuProcess.h"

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
#include "TestBuildPaths.h"

namespace {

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
    // Port 0 lets the system choose a free port, and the program names the chosen one on its first
    // line of output, which is why the test reads that line before connecting.
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "127.0.0.1:0", "--model", "5203B", "--log"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    // Connect answers -1 when nothing is listening on that port, so the assertion below stops the
    // test before any write goes to a bad descriptor.
    const int fd = Connect(PortFrom(line));
    ASSERT_GE(fd, 0);

    ASSERT_TRUE(WriteAll(fd, "*IDN?\n"));
    EXPECT_EQ(ReadReply(fd), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n");
    // The ";:" between commands goes back to the root of the command tree, so FREQ is read as a
    // command of its own and not under VOLT. The three query answers come back as one line joined
    // by semicolons.
    ASSERT_TRUE(WriteAll(fd, "VOLT 120;:FREQ 50;:OUTP ON\nVOLT?;:FREQ?;:OUTP?\n"));
    EXPECT_EQ(ReadReply(fd), "120;50;1\n");
    ASSERT_TRUE(WriteAll(fd, "VOLT 999\nSYST:ERR?\nSYST:ERR?\n"));
    // VOLT 999 is refused and queued as -222. The second SYST:ERR? finds the queue empty and
    // answers 0, so the two replies come back oldest first.
    EXPECT_EQ(ReadReply(fd, 0, 2), "-222,\"Data out of range\"\n0,\"No error\"\n");

    // Lower-case long forms are accepted, so header matching ignores case. A 0 V sine with a -2 V
    // offset makes every sample -2, which makes the block's contents known in advance.
    ASSERT_TRUE(WriteAll(fd, "VOLT 0;:VOLT:OFFS -2\nform:data real;bord swap\nMEAS:ARR:VOLT?\n"));
    // The reply is a definite-length block. It is "#", the digit count 5, the length 16384 (4096
    // four-byte values), then the data and a newline: 7 + 16384 + 1 = 16392 bytes.
    const std::string block = ReadReply(fd, 4 * 4096 + 8);
    ASSERT_EQ(block.size(), 4 * 4096 + 8u);
    EXPECT_EQ(block.substr(0, 7), "#516384");
    EXPECT_EQ(block.substr(7, 8), std::string("\x00\x00\x00\xC0\x00\x00\x00\xC0", 8)); // -2.0f, -2.0f
    EXPECT_EQ(block.back(), '\n');
    ::close(fd);

    // The log on stderr is read only after the process has ended, so every line the program wrote
    // is there.
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
    const std::string log = emu.Stderr();
    EXPECT_NE(log.find("-> *IDN?\n<- ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n"), std::string::npos) << log;
    // A binary reply is logged as its byte count, the same 16392 bytes counted above, and not as
    // its raw contents.
    EXPECT_NE(log.find("<- <16392 bytes of binary data>"), std::string::npos);
}

TEST(EmuProgram, ServesClientsOneAfterAnotherAndForgetsHalfMessages)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const int port = PortFrom(emu.Line());
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    // The connection closes with "VOLT:SLEW 1" still unterminated. The complete "VOLT 42" has
    // already run.
    ASSERT_TRUE(WriteAll(fd, "VOLT 42\nVOLT:SLEW 1")); // goes away in the middle of a message
    ::close(fd);
    // Three clients in turn show that each new connection starts with an empty input buffer, while
    // settings and the error queue carry over between them.
    for (int client = 0; client < 3; ++client) {
        fd = Connect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteAll(fd, "0\nSYST:ERR?\nVOLT?;:VOLT:SLEW?\n")); // "0" would complete "VOLT:SLEW 10"
        // The lone "0" gives -102. VOLT? still shows 42 from the first client, and the slew rate
        // keeps its 9.9e+37 value, so the half message never ran.
        EXPECT_EQ(ReadReply(fd, 0, 2), "-102,\"Syntax error\"\n42;9.9e+37\n") << client;
        ::close(fd);
    }
    // SIGINT ends the program with status 0, just as SIGTERM does.
    EXPECT_EQ(emu.Stop(SIGINT), 0);
}

TEST(EmuProgram, ServesAPseudoTerminal)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5263", "--options", "20"});
    const std::string path = emu.Line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    // The printed path ends in a newline, which must be removed before it can be opened.
    const std::string device = path.substr(0, path.size() - 1);
    // The terminal is opened twice to show the emulator still answers after the first side has
    // closed it.
    for (int opening = 0; opening < 2; ++opening) {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << device;
        termios modes{};
        ::tcgetattr(fd, &modes);
        ::cfmakeraw(&modes);
        ::tcsetattr(fd, TCSANOW, &modes);
        // SYST:REM answers no error here. The ErrorQueue tests show only the serial interface
        // takes it without error 603, so the pseudo-terminal is served as the serial interface.
        ASSERT_TRUE(WriteAll(fd, "SYST:REM\n*IDN?;*OPT?\nSYST:ERR?\n"));
        EXPECT_EQ(ReadReply(fd, 0, 2), "ORBECK-TELLIMAR,5263,EM000001,E.01.04;20\n0,\"No error\"\n");
        ::close(fd);
    }
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
}

// At 1200 baud a byte is on the line for 8.3 ms (9.2 with parity): the
// reply cannot be complete before the command and the reply have both had
// their time on the line, and it comes in bit by bit, not at once. Only the
// lower bounds are exact; the upper bound leaves room for a busy machine.
TEST(EmuProgram, PacesThePseudoTerminalAtTheBaudRate)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5203B", "--baud", "1200"});
    const std::string line = emu.Line();
    const std::string device = line.substr(0, line.size() - 1);
    const std::string command = "*IDN?\n";
    const std::string reply = "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n";
    for (const bool parity : {false, true}) {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << device;
        termios modes{};
        ::tcgetattr(fd, &modes);
        ::cfmakeraw(&modes);
        if (parity)
            modes.c_cflag |= PARENB;
        if (::tcsetattr(fd, TCSANOW, &modes) != 0) {
            // Some kernels' pseudo-terminals take no parity setting.
            ::close(fd);
            continue;
        }
        // A byte takes a start bit, 8 data bits and a stop bit, which is 10 bits; parity adds an
        // eleventh.
        const double bitsPerByte = parity ? 11 : 10;
        // Command and reply together are 6 + 39 = 45 bytes. At 1200 baud that is 45 × 10 / 1200 =
        // 0.375 s without parity and 45 × 11 / 1200 = 0.4125 s with it.
        const double lineSeconds = (command.size() + reply.size()) * bitsPerByte / 1200;

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(WriteAll(fd, command));
        // Half way through, part of the reply is there and part is not.
        ::usleep(static_cast<useconds_t>(1e6 * (command.size() * bitsPerByte / 1200 + lineSeconds) / 2));
        char early[128];
        // cfmakeraw sets VMIN to 1 and VTIME to 0, so this read returns as soon as any bytes are
        // there, with only those bytes.
        const ssize_t earlyCount = ::read(fd, early, sizeof early);
        EXPECT_GT(earlyCount, 0);
        // Fewer bytes than the whole reply proves the reply is sent in pieces and not written all
        // at once.
        EXPECT_LT(earlyCount, static_cast<ssize_t>(reply.size()));
        const std::string rest = ReadReply(fd);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A failed read counts as zero bytes, so the check compares whatever did arrive.
        EXPECT_EQ(std::string(early, static_cast<size_t>(std::max<ssize_t>(earlyCount, 0))) + rest, reply);
        EXPECT_GE(seconds, lineSeconds - 0.001) << (parity ? "with parity" : "without parity");
        EXPECT_LT(seconds, lineSeconds + 1.0);
        ::close(fd);
    }
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
}

TEST(EmuProgram, RefusesBadOptions)
{
    // Each argument set fails in a different way: no interface at all, a port that is not a
    // number, an unknown model, a bad load, an unknown option, a zero baud rate, and a rate
    // spelled with letters. Every one must end with status 2.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--tcp", "x"}, {"--pty", "--model", "9999"},
                                          {"--pty", "--load", "rectifier:1"}, {"--bogus"},
                                          {"--pty", "--baud", "0"}, {"--pty", "--baud", "96OO"}}) {
        EmuProcess emu(ACSRC_EMU_PATH, args);
        EXPECT_EQ(emu.Stop(0), 2);
    }
}

// A bad option is one line and a pointer to --help, as GNU tools answer.
TEST(EmuProgram, AnswersABadOptionInOneLine)
{
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Each case pairs the arguments with the exact two lines stderr must hold; no other text may
    // come before or after them.
    const Case cases[] = {
        {{"--bogus"}, "acsrc-emu: unknown option --bogus\nTry acsrc-emu --help.\n"},
        {{"--pty", "--baud=fast"}, "acsrc-emu: --baud wants a rate in bits per second\nTry acsrc-emu --help.\n"},
        {{"--pty", "--log=yes"}, "acsrc-emu: --log takes no value\nTry acsrc-emu --help.\n"},
        {{"--pty", "--model"}, "acsrc-emu: --model needs a value\nTry acsrc-emu --help.\n"},
        {{}, "acsrc-emu: give --tcp PORT, --pty and/or --vxi11\nTry acsrc-emu --help.\n"},
    };
    for (const Case& c : cases) {
        EmuProcess emu(ACSRC_EMU_PATH, c.args);
        EXPECT_EQ(emu.Stop(0), 2) << testing::PrintToString(c.args);
        EXPECT_EQ(emu.Stderr(), c.err) << testing::PrintToString(c.args);
    }
}

// --name=VALUE works like --name VALUE; --help and --version print and exit.
TEST(EmuProgram, TakesOptionValuesAfterAnEqualsSign)
{
    // "--tcp=0" also lets the system choose the port.
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp=0", "--serial=EQUALS1"});
    const int port = PortFrom(emu.Line());
    ASSERT_GT(port, 0);
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "*IDN?\n"));
    EXPECT_NE(ReadReply(fd).find("EQUALS1"), std::string::npos);
    ::close(fd);
    EXPECT_EQ(emu.Stop(SIGTERM), 0);

    EmuProcess version(ACSRC_EMU_PATH, {"--version"});
    const std::string versionText = version.Line();
    // The two string literals are joined at compile time, so the first line must match the project
    // version exactly.
    EXPECT_EQ(versionText.substr(0, versionText.find('\n')), "acsrc-emu " ACSRC_PROJECT_VERSION);
    EXPECT_EQ(version.Stop(0), 0);

    EmuProcess help(ACSRC_EMU_PATH, {"--help"});
    std::string text;
    // This gathers lines until Line gives an empty string, which ends the loop.
    for (std::string line = help.Line(); !line.empty(); line = help.Line())
        text += line;
    EXPECT_EQ(help.Stop(0), 0);
    EXPECT_NE(text.find("--reply-delay MS"), std::string::npos);
    size_t start = 0;
    // Each help line, without its newline, must be at most 80 characters wide.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

} // namespace
