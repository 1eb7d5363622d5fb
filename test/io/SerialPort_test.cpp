/*
 * Exercises the serial port class and the serial path of CInstrumentIO against a pseudo-terminal:
 * the program opens its slave as COM7 through the environment, and the test writes the
 * instrument's side on the master. A fake clock records sleeps instead of waiting, so pacing shows
 * up as a list of milliseconds. The cases cover reads that end at a terminator, at a length or at
 * a timeout, open failures carrying the system's error text, a device that hangs up, the order in
 * which device paths are looked up, and reopening once the device comes back.
 */
#include "io/SerialPort.h"

#include <chrono>
#include <gtest/gtest.h>

#include "PtyPair.h"
#include "RecordingCommandLog.h"
#include "io/AcSrcException.h"
#include "io/InstrumentIO.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace {

// The COM number that the fixture's pty is published under, as ACSRC_COM7; tests that need an
// absent port use other numbers.
constexpr int kCom = 7;

class SerialPortTest : public testing::Test {
protected:
    // Opens COM7 at 9600 baud with the given read timeout; a failed open stops the test and prints
    // the port's own error text.
    void OpenPort(int timeoutMs = 200)
    {
        m_port.Configure(kCom, 9600, 0, timeoutMs, 8);
        ASSERT_EQ(m_port.Open(), 0) << m_port.GetLastErrorText();
    }
    // The buffer holds maxLen bytes, but only the count that Read reports is returned, so bytes
    // past that count never appear in the result.
    std::string ReadWith(const std::string& terminators, int maxLen)
    {
        std::string buffer(static_cast<size_t>(maxLen), '\0');
        const int count = m_port.Read(reinterpret_cast<uint8_t*>(buffer.data()), terminators, maxLen);
        return buffer.substr(0, static_cast<size_t>(count));
    }

    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    // Members are built in declaration order, so the clock service and the pty (which sets
    // ACSRC_COM7) exist before m_port; destruction runs in reverse, closing the port before the
    // pty goes away.
    PtyPair m_pty{kCom};
    CSerialPort m_port;
};

TEST_F(SerialPortTest, ReadStopsAtTerminatorOrLength)
{
    OpenPort();
    struct Case {
        const char* sent;
        const char* terminators;
        int maxLen;
        const char* read;
        int error;
    };
    // Row 2 stops after "1.5," because the comma is a terminator; row 3 cuts the 27-byte line at
    // maxLen 17, giving A to Q; row 4 never sees a terminator, so it returns what arrived and
    // reports SERIAL_READ_FAILED.
    const Case cases[] = {
        {"0\n", "\n", 256, "0\n", 0},
        {"1.5,2.5\n", ",\n", 256, "1.5,", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", "\n", 17, "ABCDEFGHIJKLMNOPQ", 0},
        {"no newline", "\n", 256, "no newline", SERIAL_READ_FAILED},
    };
    for (const Case& c : cases) {
        // Purge drops bytes left from the previous case, such as the "2.5\n" the comma case never
        // read, which would otherwise begin the next read.
        ASSERT_EQ(m_port.Purge(), 0);
        m_pty.Send(c.sent);
        EXPECT_EQ(ReadWith(c.terminators, c.maxLen), c.read) << c.sent;
        EXPECT_EQ(m_port.GetLastErrorNumber(), c.error) << c.sent;
    }
    // After the loop the last error is the timeout from the unterminated case.
    EXPECT_EQ(m_port.GetLastErrorText(), "(Serial IO read error): Connection timed out");
}

TEST_F(SerialPortTest, QueryWaitsWritesWithNewlineAndKeepsTerminator)
{
    OpenPort();
    m_pty.Send("0\n");
    std::string reply;
    // The reply is queued before the query, so the read finds it at once; Query returns the byte
    // count, 2 for "0\n", and keeps the newline.
    EXPECT_EQ(m_port.Query("*TST?", reply, 256), 2);
    EXPECT_EQ(reply, "0\n");
    EXPECT_EQ(m_pty.Received(), "*TST?\n");
    // The query's two 150 ms pauses go to the fake clock as recorded sleeps, so no real time
    // passes.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>{150, 150}));
}

TEST_F(SerialPortTest, MissingPortFailsWithSystemText)
{
    ::setenv("ACSRC_COM9", "/dev/acsrc-no-such-port", 1);
    CSerialPort port;
    port.Configure(9, 9600, 0, 100, 8);
    // Open reports failure as 1, and the error text carries the system's message for the missing
    // path.
    EXPECT_EQ(port.Open(), 1);
    EXPECT_EQ(port.GetLastErrorNumber(), IO_OPEN_FAILED);
    EXPECT_EQ(port.GetLastErrorText(), "(Serial IO open error): No such file or directory");
    ::unsetenv("ACSRC_COM9");
}

TEST_F(SerialPortTest, UnsupportedBaudRateFailsOpen)
{
    // The open refuses 12345 baud with the system's Invalid argument text, and the port stays
    // closed.
    m_port.Configure(kCom, 12345, 0, 100, 8);
    EXPECT_EQ(m_port.Open(), 1);
    EXPECT_EQ(m_port.GetLastErrorText(), "(Serial IO open error): Invalid argument");
    EXPECT_FALSE(m_port.IsOpen());
}

TEST_F(SerialPortTest, DeviceThatDisappearsEndsReadWithError)
{
    // The 5 s timeout means a return under one second can only come from the hang-up, never from
    // the timeout.
    OpenPort(5000);
    m_pty.HangUp();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadWith("\n", 256), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)); // not the 5 s timeout
    EXPECT_EQ(m_port.GetLastErrorNumber(), SERIAL_READ_FAILED);
    EXPECT_EQ(m_port.GetLastErrorText(), "(Serial IO read error): Input/output error");
}

TEST(DevicePath, EnvironmentProfileDefault)
{
    MemoryProfile profile;
    ScopedService<Profile> scope(profile);
    // With nothing configured, COM1 maps to /dev/ttyS0.
    EXPECT_EQ(CSerialPort::DevicePath(1), "/dev/ttyS0");
    profile.WriteString("SerialPorts", "COM3", "/dev/ttyUSB0");
    // A SerialPorts profile entry overrides the default, and the ACSRC_COM3 variable set next
    // overrides the profile in turn.
    EXPECT_EQ(CSerialPort::DevicePath(3), "/dev/ttyUSB0");
    ::setenv("ACSRC_COM3", "/dev/pts/9", 1);
    EXPECT_EQ(CSerialPort::DevicePath(3), "/dev/pts/9");
    ::unsetenv("ACSRC_COM3");
}

// Adds a CInstrumentIO session over the same pty; opening it must send SYST:REM before anything
// else.
class SerialSession : public SerialPortTest {
protected:
    void OpenSession()
    {
        m_io.OpenWithSettings(SerialPort, "zqib7", 5, 300, 0, 9600, 0, kCom);
        ASSERT_TRUE(m_io.IsOpen()) << m_io.GetLastErrorText();
        // Reading SYST:REM here means later Received calls see only what the test's own call sent.
        ASSERT_EQ(m_pty.Received(), "SYST:REM\n");
    }
    CInstrumentIO m_io;
};

TEST_F(SerialSession, OpenWritesRemoteAndTransfersKeepNewline)
{
    RecordingCommandLog log;
    OpenSession();
    EXPECT_EQ(m_io.Write("volt   120.000"), IO_OK);
    EXPECT_EQ(m_pty.Received(), "volt   120.000\n");
    m_pty.Send("120\n");
    std::string reply;
    EXPECT_EQ(m_io.Query("Volt?", reply, 256), IO_OK);
    EXPECT_EQ(reply, "120\n");
    // The log records writes without the newline the session appends, and the reply with its
    // newline as it was read.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"-> volt   120.000", "-> Volt?", "<- 120\n"}));
    EXPECT_NO_THROW(m_io.DeviceClear());
}

TEST_F(SerialSession, ChunkReadsAndSilentSource)
{
    OpenSession();
    m_pty.Send("1,2\n");
    uint8_t chunk[16];
    // Each chunk read stops at a terminator: "1," first, then "2\n", two bytes each.
    EXPECT_EQ(m_io.ReadSerialChunk(chunk, ",\n", 16), 2);
    EXPECT_EQ(m_io.ReadSerialChunk(chunk, ",\n", 16), 2);
    EXPECT_EQ(chunk[1], '\n');

    std::string reply;
    // Nothing is queued on the pty this time, so the query times out; Query returns IO_READ_FAILED
    // while the last error number keeps the serial layer's own code.
    EXPECT_EQ(m_io.Query("Volt?", reply, 256), IO_READ_FAILED);
    EXPECT_EQ(m_io.GetLastErrorNumber(), SERIAL_READ_FAILED);
    EXPECT_EQ(m_io.GetLastErrorText(), "(Serial IO read error): Connection timed out");
}

TEST_F(SerialSession, OpenFailureTexts)
{
    // COM12 resolves to no existing device here, so the open fails and the session puts its own
    // prefix before the port's message.
    m_io.OpenWithSettings(SerialPort, "zqib7", 5, 300, 0, 9600, 0, 12);
    EXPECT_FALSE(m_io.IsOpen());
    EXPECT_EQ(m_io.GetLastErrorNumber(), IO_OPEN_FAILED);
    EXPECT_EQ(m_io.GetLastErrorText(), "Failed to open serial port; (Serial IO open error): No such file or directory");
}

TEST_F(SerialSession, ReopenAfterDeviceComesBack)
{
    OpenSession();
    m_pty.HangUp();
    std::string reply;
    EXPECT_EQ(m_io.Query("Volt?", reply, 256), IO_READ_FAILED);
    // A new pty under the same COM number stands for the device coming back; Open without
    // arguments reuses the session's earlier settings and sends SYST:REM again.
    PtyPair again(kCom);
    ASSERT_EQ(m_io.Open(), IO_OK) << m_io.GetLastErrorText();
    EXPECT_EQ(again.Received(), "SYST:REM\n");
    again.Send("1\n");
    EXPECT_EQ(m_io.Query("*OPC?", reply, 256), IO_OK);
    EXPECT_EQ(reply, "1\n");
}

} // namespace
