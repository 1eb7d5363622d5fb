/*
 * Tests CInstrumentIO without hardware: its defaults, how the timeout and address setters treat
 * out-of-range values, and transfers before open. It also covers simulation mode's logging,
 * opening with a missing NI library or an unknown type, and the binary settings record. The record
 * is read and written back through ArchiveReader and ArchiveWriter.
 */
#include "io/InstrumentIO.h"
#include "io/AcSrcException.h"

#include <gtest/gtest.h>

#include "RecordingCommandLog.h"
#include "platform/Archive.h"

namespace {

TEST(InstrumentIO, NewSessionDefaults)
{
    CInstrumentIO io;
    EXPECT_EQ(io.GetIoType(), Simulation);
    EXPECT_EQ(io.GetAddress(), 5);
    EXPECT_EQ(io.GetTimeout(), 5000);
    EXPECT_EQ(io.GetInterfaceName(), "zqib7");
    EXPECT_EQ(io.GetBaudRate(), 9600);
    EXPECT_EQ(io.GetComPort(), 1);
    EXPECT_EQ(io.GetParity(), 0);
    EXPECT_FALSE(io.IsOpen());
}

// An out-of-range timeout is ignored but still returns IO_OK: 64001 and -1 leave the default 5000,
// while 0 and 64000 are stored. An out-of-range address returns IO_RANGE and keeps 5; 1 to 32 are
// stored.
TEST(InstrumentIO, TimeoutAndAddressBounds)
{
    struct Case {
        int timeout;
        int storedTimeout;
    };
    for (const Case& c : {Case{64001, 5000}, Case{-1, 5000}, Case{64000, 64000}, Case{0, 0}}) {
        CInstrumentIO io;
        EXPECT_EQ(io.SetTimeout(c.timeout), IO_OK);
        EXPECT_EQ(io.GetTimeout(), c.storedTimeout) << c.timeout;
    }
    struct AddressCase {
        int address;
        int status;
        int stored;
    };
    for (const AddressCase& c : {AddressCase{0, IO_RANGE, 5}, AddressCase{33, IO_RANGE, 5}, AddressCase{32, IO_OK, 32},
                                 AddressCase{1, IO_OK, 1}}) {
        CInstrumentIO io;
        EXPECT_EQ(io.SetAddress(c.address), c.status) << c.address;
        EXPECT_EQ(io.GetAddress(), c.stored) << c.address;
    }
}

// Before Open, Write and Query return IO_NOT_OPEN, and nothing reaches the command log.
TEST(InstrumentIO, TransfersBeforeOpenFailAndLogNothing)
{
    RecordingCommandLog log;
    CInstrumentIO io;
    std::string reply = "old";
    EXPECT_EQ(io.Write("*CLS"), IO_NOT_OPEN);
    EXPECT_EQ(io.Query("*IDN?", reply, 256), IO_NOT_OPEN);
    EXPECT_TRUE(log.Lines().empty());
}

// A new session opens in simulation mode. Each command is logged as "-> " plus its exact text,
// keeping spaces and case. A query logs only the command and sets reply to empty, replacing "old".
TEST(InstrumentIO, SimulationLogsCommandsAndAnswersEmpty)
{
    RecordingCommandLog log;
    CInstrumentIO io;
    ASSERT_EQ(io.Open(), IO_OK);
    EXPECT_TRUE(io.IsOpen());
    EXPECT_EQ(io.Write("volt   120.000"), IO_OK);
    std::string reply = "old";
    EXPECT_EQ(io.Query("Volt?", reply, 256), IO_OK);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"-> volt   120.000", "-> Volt?"}));
    EXPECT_NO_THROW(io.DeviceClear());
    EXPECT_EQ(io.Close(), IO_OK);
    EXPECT_FALSE(io.IsOpen());
}

// With the NI library path pointing nowhere, the NI type fails to open with the board message. An
// unknown type 7 returns IO_BAD_TYPE with empty error text. The session stays closed in both
// cases.
TEST(InstrumentIO, MissingNiDriverAndBadType)
{
    struct Case {
        int type;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {NiGpib, IO_OPEN_FAILED,
         "Error in OpenConnection/ibdev(): (GPIB)Board not installed/out of device descriptors."},
        {7, IO_BAD_TYPE, ""},
    };
    ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0", 1);
    for (const Case& c : cases) {
        CInstrumentIO io;
        io.SetInterface("gpib0", c.type);
        EXPECT_EQ(io.Open(), c.status) << c.type;
        EXPECT_EQ(io.GetLastErrorText(), c.text);
        EXPECT_FALSE(io.IsOpen());
    }
    ::unsetenv("ACSRC_NI488_LIBRARY");
}

// Unlike Write and Query, DeviceClear on a closed session throws, with IO_NOT_OPEN as its number.
TEST(InstrumentIO, DeviceClearWhenClosedThrows)
{
    CInstrumentIO io;
    try {
        io.DeviceClear();
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        EXPECT_EQ(e.GetNumber(), IO_NOT_OPEN);
        EXPECT_EQ(e.GetMessage(),
                  "Error: The connection to the AC Source has not been opened. Please check the IO settings.");
    }
}

// Returned fresh on each call, so a test can shorten one copy and still compare against an intact
// one.
std::vector<uint8_t> HandBuiltRecord()
{
    // address 12, baud 4800, data bits 7, board 2, "gpib2", type 1, parity 2,
    // COM3, stop bits 2, timeout 10000
    return {12, 0, 0, 0, 0xC0, 0x12, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 5, 'g', 'p', 'i', 'b', '2',
            1,  0, 0, 0, 2,    0,    0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x27, 0, 0};
}

// Reading the record must use up every byte, and writing it back must give the same bytes.
// Together they pin down the order and width of each field.
TEST(InstrumentIO, SettingsRecordMatchesHandBuiltBytes)
{
    CInstrumentIO io;
    const auto bytes = HandBuiltRecord();
    ArchiveReader reader(bytes);
    io.Deserialize(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(io.GetAddress(), 12);
    EXPECT_EQ(io.GetBaudRate(), 4800);
    EXPECT_EQ(io.GetDataBits(), 7);
    EXPECT_EQ(io.GetBoardIndex(), 2);
    EXPECT_EQ(io.GetInterfaceName(), "gpib2");
    EXPECT_EQ(io.GetIoType(), NiGpib);
    EXPECT_EQ(io.GetParity(), 2);
    EXPECT_EQ(io.GetComPort(), 3);
    EXPECT_EQ(io.GetStopBits(), 2);
    EXPECT_EQ(io.GetTimeout(), 10000);
    EXPECT_FALSE(io.IsOpen());

    ArchiveWriter writer;
    io.Serialize(writer);
    EXPECT_EQ(writer.Bytes(), HandBuiltRecord());
}

// Dropping the last byte makes Deserialize throw ArchiveError. The address, which comes first in
// the record, still reads as the default 5, so no field is applied unless the whole record is
// read.
TEST(InstrumentIO, TruncatedRecordChangesNothing)
{
    auto bytes = HandBuiltRecord();
    bytes.pop_back();
    CInstrumentIO io;
    ArchiveReader reader(bytes);
    EXPECT_THROW(io.Deserialize(reader), ArchiveError);
    EXPECT_EQ(io.GetAddress(), 5);
    EXPECT_EQ(io.GetInterfaceName(), "zqib7");
}

} // namespace
