// Re-opening a session on another transport closes the connection that was
// open, on the transport that carried it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include "EmuProcess.h"
#include "FakeVendorControl.h"
#include "ScopedWorkingDirectory.h"
#include "io/InstrumentIO.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

// How many descriptors of this process refer to path.
int OpenDescriptorsOf(const std::string& path)
{
    // Counts the entries in /proc/self/fd whose link target equals path; it returns -1 if the
    // directory cannot be opened and skips entries whose link cannot be read.
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (const dirent* entry = ::readdir(folder)) {
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminator, so length bounds the string that is compared.
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && path == std::string(target, static_cast<size_t>(length)))
            ++count;
    }
    ::closedir(folder);
    return count;
}

TEST(TransportSwitch, SerialPortIsReleasedWhenTheSessionGoesToGpib)
{
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    // The emulator writes a line that starts with its pty path, which the next lines check and
    // then trim.
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty"});
    std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    // Drops the last character of the line so that pty holds only the path, which the descriptor
    // count compares exactly.
    pty.pop_back();
    ScopedEnvironment com2("ACSRC_COM2", pty.c_str());
    FakeVendorControl vendor;

    CInstrumentIO io;
    ASSERT_EQ(io.OpenWithSettings(SerialPort, "", 5, 2000, 0, 9600, 0, 2), IO_OK) << io.GetLastErrorText();
    // Exactly one descriptor, so the serial session holds the port once.
    ASSERT_EQ(OpenDescriptorsOf(pty), 1);

    ASSERT_EQ(io.OpenGpib(VendorGpib, "zqib7", 5, 2000), IO_OK) << io.GetLastErrorText();
    // Switching the same session to vendor GPIB must close the serial descriptor, leaving none.
    EXPECT_EQ(OpenDescriptorsOf(pty), 0);
    EXPECT_EQ(io.Write("*CLS"), IO_OK);
    EXPECT_EQ(vendor.WrittenTexts().back(), "*CLS");

    // The port is free for the next user, who finds the source answering.
    CInstrumentIO next;
    // A second session on COM2 must open and get an identity reply from the emulator, which shows
    // that the first session gave the port back.
    ASSERT_EQ(next.OpenWithSettings(SerialPort, "", 5, 2000, 0, 9600, 0, 2), IO_OK) << next.GetLastErrorText();
    std::string reply;
    ASSERT_EQ(next.Query("*IDN?", reply, 256), IO_OK) << next.GetLastErrorText();
    EXPECT_EQ(reply.rfind("ORBECK-TELLIMAR,5203B,", 0), 0u) << reply;
}

TEST(TransportSwitch, VendorSessionIsClosedWhenTheSessionGoesElsewhere)
{
    struct Case {
        int nextType;
        int nextStatus;
    };
    // NI-488.2 without its library fails to open; simulated operation opens.
    for (const Case& c : {Case{NiGpib, IO_OPEN_FAILED}, Case{Simulation, IO_OK}}) {
        ScopedEnvironment ni("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0");
        FakeVendorControl vendor;
        CInstrumentIO io;
        ASSERT_EQ(io.OpenGpib(VendorGpib, "zqib7", 5, 2000), IO_OK);
        // The NI library path points at nothing, so the NiGpib case fails to open; in both cases
        // the vendor session must be closed by exactly one iclose, and IsOpen follows the new
        // status.
        EXPECT_EQ(io.OpenGpib(c.nextType, "gpib0", 5, 2000), c.nextStatus) << c.nextType;
        EXPECT_EQ(vendor.CallCount("iclose"), 1) << c.nextType;
        EXPECT_EQ(io.IsOpen(), c.nextStatus == IO_OK) << c.nextType;
    }
}

} // namespace
