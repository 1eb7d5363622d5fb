// The driver end to end over VXI-11: the session's LAN IO type with a VXI-11
// address, against acsrc-emu's VXI-11 host on 127.0.0.1 (a 5203B as inst0
// and gpib0,5, a 5260 with options 20 at gpib0,7 behind the same gateway),
// and Auto-Detect's search of the network, kept to the loopback interface.
// Runs under with-rpcbind.sh.

#include <gtest/gtest.h>

#include "CliRun.h"
#include "EmuProcess.h"
#include "ScriptedPrompt.h"
#include "app/IoConfigCheck.h"
#include "app/NetworkSearch.h"
#include "instrument/AcPowerSource.h"
#include "io/IoStatus.h"
#include "io/ResourceString.h"
#include "io/Vxi11Transport.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "TestBuildPaths.h"

namespace {

// The number of samples both fetches must return; RecordedVoltage stops at this count even when
// the received block holds more bytes.
constexpr int kSamples = 4096;

// One emulator process serves every test in the suite through the static members, while each test
// gets its own source and its own prompt capture.
class Vxi11Live : public testing::Test {
protected:
    // The emulator starts once for the whole suite with VXI-11 on and a second source at GPIB
    // address 7. Its first output line is kept so that each test can check that the VXI-11 host
    // came up before it talks to it.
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
    // rfind with position 0 is a starts-with test. Every test stops here, showing the emulator's
    // line and its error output, unless the line begins with the emulator's VXI-11 host report.
    void SetUp() override { ASSERT_EQ(s_line.rfind("vxi11 127.0.0.1:", 0), 0u) << s_line << s_emu->Stderr(); }
    // Closing after each test lets the next test's open start from a closed session.
    void TearDown() override { m_source.Close(); }

    // The emulator's current voltage record, fetched past the program.
    static std::vector<double> RecordedVoltage(const std::string& device)
    {
        // Opens a separate VXI-11 link straight to the named device, so the recorded samples do
        // not depend on the driver code being tested. Statuses from the transport are not checked
        // here; a short read shows up as too few samples.
        IoLastError error;
        CVxi11Transport transport(error, "127.0.0.1", device);
        TransportSettings settings;
        transport.Open(settings);
        // Asks for binary floats in the swapped byte order and fetches the voltage array in one
        // command.
        transport.Write("FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?");
        // A 4096-sample record takes 7 header bytes plus 16384 data bytes, so 20000 bytes is
        // enough for it.
        std::vector<uint8_t> block(20000);
        int count = 0;
        transport.ReadRaw(block.data(), static_cast<int>(block.size()), count);
        // Switches the instrument back to ASCII, so that later queries from the driver on the same
        // device get text replies again.
        transport.Write("FORM:DATA ASCII");
        std::vector<double> samples;
        // Samples start at byte 7, after a definite-length block header of the form "#516384"
        // (4096 × 4 = 16384, which has five digits). The loop stops at whichever comes first: too
        // few bytes left for a whole float, or kSamples samples. A trailing byte after the block
        // is therefore never read as a sample.
        for (size_t offset = 7; offset + 4 <= static_cast<size_t>(count) && samples.size() < kSamples; offset += 4) {
            float sample;
            // memcpy copies the 4 bytes into the float without an unaligned or type-punned load.
            std::memcpy(&sample, block.data() + offset, sizeof sample);
            samples.push_back(sample);
        }
        return samples;
    }

    // Static, so both the suite hooks and every test see the same process; the out-of-class
    // definitions follow the class.
    static std::unique_ptr<EmuProcess> s_emu;
    static std::string s_line;
    ScopedScriptedPrompt m_prompt;
    CACPowerSource m_source;
};
std::unique_ptr<EmuProcess> Vxi11Live::s_emu;
std::string Vxi11Live::s_line;

// The bare LAN address reaches the default VXI-11 device. The test checks identification, the
// capability word, a voltage round trip and an empty error queue.
TEST_F(Vxi11Live, IdentifiesSetsFetchesAndReadsTheErrorQueue)
{
    ASSERT_EQ(m_source.OpenGpib(Lan, "127.0.0.1", 5, 5000), 0) << m_source.Session().GetLastErrorText();
    EXPECT_EQ(m_source.Identify(), "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04");
    EXPECT_EQ(m_source.GetCapabilities(), 0x23A);
    ASSERT_EQ(m_source.SetVoltage(117.5), 0);
    EXPECT_DOUBLE_EQ(m_source.GetVoltage(), 117.5);
    EXPECT_EQ(m_source.ReadErrorQueue(), 0);

    // The output is turned on and a measurement is triggered so that there is a record to fetch;
    // the driver's samples must then equal those fetched directly.
    m_source.SetOutputState(true);
    m_source.WriteOrThrow("INIT:SEQ3;:TRIG:SEQ3"); // a record to fetch
    std::vector<double> samples(kSamples);
    ASSERT_EQ(m_source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    const std::vector<double> recorded = RecordedVoltage("inst0");
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSamples));
    // A non-zero last sample shows that a real record was taken, so two all-zero buffers cannot
    // pass as equal.
    EXPECT_NE(recorded.back(), 0.0);
    EXPECT_EQ(samples, recorded);
    EXPECT_EQ(m_source.ReadErrorQueue(), 0);

    // The unknown header puts an error in the instrument's queue. ReadErrorMessage returns the
    // error's number and puts the text, with its prefix, into message; no prompt is shown for it.
    m_source.WriteOrThrow("VOLT:BOGUS 1");
    std::string message;
    EXPECT_EQ(m_source.ReadErrorMessage(message), -113);
    EXPECT_EQ(message, "Error returned from AC source:\"Undefined header\"");
    EXPECT_TRUE(m_prompt.Messages().empty());
}

// The device name after the slash picks one source behind the gateway. A second source object
// opened on the other device must keep its own voltage.
TEST_F(Vxi11Live, ReachesTheSourceBehindTheGatewayByItsDeviceName)
{
    ASSERT_EQ(m_source.OpenGpib(Lan, "127.0.0.1/gpib0,7", 5, 5000), 0) << m_source.Session().GetLastErrorText();
    EXPECT_EQ(m_source.Identify(), "ORBECK-TELLIMAR,5260,EMGPIB07,E.01.04");
    EXPECT_EQ(m_source.GetModel(), "5260");
    ASSERT_EQ(m_source.SetVoltage(66), 0);
    EXPECT_DOUBLE_EQ(m_source.GetVoltage(), 66);

    // The other source at the gateway kept its own setting.
    CACPowerSource other;
    ASSERT_EQ(other.OpenGpib(Lan, "127.0.0.1/gpib0,5", 5, 5000), 0) << other.Session().GetLastErrorText();
    EXPECT_NE(other.GetVoltage(), 66);
    other.Close();
}

// The VISA resource strings of a VXI-11 instrument and of a gateway's device
// open the same sources.
TEST_F(Vxi11Live, ResourceStringsOpenTheVxi11Devices)
{
    // The three strings cover an optional board number ("TCPIP" against "TCPIP0"), an omitted
    // device name (the default device), and lower-case text. The source is closed after each case
    // so that every open starts fresh.
    struct Case {
        const char* resource;
        const char* identity;
    };
    for (const Case& c : {Case{"TCPIP0::127.0.0.1::INSTR", "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04"},
                          Case{"TCPIP::127.0.0.1::inst0::INSTR", "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04"},
                          Case{"tcpip0::127.0.0.1::gpib0,7::instr", "ORBECK-TELLIMAR,5260,EMGPIB07,E.01.04"}}) {
        SCOPED_TRACE(c.resource);
        std::string problem;
        // ParseResource returns an empty optional on failure and explains why in problem.
        const std::optional<IoResource> resource = ParseResource(c.resource, problem);
        ASSERT_TRUE(resource) << problem;
        ASSERT_EQ(m_source.OpenGpib(resource->ioType, resource->interfaceName, 5, 5000), 0)
            << m_source.Session().GetLastErrorText();
        EXPECT_EQ(m_source.Identify(), c.identity);
        m_source.Close();
    }
}

// The *IDN? reply is left unread and the device is then cleared. The next error-queue query must
// get its own reply, not the stale identity, for ReadErrorQueue to give 0.
TEST_F(Vxi11Live, DeviceClearAndFailuresReachTheSessionWithNumberAndText)
{
    ASSERT_EQ(m_source.OpenGpib(Lan, "127.0.0.1/gpib0,5", 5, 5000), 0);
    ASSERT_EQ(m_source.Session().Write("*IDN?"), 0);
    m_source.Session().DeviceClear();
    EXPECT_EQ(m_source.ReadErrorQueue(), 0) << "the cleared reply was not interrupted";

    // The gateway has no device at gpib0,9. The open must fail with IO_OPEN_FAILED, and the text
    // must carry the VXI-11 error number and its meaning. The session is then closed, so a query
    // returns IO_NOT_OPEN, but it can still be opened again.
    EXPECT_EQ(m_source.OpenGpib(Lan, "127.0.0.1/gpib0,9", 5, 2000), IO_OPEN_FAILED);
    EXPECT_EQ(m_source.Session().GetLastErrorText(),
              "(VXI-11 open error): 127.0.0.1 refused the device gpib0,9: error 3, device not accessible.");
    std::string reply;
    EXPECT_EQ(m_source.Session().Query("*IDN?", reply, 100), IO_NOT_OPEN);
    EXPECT_EQ(m_source.OpenGpib(Lan, "127.0.0.1/inst0", 5, 2000), 0) << "the session opens again";
    EXPECT_EQ(m_source.Identify(), "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04");
}

// The interface variable limits the search to loopback. FindNetworkSources must report only the
// local host.
TEST_F(Vxi11Live, AutoDetectFindsTheSourceOnTheNetworkWhenAsked)
{
    ::setenv("ACSRC_VXI11_SEARCH_INTERFACE", "lo", 1); // never beyond this machine
    EXPECT_EQ(FindNetworkSources(1000), std::vector<std::string>{"127.0.0.1"});

    IoDialogValues values;
    values.searchNetwork = true;
    // The queued Yes answers the single question that AutoDetectOnNetwork asks. The found type and
    // address are written into values, and the source stays open on them.
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    ASSERT_TRUE(AutoDetectOnNetwork(m_source, values, 1000, 2000));
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Found an Quorvan 5203B power supply on LAN 127.0.0.1\n"
                                                         "Would you like to use this power supply?"});
    EXPECT_EQ(values.ioType, Lan);
    EXPECT_EQ(values.interfaceName, "127.0.0.1");
    EXPECT_TRUE(values.autoDetected);
    EXPECT_EQ(m_source.Identify(), "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04") << "the source stays open";

    m_prompt.Clear();
    // With No, detection returns false, only the one question is shown, and autoDetected stays
    // false.
    m_prompt.QueueAnswer(PromptAnswer::No);
    IoDialogValues declined;
    EXPECT_FALSE(AutoDetectOnNetwork(m_source, declined, 1000, 2000));
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_FALSE(declined.autoDetected);
    ::unsetenv("ACSRC_VXI11_SEARCH_INTERFACE");
}

} // namespace

namespace {

// The Auto-Detect button with the box ticked: no GPIB library and no serial
// port here, so the network search is what finds the source.
TEST_F(Vxi11Live, AutoDetectButtonSearchesTheNetworkOnlyWhenTicked)
{
    ::setenv("ACSRC_VXI11_SEARCH_INTERFACE", "lo", 1);
    ::setenv("ACSRC_VENDOR_LIBRARY", "/nonexistent/libacsrc-none.so", 1);
    ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libacsrc-none.so", 1);
    // The library paths and every COM variable point at files that do not exist, so neither GPIB
    // search nor serial search can find a source. The unticked run must fail with the not-found
    // message, and only the ticked run reaches the loopback VXI-11 host.
    for (const char* com : {"ACSRC_COM1", "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"})
        ::setenv(com, "/dev/acsrc-no-such-port", 1);

    IoDialogValues unticked;
    EXPECT_FALSE(AutoDetectSource(m_source, unticked));
    ASSERT_FALSE(m_prompt.Texts().empty());
    EXPECT_EQ(m_prompt.Texts().back().rfind("Auto-Detect did not find any Quorvan AC Sources", 0), 0u);

    m_prompt.Clear();
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    IoDialogValues ticked;
    ticked.searchNetwork = true;
    // On failure, every prompt text shown is printed, to say which step went wrong.
    ASSERT_TRUE(AutoDetectSource(m_source, ticked)) << testing::PrintToString(m_prompt.Texts());
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Found an Quorvan 5203B power supply on LAN 127.0.0.1\n"
                                                         "Would you like to use this power supply?"});
    EXPECT_EQ(ticked.ioType, Lan);
    EXPECT_EQ(ticked.interfaceName, "127.0.0.1");
    EXPECT_TRUE(ticked.autoDetected);
    for (const char* name : {"ACSRC_VXI11_SEARCH_INTERFACE", "ACSRC_VENDOR_LIBRARY", "ACSRC_NI488_LIBRARY", "ACSRC_COM1",
                             "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"})
        ::unsetenv(name);
}

// acsrc-cli detect finds the VXI-11 source only with --search-network.
TEST_F(Vxi11Live, CommandLineDetectSearchesTheNetworkWhenAsked)
{
    ::setenv("ACSRC_VXI11_SEARCH_INTERFACE", "lo", 1);
    ::setenv("ACSRC_VENDOR_LIBRARY", "/nonexistent/libacsrc-none.so", 1);
    ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libacsrc-none.so", 1);
    // Same setup as the test above: no GPIB library and no serial port, so only the network search
    // can find anything.
    for (const char* com : {"ACSRC_COM1", "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"})
        ::setenv(com, "/dev/acsrc-no-such-port", 1);
    // Without the flag the tool exits with 1 and prints nothing on standard output.
    const CliRun without = RunTool({"detect"});
    EXPECT_EQ(without.exit, 1);
    EXPECT_EQ(without.out, "");
    // With the flag it exits with 0 and prints the interface type, the address and the model it
    // found.
    const CliRun with = RunTool({"detect", "--search-network"});
    EXPECT_EQ(with.exit, 0) << with.err;
    EXPECT_EQ(with.out, "LAN (TCP/IP) 127.0.0.1: 5203B\n");
    for (const char* name : {"ACSRC_VXI11_SEARCH_INTERFACE", "ACSRC_VENDOR_LIBRARY", "ACSRC_NI488_LIBRARY", "ACSRC_COM1",
                             "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"})
        ::unsetenv(name);
}

} // namespace
