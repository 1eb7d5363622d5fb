// The auto-detection scan over the maker's library and the serial ports.
#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "PtyPair.h"
#include "ScriptedPrompt.h"
#include "io/InstrumentIO.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

// The fake library has listeners at zqib7,3 and zqib8,12. A scan started with true begins at zqib7
// address 0 and returns 0 at each listener, leaving it open with the given timeout; later calls go
// on from there, and the scan returns -1 after the last address of the last unit.
TEST(VendorScan, VisitsUnitsAndAddressesInOrder)
{
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake;
    fake.AddListener("zqib7,3");
    fake.AddListener("zqib8,12");
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    std::string name;
    int address = -1;

    ASSERT_EQ(io.ScanNext(name, address, true, 2000), 0);
    EXPECT_EQ(name, "zqib7");
    EXPECT_EQ(address, 3);
    EXPECT_TRUE(io.IsOpen());
    EXPECT_EQ(io.GetTimeout(), 2000);
    EXPECT_EQ(fake.LastTimeout(), 2000);
    io.Close();

    ASSERT_EQ(io.ScanNext(name, address, false, 2000), 0);
    EXPECT_EQ(name, "zqib8");
    EXPECT_EQ(address, 12);
    io.Close();

    EXPECT_EQ(io.ScanNext(name, address, false, 2000), -1);
    const auto opened = fake.Opened();
    ASSERT_EQ(opened.size(), 62u); // 31 addresses on each of two interfaces
    EXPECT_EQ(opened.front(), "zqib7,0");
    // Index 31 is the first address of the second unit because zqib7 took indexes 0 to 30; every
    // address is opened in turn, including the ones after a listener is found.
    EXPECT_EQ(opened[31], "zqib8,0");
    EXPECT_EQ(opened.back(), "zqib8,30");
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(VendorScan, FailingInterfaceInformationStopsWithLibraryError)
{
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake;
    fake.FailNext("igetluinfo", 17, "Bad unit");
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    std::string name;
    int address = -1;
    // A failure in the unit-information call ends the scan with the library's status 17 instead of
    // -1.
    EXPECT_EQ(io.ScanNext(name, address, true, 2000), 17);
}

TEST(VendorScan, WithoutUnitListEntriesFindsNothing)
{
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake(ACSRC_FAKE_VENDOR_MINIMAL_LIBRARY);
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    std::string name;
    int address = -1;
    // The minimal library has no entries for listing units, so the scan finds no interface and
    // returns -1, not an error.
    EXPECT_EQ(io.ScanNext(name, address, true, 2000), -1);
}

// COM1 is a pty that answers nothing and COM2 points at a path that does not exist; the scan opens
// COM1 and sends SYST:REM, and the next step, unable to open COM2, returns -1 and leaves nothing
// open.
TEST(SerialScan, StopsAtFirstPortThatCannotOpen)
{
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    PtyPair com1(1);
    ::setenv("ACSRC_COM2", "/dev/acsrc-no-such-port", 1);
    CInstrumentIO io;
    io.SetInterface("", SerialPort);
    std::string name;
    int address = -1;
    ASSERT_EQ(io.ScanNext(name, address, true, 2000), 0);
    EXPECT_EQ(io.GetComPort(), 1);
    EXPECT_TRUE(io.IsOpen());
    EXPECT_EQ(com1.Received(), "SYST:REM\n");
    EXPECT_EQ(io.ScanNext(name, address, false, 2000), -1);
    EXPECT_FALSE(io.IsOpen());
    ::unsetenv("ACSRC_COM2");
}

// With four ptys present, the scan walks COM1 to COM4 in turn; the step after COM4 returns -1 and
// resets the COM port to -1.
TEST(SerialScan, AfterCom4TheComPortBecomesMinusOne)
{
    PtyPair com1(1), com2(2), com3(3), com4(4);
    CInstrumentIO io;
    io.SetInterface("", SerialPort);
    std::string name;
    int address = -1;
    for (int port = 1; port <= 4; ++port) {
        ASSERT_EQ(io.ScanNext(name, address, port == 1, 2000), 0);
        EXPECT_EQ(io.GetComPort(), port);
    }
    EXPECT_EQ(io.ScanNext(name, address, false, 2000), -1);
    EXPECT_EQ(io.GetComPort(), -1);
}

// A fresh CInstrumentIO with no SetInterface call has nothing to scan, so the very first step
// returns -1.
TEST(Scan, SimulationHasNoCandidates)
{
    CInstrumentIO io;
    std::string name;
    int address = -1;
    EXPECT_EQ(io.ScanNext(name, address, true, 2000), -1);
}

} // namespace
