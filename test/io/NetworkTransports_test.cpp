// The LAN and Prologix transports at the session level: their exact bytes on
// the wire, and every way a peer can misbehave (refusing, closing mid-reply,
// flooding, never answering). Peers are acsrc-emu or a scripted peer on
// 127.0.0.1; nothing leaves the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "EmuProcess.h"
#include "PtyPair.h"
#include "RecordingCommandLog.h"
#include "io/InstrumentIO.h"
#include "io/LanTransport.h"
#include "io/PrologixTransport.h"
#include "platform/Archive.h"
#include "TestBuildPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A TCP peer on 127.0.0.1 that runs a script on each connection: the script
// gets the connected socket and does what the test needs.
class ScriptedPeer {
public:
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back for
    // Address(). Connections are served one at a time: a second client waits in the backlog of 4
    // until the script for the first one returns.
    explicit ScriptedPeer(std::function<void(int)> script) : m_script(std::move(script))
    {
        // SOCK_CLOEXEC closes the listening socket in any program this test process execs, so such
        // a child never holds the port open.
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts only after m_listen and m_port are set, so the loop never sees them
        // unset.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd wait{m_listen, POLLIN, 0};
                // The 20 ms poll makes the loop recheck m_stop regularly. A blocking accept would
                // leave the destructor's join waiting until some client connected.
                if (::poll(&wait, 1, 20) <= 0)
                    continue;
                const int fd = ::accept(m_listen, nullptr, nullptr);
                // A failed accept is skipped, and the loop polls again.
                if (fd < 0)
                    continue;
                // The connection lasts exactly as long as the script, because the socket is closed
                // as soon as it returns. A script that sleeps therefore keeps the peer connected
                // for that time.
                m_script(fd);
                ::close(fd);
            }
        });
    }
    // Setting m_stop does not interrupt a running script, so the join also waits out any sleep in
    // it.
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }
    // Lets a script watch the same flag and end early when the peer is being destroyed.
    const std::atomic<bool>& Stopping() const { return m_stop; }

private:
    std::function<void(int)> m_script;
    int m_listen = -1;
    int m_port = 0;
    // Atomic because the test thread writes it and the peer thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Reads one line from fd (at most a few seconds).
std::string ReadLineFrom(int fd) { return ReadReply(fd); }

// A port on 127.0.0.1 where nobody listens.
int ClosedPort()
{
    // Binds to port 0 for a free port, then closes without listening, so a connect there is
    // refused as long as nothing else binds that port in between.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Whole milliseconds on the monotonic clock; the tests use it to bound how long a failure may
// take.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Raw-socket forms are host:port, and an empty port falls back to 5025. A bare host or host/device
// goes to VXI-11, with inst0 as the default device. A bracketed IPv6 host is stored without its
// brackets.
TEST(LanAddress, FormsAndMistakes)
{
    struct Case {
        const char* text;
        bool raw;
        const char* host;
        int port;
        const char* device;
        const char* error; // empty: valid
    };
    const Case cases[] = {
        {"127.0.0.1:5025", true, "127.0.0.1", 5025, "", ""},
        {"scope-3.lab.example:5555", true, "scope-3.lab.example", 5555, "", ""},
        {"10.0.0.7:", true, "10.0.0.7", 5025, "", ""},
        {"[::1]:5025", true, "::1", 5025, "", ""},
        {"10.0.0.7", false, "10.0.0.7", 0, "inst0", ""},
        {"gateway/inst0", false, "gateway", 0, "inst0", ""},
        {"gateway/gpib0,5", false, "gateway", 0, "gpib0,5", ""},
        {"", false, "", 0, "", "no LAN address given (host:port for a SCPI socket, host or host/inst0 for VXI-11)"},
        {"10.0.0.7:0", false, "", 0, "", "the port \"0\" is not a number from 1 to 65535"},
        {"10.0.0.7:65536", false, "", 0, "", "the port \"65536\" is not a number from 1 to 65535"},
        {"10.0.0.7:50x", false, "", 0, "", "the port \"50x\" is not a number from 1 to 65535"},
        {":5025", false, "", 0, "", "the host name is empty"},
        {"lab host:5025", false, "", 0, "", "the host name \"lab host\" contains \" \""},
        {"a..b:5025", false, "", 0, "", "the host name \"a..b\" has an empty part between dots"},
        {"-a.b", false, "", 0, "", "a part of the host name \"-a.b\" begins or ends with \"-\""},
        {"gw/", false, "", 0, "", "the VXI-11 device name after \"/\" is empty"},
        {"gw/gpib0;5", false, "", 0, "", "the VXI-11 device name \"gpib0;5\" contains \";\""},
        {"[::1:5025", false, "", 0, "", "the IPv6 address \"[::1:5025\" lacks its closing \"]\""},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<LanAddress> address = ParseLanAddress(c.text, error);
        // A non-empty message means the parse must fail with exactly that text.
        if (*c.error) {
            EXPECT_FALSE(address) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
            continue;
        }
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->kind == LanAddress::Kind::RawSocket, c.raw) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        // Only the field of the chosen kind is compared: port for raw sockets, device for VXI-11.
        if (c.raw)
            EXPECT_EQ(address->port, c.port) << c.text;
        else
            EXPECT_EQ(address->device, c.device) << c.text;
    }
}

TEST(LanSession, TalksToTheEmulatorOverARawSocket)
{
    // The emulator is asked to listen on TCP port 0, and it prints the address it actually got.
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    // Drops the 4-character "tcp " prefix and the last character. For a 20-character line,
    // substr(4, 15) keeps characters 4 through 18.
    const std::string address = line.substr(4, line.size() - 5);

    // The log records each sent command as "->" and each reply as "<-". A Write with no reply adds
    // only its "->" line, as the expected list shows.
    RecordingCommandLog log;
    CInstrumentIO io;
    ASSERT_EQ(io.OpenGpib(Lan, address, 5, 2000), IO_OK) << io.GetLastErrorText();
    EXPECT_TRUE(io.IsOpen());
    std::string reply;
    ASSERT_EQ(io.Query("*IDN?", reply, 256), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(reply, "ORBECK-TELLIMAR,5203B,EM000001,E.01.04");
    EXPECT_EQ(io.Write("VOLT 99.5"), IO_OK);
    ASSERT_EQ(io.Query("VOLT?", reply, 256), IO_OK);
    EXPECT_EQ(reply, "99.5");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"-> *IDN?", "<- ORBECK-TELLIMAR,5203B,EM000001,E.01.04",
                                                     "-> VOLT 99.5", "-> VOLT?", "<- 99.5"}));

    // A reply longer than the caller allows is an error, and leaves nothing
    // behind for the next query.
    ASSERT_EQ(io.Query("*IDN?", reply, 10), IO_READ_FAILED);
    // An oversized reply reports EMSGSIZE. The next query then gets its own answer, which shows
    // the excess was discarded.
    EXPECT_EQ(io.GetLastErrorNumber(), EMSGSIZE);
    EXPECT_EQ(io.GetLastErrorText(), "(LAN read error): the reply was longer than 10 bytes.");
    ASSERT_EQ(io.Query("VOLT?", reply, 256), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(reply, "99.5");

    // A binary block keeps every byte, the newlines inside it included, and
    // its terminator does not become the next reply.
    ASSERT_EQ(io.Write("FORM:DATA REAL;BORD SWAP;:MEAS:ARR:VOLT?"), IO_OK);
    // 4096 four-byte samples plus a 7-byte header. In "#516384" the digit 5 gives the count of
    // length digits, and 16384 is 4 × 4096.
    std::vector<uint8_t> block(4 * 4096 + 7);
    int count = 0;
    ASSERT_EQ(io.ReadRaw(block.data(), static_cast<int>(block.size()), count), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(count, static_cast<int>(block.size()));
    EXPECT_EQ(std::string(block.begin(), block.begin() + 7), "#516384");
    // A clean error queue here shows the block's terminator was not taken as the reply to this
    // query.
    ASSERT_EQ(io.Query("FORM:DATA ASCII;:SYST:ERR?", reply, 256), IO_OK);
    EXPECT_EQ(reply, "0,\"No error\"");

    // A caller that wants the first 480 samples only gets them from the same
    // record; the rest of the block is dropped, so the next reply is its own.
    ASSERT_EQ(io.Write("FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?"), IO_OK);
    // 4 × 480 + 7 = 1927 bytes: the same 7-byte header, since the record still declares 16384
    // bytes, followed by the first 480 samples.
    std::vector<uint8_t> part(4 * 480 + 7);
    ASSERT_EQ(io.ReadRaw(part.data(), static_cast<int>(part.size()), count), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(count, static_cast<int>(part.size()));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), block.begin()));
    ASSERT_EQ(io.Write("FORM:DATA ASCII"), IO_OK);
    ASSERT_EQ(io.Query("*IDN?", reply, 256), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(reply, "ORBECK-TELLIMAR,5203B,EM000001,E.01.04");

    // The settings record carries the new type and its address.
    ArchiveWriter writer;
    // Round-trips the settings through the archive bytes; only the type and the interface name are
    // checked.
    io.Serialize(writer);
    CInstrumentIO loaded;
    ArchiveReader archiveReader(writer.Bytes());
    loaded.Deserialize(archiveReader);
    EXPECT_EQ(loaded.GetIoType(), Lan);
    EXPECT_EQ(loaded.GetInterfaceName(), address);
    EXPECT_EQ(io.Close(), IO_OK);
    // After Close, any write reports IO_NOT_OPEN rather than a transport error.
    EXPECT_EQ(io.Write("*CLS"), IO_NOT_OPEN);
}

TEST(LanSession, FailuresAreClearAndTheSessionReopens)
{
    // Peers that misbehave, each in its own way.
    ScriptedPeer closesMidReply([](int fd) {
        // Sends a reply with no terminator and returns, which closes the socket while the session
        // is still reading.
        ReadLineFrom(fd);
        WriteAll(fd, "ORBECK-TELL");
    });
    ScriptedPeer floods([](int fd) {
        ReadLineFrom(fd);
        const std::string junk(65536, 'x');
        // Up to 200 chunks of 64 KiB with no newline. The loop stops once send fails because the
        // client has closed.
        for (int i = 0; i < 200 && ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL) > 0; ++i) {
        }
    });
    // Reads and never writes, so each query runs into its timeout.
    ScriptedPeer silent([](int fd) { ReadReply(fd, 1 << 20); });
    ScriptedPeer floodsBlock([](int fd) {
        ReadLineFrom(fd);
        // A block that declares nearly a gigabyte and then sends a little.
        WriteAll(fd, "#9999999999" + std::string(100000, 'y'));
        ::usleep(300000);
    });
    ScriptedPeer stallsInBlock([](int fd) {
        ReadLineFrom(fd);
        // Declares 100 bytes and sends 10, then holds the connection for 500 ms, longer than the
        // 200 ms timeout.
        WriteAll(fd, "#3100" + std::string(10, 'z'));
        ::usleep(500000);
    });
    ScriptedPeer gluesAReply([](int fd) {
        ReadLineFrom(fd);
        // A longer block than asked for, and a reply nobody asked for after it.
        WriteAll(fd, "#42000" + std::string(2000, 'w') + "\n+1.0\n");
        ::usleep(300000);
    });

    struct Case {
        const char* what;
        std::string address;
        int openStatus;
        int timeoutMs;
        bool raw; // ReadRaw instead of Query
        int errorNumber;
        std::string errorText;
    };
    const int refusedPort = ClosedPort();
    // A malformed host fails before any socket exists, and the error number is then the status
    // code IO_OPEN_FAILED itself.
    const Case cases[] = {
        {"refused", "127.0.0.1:" + std::to_string(refusedPort), IO_OPEN_FAILED, 1000, false, ECONNREFUSED,
         "(LAN open error): cannot connect to 127.0.0.1:" + std::to_string(refusedPort) + ": Connection refused."},
        {"malformed host", "lab host:5025", IO_OPEN_FAILED, 1000, false, IO_OPEN_FAILED,
         "(LAN open error): the host name \"lab host\" contains \" \"."},
        {"closes mid-reply", closesMidReply.Address(), IO_OK, 1000, false, ECONNRESET,
         "(LAN read error): the peer closed the connection."},
        {"floods", floods.Address(), IO_OK, 1000, false, EMSGSIZE,
         "(LAN read error): the reply was longer than 256 bytes."},
        {"never answers", silent.Address(), IO_OK, 200, false, ETIMEDOUT, "(LAN read error): no reply within 200 ms."},
        {"floods a block", floodsBlock.Address(), IO_OK, 200, true, EMSGSIZE,
         "(LAN read error): the binary block of 999999999 bytes is longer than the 989 bytes expected."},
        {"stalls in a block", stallsInBlock.Address(), IO_OK, 200, true, ETIMEDOUT,
         "(LAN read error): no reply within 200 ms."},
        {"glues a reply to a block", gluesAReply.Address(), IO_OK, 200, true, EBADMSG,
         "(LAN read error): the binary block was followed by bytes that belong to no query."},
    };
    for (const Case& c : cases) {
        CInstrumentIO io;
        const auto start = Clock::now();
        const int open = io.OpenGpib(Lan, c.address, 5, c.timeoutMs);
        ASSERT_EQ(open, c.openStatus) << c.what << ": " << io.GetLastErrorText();
        if (open == IO_OK) {
            // Seeded with "old" so the check below proves a failed Query clears the reply; count =
            // -1 does the same for ReadRaw.
            std::string reply = "old";
            if (c.raw) {
                std::vector<uint8_t> block(1000);
                int count = -1;
                ASSERT_EQ(io.Write("FETC:ARR:VOLT?"), IO_OK);
                EXPECT_EQ(io.ReadRaw(block.data(), 1000, count), IO_READ_FAILED) << c.what;
                EXPECT_EQ(count, 0) << c.what;
            } else {
                EXPECT_EQ(io.Query("*IDN?", reply, 256), IO_READ_FAILED) << c.what;
                EXPECT_EQ(reply, "") << c.what;
            }
        }
        EXPECT_EQ(io.GetLastErrorNumber(), c.errorNumber) << c.what;
        EXPECT_EQ(io.GetLastErrorText(), c.errorText) << c.what;
        // Every failure must return within the timeout plus 1500 ms, however long the peer stalls
        // or floods.
        EXPECT_LT(MillisecondsSince(start), c.timeoutMs + 1500) << c.what;
    }

    // After a failure the session opens again and works.
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const std::string line = emu.Line();
    CInstrumentIO io;
    // Opens the failing peer with a 100 ms timeout. The same object then reopens on the emulator
    // without Close, which shows OpenGpib replaces a failed connection.
    ASSERT_EQ(io.OpenGpib(Lan, silent.Address(), 5, 100), IO_OK);
    std::string reply;
    EXPECT_EQ(io.Query("*IDN?", reply, 256), IO_READ_FAILED);
    ASSERT_EQ(io.OpenGpib(Lan, line.substr(4, line.size() - 5), 5, 2000), IO_OK) << io.GetLastErrorText();
    ASSERT_EQ(io.Query("*IDN?", reply, 256), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(reply.rfind("ORBECK-TELLIMAR,", 0), 0u);
}

// Host and host/device go to the VXI-11 transport (Vxi11Transport_test.cpp
// tries it against the emulator); here no VXI-11 instrument serves
// gpib0,29, whether or not a portmapper runs.
TEST(LanSession, Vxi11FormsGoToTheVxi11Transport)
{
    CInstrumentIO io;
    EXPECT_EQ(io.OpenGpib(Lan, "127.0.0.1/gpib0,29", 5, 500), IO_OPEN_FAILED);
    // Only the prefix is compared, because the rest of the text depends on whether a portmapper
    // answers.
    EXPECT_EQ(io.GetLastErrorText().rfind("(VXI-11 open error): ", 0), 0u) << io.GetLastErrorText();
    EXPECT_FALSE(io.IsOpen());
}

TEST(PrologixEscape, SpecialBytesGoEscaped)
{
    EXPECT_EQ(CPrologixTransport::Escape("VOLT 120"), "VOLT 120\n");
    // Each '+', CR, LF and ESC gets an ESC in front, and a newline is appended as the terminator.
    EXPECT_EQ(CPrologixTransport::Escape("a+b\r\n\x1b"), "a\x1b+b\x1b\r\x1b\n\x1b\x1b\n");
}

// The session's exact bytes to an adapter on a pseudo-terminal, answered by
// the test as an adapter would.
TEST(PrologixSession, SendsTheAdapterCommands)
{
    PtyPair pty(9);
    // Everything the session sent up to and including marker.
    auto receivedUpTo = [&](const std::string& marker) {
        std::string bytes;
        while (bytes.find(marker) == std::string::npos) {
            const std::string more = pty.Received(2000);
            if (more.empty())
                break;
            bytes += more;
        }
        return bytes;
    };
    CInstrumentIO io;
    // Plays the adapter on its own thread. OpenGpib sends the setup commands and "++ver", then
    // waits for the version line, so this thread must answer before the 2000 ms timeout. "++addr
    // 12" carries the address passed to OpenGpib.
    std::thread adapter([&] {
        EXPECT_EQ(receivedUpTo("++ver\n"), "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++addr 12\n++ver\n");
        pty.Send("Prologix GPIB-USB Controller version 6.101\n");
        // Query writes the command and then "++read eoi" to fetch the reply.
        EXPECT_EQ(receivedUpTo("++read eoi\n"), "*IDN?\n++read eoi\n");
        pty.Send("ORBECK-TELLIMAR,5203B,X,Y\n");
        EXPECT_EQ(receivedUpTo("++clr\n"), "++clr\n");
    });
    ASSERT_EQ(io.OpenGpib(Prologix, pty.SlavePath(), 12, 2000), IO_OK) << io.GetLastErrorText();
    std::string reply;
    EXPECT_EQ(io.Query("*IDN?", reply, 256), IO_OK) << io.GetLastErrorText();
    EXPECT_EQ(reply, "ORBECK-TELLIMAR,5203B,X,Y");
    EXPECT_NO_THROW(io.DeviceClear());
    // Joined last, so every expectation inside the adapter thread has run before the test ends.
    adapter.join();
}

TEST(PrologixSession, AnAdapterThatNeverAnswersFailsWithinTheTimeout)
{
    PtyPair pty(9);
    // A TCP peer that never writes, reached through the host:port form.
    ScriptedPeer silent([](int fd) { ReadReply(fd, 1 << 20); });
    struct Case {
        std::string where;
        std::string text;
    };
    const Case cases[] = {
        {pty.SlavePath(), "(Prologix open error): " + pty.SlavePath() +
                              ": the adapter did not answer ++ver (no reply within 300 ms)."},
        {silent.Address(), "(Prologix open error): " + silent.Address() +
                               ": the adapter did not answer ++ver (no reply within 300 ms)."},
        {"/nonexistent/ttyUSB9", "(Prologix open error): /nonexistent/ttyUSB9: cannot open /nonexistent/ttyUSB9: "
                                 "No such file or directory."},
        {"lab host", "(Prologix open error): \"lab host\" is neither a serial device, a COM port nor host:port "
                     "(the host name \"lab host\" contains \" \")."},
    };
    for (const Case& c : cases) {
        CInstrumentIO io;
        const auto start = Clock::now();
        EXPECT_EQ(io.OpenGpib(Prologix, c.where, 5, 300), IO_OPEN_FAILED) << c.where;
        EXPECT_EQ(io.GetLastErrorText(), c.text);
        EXPECT_FALSE(io.IsOpen());
        // Each open failure, the ones with no answer included, must return well before 1500 ms
        // with the 300 ms timeout.
        EXPECT_LT(MillisecondsSince(start), 1500) << c.where;
    }
    CInstrumentIO io;
    EXPECT_EQ(io.OpenGpib(Prologix, pty.SlavePath(), 31, 300), IO_OPEN_FAILED);
    // Address 31 is rejected even though the adapter path itself is valid.
    EXPECT_EQ(io.GetLastErrorText(), "(Prologix open error): the GPIB address 31 is not one from 0 to 30.");
}

} // namespace
