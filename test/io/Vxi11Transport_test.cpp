// The VXI-11 transport against acsrc-emu's VXI-11 host on 127.0.0.1, found
// through the portmapper as on a real network. Runs under with-rpcbind.sh.

#include <gtest/gtest.h>

#include "EmuProcess.h"
#include "io/IoStatus.h"
#include "io/Vxi11Protocol.h"
#include "io/Vxi11Transport.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <rpc/pmap_clnt.h>
#include <string>
#include <vector>
#include "TestBuildPaths.h"

namespace {

// Identity the emulator reports at inst0 and gpib0,5; several tests and the discovery check
// compare against it.
constexpr const char* kIdentity = "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04";

// One emulator for the suite: the 5203B as inst0 and gpib0,5, a 5260 with
// options 20 at gpib0,7 behind the same gateway.
class Vxi11Transport : public testing::Test {
protected:
    // Starts one emulator for every test of the fixture and keeps its first output line, which
    // names the address it serves.
    static void SetUpTestSuite()
    {
        s_emu = std::make_unique<EmuProcess>(ACSRC_EMU_PATH, std::vector<std::string>{"--vxi11", "--gpib", "5,7:5260/20"});
        s_line = s_emu->Line();
    }
    static void TearDownTestSuite()
    {
        s_emu->Stop(SIGTERM); // takes its entry out of the portmapper
        s_emu.reset();
    }
    void SetUp() override { ASSERT_EQ(s_line.rfind("vxi11 127.0.0.1:", 0), 0u) << s_line << s_emu->Stderr(); }

    // An open transport to the device; fails the test when it does not open.
    std::unique_ptr<CVxi11Transport> Opened(const std::string& device, int timeoutMs = 2000)
    {
        auto transport = std::make_unique<CVxi11Transport>(m_error, "127.0.0.1", device);
        // EXPECT rather than ASSERT, so a transport that failed to open is still returned and the
        // calls that follow fail on their own.
        EXPECT_EQ(Open(*transport, timeoutMs), IO_OK) << transport->LastErrorText();
        return transport;
    }
    static int Open(CVxi11Transport& transport, int timeoutMs)
    {
        TransportSettings settings;
        settings.timeoutMs = timeoutMs;
        return transport.Open(settings);
    }
    static std::string Ask(CVxi11Transport& transport, const std::string& query)
    {
        std::string reply;
        // Replies are limited to 4096 bytes; a failed query adds the query and the transport's
        // error text to the failure and returns whatever reply holds.
        EXPECT_EQ(transport.Query(query, reply, 4096), IO_OK) << query << ": " << transport.LastErrorText();
        return reply;
    }

    // Static, so the emulator and its line outlive each test and span the suite; both are defined
    // at namespace scope below.
    static std::unique_ptr<EmuProcess> s_emu;
    static std::string s_line;
    IoLastError m_error;
};
std::unique_ptr<EmuProcess> Vxi11Transport::s_emu;
std::string Vxi11Transport::s_line;

TEST_F(Vxi11Transport, IdentifiesEachDeviceBehindTheGateway)
{
    struct Case {
        const char* device;
        const char* identity;
        const char* options;
    };
    const Case cases[] = {
        {"inst0", kIdentity, "0"},
        {"gpib0,5", kIdentity, "0"},
        {"gpib0,7", "ORBECK-TELLIMAR,5260,EMGPIB07,E.01.04", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        auto transport = Opened(c.device);
        EXPECT_EQ(Ask(*transport, "*IDN?"), c.identity);
        // The second device at gpib0,7 reports the options given after the slash on the emulator's
        // command line.
        EXPECT_EQ(Ask(*transport, "*OPT?"), c.options);
    }
}

TEST_F(Vxi11Transport, ASettingIsReadBackAndErrorsComeFromTheQueue)
{
    auto transport = Opened("inst0");
    ASSERT_EQ(transport->Write("*CLS;:VOLT 123.5;:FREQ 400"), IO_OK);
    EXPECT_EQ(Ask(*transport, "VOLT?;:FREQ?"), "123.5;400");
    // VOLT 999 is refused as out of range (-222) and VOLT:BOGUS as an unknown header (-113); the
    // error queue returns them oldest first and then 0.
    ASSERT_EQ(transport->Write("VOLT 999"), IO_OK);
    ASSERT_EQ(transport->Write("VOLT:BOGUS 1"), IO_OK);
    EXPECT_EQ(Ask(*transport, "SYST:ERR?"), "-222,\"Data out of range\"");
    EXPECT_EQ(Ask(*transport, "SYST:ERR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(Ask(*transport, "SYST:ERR?"), "0,\"No error\"");
    EXPECT_EQ(Ask(*transport, "VOLT?"), "123.5") << "the refused value left the setting alone";
}

// Parses a "#516384"-style block of little-endian 32-bit floats.
std::vector<float> BlockValues(const uint8_t* data, int count)
{
    std::vector<float> values;
    if (count < 2 || data[0] != '#')
        return values;
    // For "#516384": digits is 5, length 16384, start 7, giving 4096 floats; the bytes are copied
    // as they are into host floats.
    const int digits = data[1] - '0';
    const int length = std::atoi(std::string(reinterpret_cast<const char*>(data) + 2, static_cast<size_t>(digits)).c_str());
    const int start = 2 + digits;
    // A missing '#' or a block running past count gives an empty vector, which fails the size
    // check in the caller.
    if (start + length > count)
        return values;
    values.resize(static_cast<size_t>(length) / 4);
    std::memcpy(values.data(), data + start, values.size() * 4);
    return values;
}

TEST_F(Vxi11Transport, BinaryWaveformEqualsTheRecordAsText)
{
    auto transport = Opened("inst0");
    // Resets, sets 120 V at 50 Hz, turns the output on and triggers a capture, so there is a
    // record to fetch.
    ASSERT_EQ(transport->Write("*RST;:VOLT 120;:FREQ 50;:OUTP ON;:INIT:SEQ3;:TRIG:SEQ3"), IO_OK);
    // Only written here; the block is then read with ReadRaw so that its binary bytes pass through
    // untouched.
    ASSERT_EQ(transport->Write("FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?"), IO_OK);
    std::vector<uint8_t> block(40000);
    int count = 0;
    ASSERT_EQ(transport->ReadRaw(block.data(), static_cast<int>(block.size()), count), IO_OK) << transport->LastErrorText();
    // 7 header bytes, 4096 samples of 4 bytes and one trailing newline: 16392 bytes.
    ASSERT_EQ(count, 7 + 4 * 4096 + 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 7), "#516384");
    EXPECT_EQ(block[static_cast<size_t>(count) - 1], '\n');
    const std::vector<float> binary = BlockValues(block.data(), count);
    ASSERT_EQ(binary.size(), 4096u);

    std::string text;
    ASSERT_EQ(transport->Query("FORM:DATA ASC;:FETC:ARR:VOLT?", text, 200000), IO_OK);
    std::vector<double> ascii;
    // strtod stops at each comma and p steps past it; once strtod consumes nothing before a
    // non-terminating character, p equals end and the loop stops instead of spinning.
    for (const char* p = text.c_str(); *p != '\0';) {
        char* end = nullptr;
        ascii.push_back(std::strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0')
            break;
    }
    ASSERT_EQ(ascii.size(), 4096u);
    double peak = 0;
    for (size_t i = 0; i < binary.size(); ++i) {
        // The tolerance is 1e-5 relative to the sample's size, with a floor of 1e-5 near zero,
        // which covers rounding to float.
        EXPECT_NEAR(binary[i], ascii[i], 1e-5 * std::max(1.0, std::fabs(ascii[i]))) << "sample " << i;
        peak = std::max(peak, std::fabs(ascii[i]));
    }
    // A 120 V RMS sine peaks at 120 times the square root of 2, about 169.7 V, allowed within 2 V.
    EXPECT_NEAR(peak, 120 * std::sqrt(2.0), 2.0) << "a 120 V sine";
    // Reset so that later tests start from the default state.
    ASSERT_EQ(transport->Write("*RST"), IO_OK);
}

TEST_F(Vxi11Transport, DeviceClearDropsAnUnreadReply)
{
    // Without the clear the next message interrupts the unread reply (-410).
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "with device clear" : "without");
        auto transport = Opened("gpib0,5");
        // The *IDN? reply is left unread in the device.
        ASSERT_EQ(transport->Write("*CLS;*IDN?"), IO_OK);
        if (clear) {
            ASSERT_EQ(transport->Clear(), IO_OK) << transport->LastErrorText();
        }
        // With the clear, the pending reply is gone and the queue is empty; without it, the next
        // query's write interrupts that reply and the device queues -410.
        EXPECT_EQ(Ask(*transport, "SYST:ERR?"), clear ? "0,\"No error\"" : "-410,\"Query INTERRUPTED\"");
    }
}

TEST_F(Vxi11Transport, AQueryWithoutReplyFailsWithinTheTimeoutAndTheLinkCarriesOn)
{
    // *CLS produces no reply, so on this 300 ms link the read must time out.
    auto transport = Opened("inst0", 300);
    std::string reply = "old";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transport->Query("*CLS", reply, 100), IO_READ_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply, "");
    EXPECT_EQ(transport->LastErrorNumber(), IO_READ_FAILED);
    EXPECT_EQ(transport->LastErrorText(), "(VXI-11 read error): no reply from the device inst0 at 127.0.0.1 within 300 ms.");
    // 290 rather than 300 leaves slack for clock granularity; the upper bound shows the wait stops
    // far short of any longer library timeout.
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    transport->SetTimeout(2000);
    // The device recorded the read that found nothing to answer as -420, and the link still
    // carries the next query.
    EXPECT_EQ(Ask(*transport, "SYST:ERR?"), "-420,\"Query UNTERMINATED\"");
    EXPECT_EQ(transport->Close(), IO_OK);
    // After Close, the same object opens again and answers normally.
    EXPECT_EQ(Open(*transport, 2000), IO_OK) << "reusable after a re-open";
    EXPECT_EQ(Ask(*transport, "*IDN?"), kIdentity);
}

TEST_F(Vxi11Transport, AnUnknownDeviceNameOpensNothing)
{
    CVxi11Transport transport(m_error, "127.0.0.1", "gpib0,9");
    EXPECT_EQ(Open(transport, 2000), IO_OPEN_FAILED);
    EXPECT_FALSE(transport.IsOpen());
    // The error number here is the VXI-11 code 3 from the server rather than an IO status, and the
    // text names it.
    EXPECT_EQ(transport.LastErrorNumber(), 3);
    EXPECT_EQ(transport.LastErrorText(),
              "(VXI-11 open error): 127.0.0.1 refused the device gpib0,9: error 3, device not accessible.");
    std::string reply;
    // Every transfer on a transport that never opened returns IO_NOT_OPEN.
    EXPECT_EQ(transport.Write("*IDN?"), IO_NOT_OPEN);
    EXPECT_EQ(transport.Query("*IDN?", reply, 100), IO_NOT_OPEN);
    EXPECT_EQ(transport.Clear(), IO_NOT_OPEN);
}

TEST_F(Vxi11Transport, SearchOnTheLoopbackInterfaceFindsTheEmulator)
{
    // "lo" only: the search never leaves this machine.
    const auto found = CVxi11Transport::Discover(1000, "lo");
    // Exactly one instrument answers on the loopback interface: the suite's emulator at 127.0.0.1.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].identity, kIdentity);
}

// Runs after the emulator above has stopped and left the portmapper.
TEST(Vxi11TransportWithoutInstrument, OpenFailsWithTheReason)
{
    IoLastError error;
    CVxi11Transport transport(error, "127.0.0.1", "inst0");
    TransportSettings settings;
    settings.timeoutMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transport.Open(settings), IO_OPEN_FAILED);
    // With no program registered, the open fails in under 2 s instead of waiting on a server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(transport.LastErrorNumber(), IO_OPEN_FAILED);
    EXPECT_EQ(transport.LastErrorText(),
              "(VXI-11 open error): no VXI-11 instrument answers at 127.0.0.1 (RPC: Program not registered).");
    // The search on lo now finds nothing.
    EXPECT_TRUE(CVxi11Transport::Discover(1000, "lo").empty());
}

// An instrument that goes away under an open link (its process killed, so
// its portmapper entry stays behind until the test takes it out): every
// transfer fails at once with a text, and nothing hangs.
TEST(Vxi11TransportWithoutInstrument, AnInstrumentThatGoesAwayFailsEachTransfer)
{
    IoLastError error;
    CVxi11Transport transport(error, "127.0.0.1", "inst0");
    {
        // The emulator lives only inside this block; the transport opened within it stays open
        // after the process is gone.
        EmuProcess emu(ACSRC_EMU_PATH, {"--vxi11"});
        ASSERT_EQ(emu.Line().rfind("vxi11 127.0.0.1:", 0), 0u);
        TransportSettings settings;
        settings.timeoutMs = 1000;
        ASSERT_EQ(transport.Open(settings), IO_OK) << transport.LastErrorText();
    } // SIGKILL
    const auto start = std::chrono::steady_clock::now();
    // Each transfer fails at once; Query fails at its write step, so it also reports
    // IO_WRITE_FAILED.
    EXPECT_EQ(transport.Write("VOLT 1"), IO_WRITE_FAILED);
    EXPECT_EQ(transport.LastErrorText(), "(VXI-11 write error): the device inst0 at 127.0.0.1 did not answer.");
    std::string reply;
    EXPECT_EQ(transport.Query("*IDN?", reply, 100), IO_WRITE_FAILED);
    EXPECT_EQ(transport.Clear(), IO_WRITE_FAILED);
    EXPECT_EQ(transport.LastErrorText().rfind("(VXI-11 clear error): ", 0), 0u) << transport.LastErrorText();
    // All four failed calls together take under 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(transport.Close(), IO_OK);
    pmap_unset(0x0607AF, 1);
}

// An instrument that stops answering (its process stopped) holds a transfer
// for the session's timeout and a margin, not for libtirpc's 25 s.
TEST(Vxi11TransportWithoutInstrument, AnInstrumentThatStopsAnsweringFailsWithinTheTimeout)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--vxi11"});
    ASSERT_EQ(emu.Line().rfind("vxi11 127.0.0.1:", 0), 0u);
    IoLastError error;
    CVxi11Transport transport(error, "127.0.0.1", "inst0");
    TransportSettings settings;
    settings.timeoutMs = 200;
    ASSERT_EQ(transport.Open(settings), IO_OK) << transport.LastErrorText();
    ::kill(emu.Pid(), SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    // The stopped process takes no requests, so the query fails at its write and reports
    // IO_WRITE_FAILED.
    EXPECT_EQ(transport.Query("*IDN?", reply, 100), IO_WRITE_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(transport.LastErrorText(), "(VXI-11 write error): the device inst0 at 127.0.0.1 did not answer.");
    // With a 200 ms session timeout the failure comes between 2 s and 4 s, far below the library's
    // 25 s.
    EXPECT_GE(waited, std::chrono::milliseconds(2000));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    ::kill(emu.Pid(), SIGCONT);
    // Resumed first so that the emulator can act on SIGTERM and exit with status 0.
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
}

// A VXI-11 server that answers every read with more bytes than were asked
// for, as a faulty or hostile instrument might.
void OverlongDispatch(svc_req* request, SVCXPRT* transport)
{
    using namespace vxi11;
    // Sends value encoded by the given XDR routine; the casts match the C RPC interface, which
    // takes xdrproc_t and char*.
    auto reply = [&](auto encode, auto& value) {
        svc_sendreply(transport, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&value));
    };
    switch (request->rq_proc) {
    // Any link request is accepted and given link id 1; its arguments are decoded and freed only
    // to consume the request.
    case kCreateLink: {
        CreateLinkParms args;
        svc_getargs(transport, reinterpret_cast<xdrproc_t>(XdrCreateLinkParms), reinterpret_cast<char*>(&args));
        svc_freeargs(transport, reinterpret_cast<xdrproc_t>(XdrCreateLinkParms), reinterpret_cast<char*>(&args));
        CreateLinkResp link;
        link.lid = 1;
        reply(XdrCreateLinkResp, link);
        return;
    }
    case kDeviceWrite: {
        DeviceWriteParms args;
        svc_getargs(transport, reinterpret_cast<xdrproc_t>(XdrDeviceWriteParms), reinterpret_cast<char*>(&args));
        DeviceWriteResp written;
        // Every byte is reported as written, and the size is taken before svc_freeargs releases
        // the arguments that hold it.
        written.size = args.dataLength;
        svc_freeargs(transport, reinterpret_cast<xdrproc_t>(XdrDeviceWriteParms), reinterpret_cast<char*>(&args));
        reply(XdrDeviceWriteResp, written);
        return;
    }
    case kDeviceRead: {
        DeviceReadParms args;
        svc_getargs(transport, reinterpret_cast<xdrproc_t>(XdrDeviceReadParms), reinterpret_cast<char*>(&args));
        // The reply is 4096 bytes longer than requestSize and marked with the end reason, so the
        // client sees it as a complete reply.
        std::string flood(args.requestSize + 4096, 'X');
        DeviceReadResp read;
        read.reason = kReasonEnd;
        // flood lives until the reply has been sent, so this pointer stays valid while
        // svc_sendreply encodes it.
        read.data = flood.data();
        read.dataLength = static_cast<u_int>(flood.size());
        reply(XdrDeviceReadResp, read);
        return;
    }
    // Every other procedure gets a default DeviceError reply.
    default: {
        DeviceError none;
        reply(XdrDeviceError, none);
        return;
    }
    }
}

TEST(Vxi11TransportWithoutInstrument, AReplyLongerThanAskedForIsRefused)
{
    // The pipe lets the parent wait until the child's server is registered before dialling it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        // On the loopback interface only.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        SVCXPRT* transport = svctcp_create(fd, 0, 0);
        // Clears any registration of the core program left from earlier before registering this
        // server.
        pmap_unset(vxi11::kCoreProgram, vxi11::kCoreVersion);
        if (transport == nullptr ||
            !svc_register(transport, vxi11::kCoreProgram, vxi11::kCoreVersion, OverlongDispatch, IPPROTO_TCP))
            ::_exit(1);
        // One byte tells the parent the server is registered; svc_run then serves requests until
        // the child is killed.
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "1", 1);
        svc_run();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    IoLastError error;
    CVxi11Transport transport(error, "127.0.0.1", "inst0");
    TransportSettings settings;
    settings.timeoutMs = 1000;
    EXPECT_EQ(transport.Open(settings), IO_OK) << transport.LastErrorText();
    std::string reply;
    // The server sends 64 + 4096 bytes for a 64-byte request; the transport refuses them and
    // leaves the reply empty.
    EXPECT_EQ(transport.Query("*IDN?", reply, 64), IO_READ_FAILED);
    EXPECT_EQ(transport.LastErrorText(), "(VXI-11 read error): the device inst0 at 127.0.0.1 sent more than was asked for.");
    EXPECT_EQ(reply, "");
    std::vector<uint8_t> block(100);
    int count = 0;
    // ReadRaw asks for 100 bytes, receives 4196 and fails in the same way, reporting a count of 0.
    EXPECT_EQ(transport.ReadRaw(block.data(), static_cast<int>(block.size()), count), IO_READ_FAILED);
    EXPECT_EQ(count, 0);
    transport.Close();
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    // Removes the fake server's registration so that later tests find no entry for a dead port.
    pmap_unset(vxi11::kCoreProgram, vxi11::kCoreVersion);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(Vxi11TransportText, ErrorCodesHaveTheirNames)
{
    struct Case {
        int code;
        const char* text;
    };
    // A code without a name falls back to "error N", as 99 shows.
    for (const Case& c : {Case{3, "device not accessible"}, Case{4, "invalid link identifier"}, Case{11, "device locked by another link"},
                          Case{15, "I/O timeout"}, Case{17, "I/O error"}, Case{99, "error 99"}})
        EXPECT_EQ(CVxi11Transport::ErrorCodeText(c.code), c.text);
}

} // namespace
