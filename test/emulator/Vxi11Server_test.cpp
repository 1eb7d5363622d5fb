// acsrc-emu's VXI-11 host, met the way a VXI-11 client meets an instrument:
// the core channel found through the portmapper on 127.0.0.1 and called over
// ONC RPC with libtirpc. Runs under with-rpcbind.sh.

#include <gtest/gtest.h>

#include "EmuProcess.h"
#include "io/Vxi11Protocol.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <rpc/pmap_clnt.h>
#include <rpc/rpc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include "TestBuildPaths.h"

namespace {

using namespace vxi11;

// Time limit passed to every clnt_call made through Call: five seconds and zero microseconds. A
// call that gets no reply in that time returns an RPC timeout status instead of hanging the test.
constexpr timeval kCallTimeout{5, 0};

// Asks the portmapper on the loopback address which TCP port is registered for the core program
// and version. pmap_getport returns 0 when nothing is registered, and the last test relies on that
// after the emulator has stopped.
int RegisteredPort()
{
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return pmap_getport(&self, kCoreProgram, kCoreVersion, IPPROTO_TCP);
}

// Casts the typed XDR routines from Vxi11Protocol to the untyped xdrproc_t and char* that
// clnt_call takes, so each wrapper can pass its own argument and reply structs. The result is the
// RPC status, not the VXI-11 error inside the reply.
template <typename Args, typename Reply>
clnt_stat Call(CLIENT* client, u_int procedure, bool_t (*encode)(XDR*, Args*), Args& args,
               bool_t (*decode)(XDR*, Reply*), Reply& reply)
{
    return clnt_call(client, procedure, reinterpret_cast<xdrproc_t>(encode), reinterpret_cast<char*>(&args),
                     reinterpret_cast<xdrproc_t>(decode), reinterpret_cast<char*>(&reply), kCallTimeout);
}

// One RPC connection to the emulator, as a client opens it: through the portmapper.
class Connection {
public:
    // clnt_create looks up the port through the portmapper and connects over TCP. If it fails,
    // m_client is null, which Ok reports and the fixture's SetUp asserts on.
    Connection() : m_client(clnt_create("127.0.0.1", kCoreProgram, kCoreVersion, "tcp")) {}
    ~Connection()
    {
        // The null check lets a Connection that never connected, or that Drop has already
        // destroyed, go out of scope without a second clnt_destroy.
        if (m_client != nullptr)
            clnt_destroy(m_client);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool Ok() const { return m_client != nullptr; }
    // Drops the connection without destroy_link, like a client that crashed.
    void Drop()
    {
        clnt_destroy(m_client);
        // Clearing the pointer keeps the destructor from destroying the same client a second time.
        m_client = nullptr;
    }

    CreateLinkResp CreateLink(const std::string& device, bool lock = false)
    {
        CreateLinkParms args;
        // The name is copied into a local string because the XDR struct takes a mutable char*. The
        // copy must stay alive until the call returns. An RPC failure is recorded as a test
        // failure, but the reply is still returned.
        std::string name = device;
        args.device = name.data();
        args.lockDevice = lock;
        CreateLinkResp reply;
        EXPECT_EQ(Call(m_client, kCreateLink, XdrCreateLinkParms, args, XdrCreateLinkResp, reply), RPC_SUCCESS);
        return reply;
    }
    DeviceWriteResp Write(int lid, const std::string& text, bool end = true)
    {
        DeviceWriteParms args;
        std::string data = text;
        args.lid = lid;
        args.ioTimeout = 1000;
        // Without kFlagEnd the server treats the data as only part of a message and waits for
        // more. The piecewise write in the read test depends on this.
        args.flags = end ? kFlagEnd : 0;
        args.data = data.data();
        args.dataLength = static_cast<u_int>(data.size());
        DeviceWriteResp reply;
        EXPECT_EQ(Call(m_client, kDeviceWrite, XdrDeviceWriteParms, args, XdrDeviceWriteResp, reply), RPC_SUCCESS);
        return reply;
    }
    struct ReadResult {
        int error = 0;
        int reason = 0;
        std::string data;
    };
    // A negative termChar means no terminator is requested, so the read stops only on size, END or
    // timeout. ioTimeoutMs sets how long the server waits for data before reporting kIoTimeout.
    ReadResult Read(int lid, u_int requestSize = 65536, int termChar = -1, u_int ioTimeoutMs = 1000)
    {
        DeviceReadParms args;
        args.lid = lid;
        args.requestSize = requestSize;
        args.ioTimeout = ioTimeoutMs;
        if (termChar >= 0) {
            args.flags = kFlagTermCharSet;
            args.termChar = termChar;
        }
        DeviceReadResp reply;
        EXPECT_EQ(Call(m_client, kDeviceRead, XdrDeviceReadParms, args, XdrDeviceReadResp, reply), RPC_SUCCESS);
        // XDR decoding allocates the data buffer. It is copied with its explicit length, so zero
        // bytes inside a binary block survive, and only then released by xdr_free. A null buffer
        // becomes an empty string.
        ReadResult result{reply.error, reply.reason, std::string(reply.data != nullptr ? reply.data : "", reply.dataLength)};
        xdr_free(reinterpret_cast<xdrproc_t>(XdrDeviceReadResp), reinterpret_cast<char*>(&reply));
        return result;
    }
    // Writes a query and reads its whole reply.
    std::string Query(int lid, const std::string& text)
    {
        // Query expects the whole reply in one read: no error and reason END. A reply split across
        // reads fails here.
        EXPECT_EQ(Write(lid, text).error, kNoError);
        const ReadResult reply = Read(lid);
        EXPECT_EQ(reply.error, kNoError);
        EXPECT_EQ(reply.reason, kReasonEnd);
        return reply.data;
    }
    // Serves procedures whose argument is DeviceGenericParms holding only a link id, such as
    // device_clear, trigger, remote and local. It returns the VXI-11 error code.
    int Generic(u_int procedure, int lid)
    {
        DeviceGenericParms args;
        args.lid = lid;
        DeviceError reply;
        EXPECT_EQ(Call(m_client, procedure, XdrDeviceGenericParms, args, XdrDeviceError, reply), RPC_SUCCESS);
        return reply.error;
    }
    DeviceReadStbResp ReadStb(int lid)
    {
        DeviceGenericParms args;
        args.lid = lid;
        DeviceReadStbResp reply;
        EXPECT_EQ(Call(m_client, kDeviceReadStb, XdrDeviceGenericParms, args, XdrDeviceReadStbResp, reply), RPC_SUCCESS);
        return reply;
    }
    int Lock(int lid)
    {
        DeviceLockParms args;
        args.lid = lid;
        DeviceError reply;
        EXPECT_EQ(Call(m_client, kDeviceLock, XdrDeviceLockParms, args, XdrDeviceError, reply), RPC_SUCCESS);
        return reply.error;
    }
    // Serves procedures whose argument is the bare link id, encoded with XdrDeviceLink, such as
    // destroy_link and device_unlock.
    int WithLink(u_int procedure, int lid)
    {
        DeviceError reply;
        EXPECT_EQ(Call(m_client, procedure, XdrDeviceLink, lid, XdrDeviceError, reply), RPC_SUCCESS);
        return reply.error;
    }
    int Unlock(int lid) { return WithLink(kDeviceUnlock, lid); }
    int DestroyLink(int lid) { return WithLink(kDestroyLink, lid); }
    CLIENT* Client() { return m_client; }

private:
    // Null when clnt_create failed or after Drop.
    CLIENT* m_client;
};

// One emulator for the suite: the 5203B as inst0 and gpib0,5, a 5260 with
// options 20 behind the gateway at address 7.
class Vxi11Server : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The whole suite shares one emulator process, so settings and locks left by one test are
        // still there for the next. s_line holds the first line the emulator prints, which should
        // announce its address and port.
        s_emu = std::make_unique<EmuProcess>(ACSRC_EMU_PATH, std::vector<std::string>{"--vxi11", "--gpib", "5,7:5260/20"});
        s_line = s_emu->Line();
    }
    static void TearDownTestSuite()
    {
        // Stopping with SIGTERM lets the emulator shut down on its own terms. The separate last
        // test checks that this leaves the portmapper as it was.
        s_emu->Stop(SIGTERM);
        s_emu.reset();
    }
    void SetUp() override
    {
        // rfind starting at position 0 can only match at the very start, so this is a prefix test.
        // On failure the line and the emulator's stderr are printed.
        ASSERT_EQ(s_line.rfind("vxi11 127.0.0.1:", 0), 0u) << s_line << s_emu->Stderr();
        // clnt_spcreateerror gives the text of the failure from the last clnt_create.
        ASSERT_TRUE(m_connection.Ok()) << clnt_spcreateerror("clnt_create");
    }

    static std::unique_ptr<EmuProcess> s_emu;
    static std::string s_line;
    Connection m_connection;
};
std::unique_ptr<EmuProcess> Vxi11Server::s_emu;
std::string Vxi11Server::s_line;

TEST_F(Vxi11Server, RegistersItsPortWithThePortmapper)
{
    EXPECT_EQ(RegisteredPort(), std::atoi(s_line.c_str() + s_line.rfind(':') + 1));
}

TEST_F(Vxi11Server, EachDeviceNameLeadsToItsSource)
{
    struct Case {
        const char* device;
        int error;
        const char* identity;
    };
    // Device names match regardless of case. gpib0 followed by an address reaches the source at
    // that address behind the gateway. An unknown address, an unknown instrument or an empty name
    // is refused with device-not-accessible, and no link is made.
    const Case cases[] = {
        {"inst0", kNoError, "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04\n"},
        {"INST0", kNoError, "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04\n"},
        {"gpib0,5", kNoError, "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04\n"},
        {"gpib0,7", kNoError, "ORBECK-TELLIMAR,5260,EMGPIB07,E.01.04\n"},
        {"gpib0,9", kDeviceNotAccessible, ""},
        {"inst1", kDeviceNotAccessible, ""},
        {"", kDeviceNotAccessible, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const CreateLinkResp link = m_connection.CreateLink(c.device);
        ASSERT_EQ(link.error, c.error);
        if (c.error != kNoError)
            continue;
        // maxRecvSize tells the client the largest write the link accepts. Here it must equal
        // kMaxWriteBytes.
        EXPECT_EQ(link.maxRecvSize, kMaxWriteBytes);
        EXPECT_EQ(m_connection.Query(link.lid, "*IDN?"), c.identity);
        EXPECT_EQ(m_connection.DestroyLink(link.lid), kNoError);
    }
}

TEST_F(Vxi11Server, SourcesBehindTheGatewayKeepTheirOwnSettings)
{
    // Both links share this one connection. The chained "VOLT 77;*OPT?" leaves the option reply
    // waiting, so the plain Read on seven returns "20\n" before any VOLT? is asked.
    const int five = m_connection.CreateLink("gpib0,5").lid;
    const int seven = m_connection.CreateLink("gpib0,7").lid;
    m_connection.Write(five, "VOLT 101");
    m_connection.Write(seven, "VOLT 77;*OPT?");
    EXPECT_EQ(m_connection.Read(seven).data, "20\n");
    EXPECT_EQ(m_connection.Query(five, "VOLT?"), "101\n");
    EXPECT_EQ(m_connection.Query(seven, "VOLT?"), "77\n");
    const int inst = m_connection.CreateLink("inst0").lid;
    EXPECT_EQ(m_connection.Query(inst, "VOLT?"), "101\n") << "inst0 and gpib0,5 are one source";
}

TEST_F(Vxi11Server, ReadsStopAtTheRequestedSizeTheTerminatorOrTheEnd)
{
    const int lid = m_connection.CreateLink("inst0").lid;
    // The write reply's size counts the bytes accepted, and "*IDN?" is 5 bytes.
    ASSERT_EQ(m_connection.Write(lid, "*IDN?").size, 5u);
    // Each read continues the same reply. The first stops after 8 bytes on the request count. The
    // second stops just after the comma, its terminator. The third asks for 'Z', which never
    // appears, so it runs to the end of the message.
    auto part = m_connection.Read(lid, 8);
    EXPECT_EQ(part.data, "ORBECK-T");
    EXPECT_EQ(part.reason, kReasonRequestCount);
    part = m_connection.Read(lid, 65536, ',');
    EXPECT_EQ(part.data, "ELLIMAR,");
    EXPECT_EQ(part.reason, kReasonTermChar);
    part = m_connection.Read(lid, 65536, 'Z');
    EXPECT_EQ(part.data, "5203B,EMGPIB05,E.01.04\n");
    EXPECT_EQ(part.reason, kReasonEnd);

    // The last byte is both the terminator and the end.
    m_connection.Write(lid, "VOLT?");
    part = m_connection.Read(lid, 65536, '\n');
    EXPECT_EQ(part.reason, kReasonEnd | kReasonTermChar);

    // A message in pieces: only END ends it.
    m_connection.Write(lid, "FREQ 5", false);
    // The first write lacks END, so "FREQ 5" stays pending. This write completes it to "FREQ 55",
    // and then the query reads back 55.
    m_connection.Write(lid, "5;:FREQ?", true);
    EXPECT_EQ(m_connection.Read(lid).data, "55\n");
}

TEST_F(Vxi11Server, BinaryBlockComesWhole)
{
    const int lid = m_connection.CreateLink("inst0").lid;
    // Puts the source into binary real format with swapped byte order, so the array query below
    // answers with a definite-length block and not with text.
    m_connection.Write(lid, "*RST;:VOLT 0;:VOLT:OFFS -2;:OUTP ON;:FORM:DATA REAL;BORD SWAP");
    m_connection.Write(lid, "MEAS:ARR:VOLT?");
    const auto block = m_connection.Read(lid, 1 << 20);
    // The block is the 7-byte header "#516384", 4096 samples of 4 bytes, and a trailing newline: 7
    // + 16384 + 1 = 16392 bytes. A requestSize of 1 << 20 lets it all come in one read ending with
    // END.
    ASSERT_EQ(block.data.size(), 4 * 4096 + 8u);
    EXPECT_EQ(block.reason, kReasonEnd);
    EXPECT_EQ(block.data.substr(0, 7), "#516384");
    EXPECT_EQ(block.data.substr(7, 8), std::string("\x00\x00\x00\xC0\x00\x00\x00\xC0", 8));
    // *RST returns the shared emulator to its reset state, so the binary format does not reach
    // later tests in the suite.
    m_connection.Write(lid, "*RST");
}

TEST_F(Vxi11Server, ReadWithNothingToSayTimesOutAndQueuesMinus420)
{
    const int lid = m_connection.CreateLink("inst0").lid;
    m_connection.Write(lid, "*CLS");
    const auto start = std::chrono::steady_clock::now();
    // Asks for 100 bytes with no terminator and a 150 ms I/O timeout. With no query pending, the
    // read can only time out. The 140 ms bound below allows for clock slack.
    const auto reply = m_connection.Read(lid, 100, -1, 150);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.error, kIoTimeout);
    EXPECT_EQ(reply.data, "");
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    // The read with nothing to return leaves -420 in the error queue, and SYST:ERR? reports it.
    EXPECT_EQ(m_connection.Query(lid, "SYST:ERR?"), "-420,\"Query UNTERMINATED\"\n");
}

TEST_F(Vxi11Server, DeviceClearDiscardsTheReplyAndStatusByteTellsErrorsAndMessages)
{
    const int lid = m_connection.CreateLink("inst0").lid;
    m_connection.Write(lid, "*CLS;*IDN?");
    // "*CLS;*IDN?" leaves a reply pending, so the status byte shows a message available.
    EXPECT_EQ(m_connection.ReadStb(lid).stb & 0x10u, 0x10u) << "message available";
    EXPECT_EQ(m_connection.Generic(kDeviceClear, lid), kNoError);
    // After device_clear the status byte is 0 and the reply is gone. The 20 ms read that follows
    // can only time out.
    EXPECT_EQ(m_connection.ReadStb(lid).stb, 0u);
    EXPECT_EQ(m_connection.Read(lid, 100, -1, 20).error, kIoTimeout);
    m_connection.Write(lid, "*CLS;:VOLT 999");
    // "VOLT 999" is refused as out of range, which leaves one error queued and nothing else in the
    // status byte.
    EXPECT_EQ(m_connection.ReadStb(lid).stb, 0x04u) << "error queue not empty";
    EXPECT_EQ(m_connection.Query(lid, "SYST:ERR?"), "-222,\"Data out of range\"\n");
    for (u_int procedure : {kDeviceTrigger, kDeviceRemote, kDeviceLocal})
        EXPECT_EQ(m_connection.Generic(procedure, lid), kNoError) << procedure;
}

TEST_F(Vxi11Server, LocksBelongToOneLinkUntilReleasedOrItsConnectionCloses)
{
    const int mine = m_connection.CreateLink("inst0").lid;
    // A second connection, so the link it creates belongs to another client than m_connection's.
    Connection other;
    const int theirs = other.CreateLink("inst0").lid;
    EXPECT_EQ(m_connection.Lock(mine), kNoError);
    EXPECT_EQ(other.Write(theirs, "VOLT 10").error, kDeviceLockedByAnotherLink);
    EXPECT_EQ(other.Lock(theirs), kDeviceLockedByAnotherLink);
    // A link that asks for the lock when it is created is refused the same way while another link
    // holds it.
    EXPECT_EQ(other.CreateLink("inst0", true).error, kDeviceLockedByAnotherLink);
    EXPECT_EQ(other.Unlock(theirs), kNoLockHeldByThisLink);
    EXPECT_EQ(m_connection.Unlock(mine), kNoError);
    EXPECT_EQ(other.Write(theirs, "VOLT 10").error, kNoError);

    // A link created with the lock holds it; its connection dropping frees it.
    Connection crashing;
    EXPECT_EQ(crashing.CreateLink("inst0", true).error, kNoError);
    EXPECT_EQ(m_connection.Write(mine, "VOLT 20").error, kDeviceLockedByAnotherLink);
    crashing.Drop();
    ::usleep(50000); // the emulator notices the closed connection on its own
    // The write refused above left the voltage at 10, set earlier through the other connection's
    // link. This query succeeding shows the dropped connection's lock was released.
    EXPECT_EQ(m_connection.Query(mine, "VOLT?"), "10\n");
}

TEST_F(Vxi11Server, UnknownLinksAndProceduresAreRefused)
{
    // 987654 is a link id the server never issued, so each kind of call reports an invalid link.
    EXPECT_EQ(m_connection.Write(987654, "VOLT 1").error, kInvalidLinkIdentifier);
    EXPECT_EQ(m_connection.Read(987654).error, kInvalidLinkIdentifier);
    EXPECT_EQ(m_connection.Generic(kDeviceClear, 987654), kInvalidLinkIdentifier);
    const int lid = m_connection.CreateLink("inst0").lid;
    EXPECT_EQ(m_connection.DestroyLink(lid), kNoError);
    EXPECT_EQ(m_connection.DestroyLink(lid), kInvalidLinkIdentifier);
    EXPECT_EQ(m_connection.Write(lid, "VOLT 1").error, kInvalidLinkIdentifier);

    DeviceError reply;
    int lidArg = lid;
    // Procedure 99 does not exist in the core program, so the RPC layer itself answers
    // PROCUNAVAIL. create_intr_chan is served, but it answers with operation-not-supported.
    EXPECT_EQ(Call(m_connection.Client(), 99, XdrDeviceLink, lidArg, XdrDeviceError, reply), RPC_PROCUNAVAIL);
    EXPECT_EQ(Call(m_connection.Client(), kCreateIntrChan, XdrDeviceLink, lidArg, XdrDeviceError, reply), RPC_SUCCESS);
    EXPECT_EQ(reply.error, kOperationNotSupported);
}

// Bytes that are no ONC RPC call, a record cut short, one longer than
// allowed, another protocol: the emulator drops them and goes on serving.
TEST_F(Vxi11Server, GarbageOnTheRpcPortLeavesTheServerServing)
{
    // The port is parsed from the announced line in the same way as in the registration test.
    const int port = std::atoi(s_line.c_str() + s_line.rfind(':') + 1);
    const std::string garbage[] = {
        std::string("\x80\x00\x00\x08garbage!", 12),                     // a record that is no call
        std::string("\x80\x00\x00\x40short", 9),                         // a record cut short
        std::string("\xff\xff\xff\xff", 4) + std::string(64, '\xff'),  // a record longer than allowed
        "GET / HTTP/1.0\r\n\r\n",
    };
    // Each piece of garbage goes over its own fresh TCP connection, which is closed right after
    // writing. The query after the loop shows the server still answers on a new link.
    for (const std::string& bytes : garbage) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_TRUE(WriteAll(fd, bytes));
        ::close(fd);
    }
    const int lid = m_connection.CreateLink("inst0").lid;
    EXPECT_EQ(m_connection.Query(lid, "*IDN?"), "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04\n");
}

TEST(Vxi11ServerProgram, LeavesThePortmapperAsItFoundItWhenStopped)
{
    // A separate emulator without the gateway, so stopping it leaves the suite's shared process
    // alone.
    EmuProcess emu(ACSRC_EMU_PATH, {"--vxi11"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("vxi11 127.0.0.1:", 0), 0u) << line << emu.Stderr();
    EXPECT_EQ(RegisteredPort(), std::atoi(line.c_str() + line.rfind(':') + 1));
    // A clean exit status after SIGTERM, and afterward pmap_getport finds no port for the program,
    // so it returns 0.
    EXPECT_EQ(emu.Stop(SIGTERM), 0);
    EXPECT_EQ(RegisteredPort(), 0);
}

} // namespace
