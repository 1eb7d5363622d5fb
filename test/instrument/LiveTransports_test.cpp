// The driver end to end against the emulator over each real transport: the
// fake maker's library and the fake NI-488.2 library (both loaded with
// dlopen), and acsrc-emu behind a pseudo-terminal as a COM port.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "EmuProcess.h"
#include "FakeGpibLibrary.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

namespace {

// Equals the 4096-sample cap in RecordedVoltage, so the driver's fetch and the fake's record can
// be compared whole.
constexpr int kSamples = 4096;

// Shared checks for each transport: the identity prefix, the capabilities and model of the
// emulated 5203B, an exact voltage read-back and an empty error queue. The ASSERT only returns
// from this helper, so the calling test carries on.
void ExpectIdentifiedAndSettable(CACPowerSource& source)
{
    EXPECT_EQ(source.Identify().rfind("ORBECK-TELLIMAR,5203B,", 0), 0u);
    EXPECT_EQ(source.GetCapabilities(), 0x23A);
    EXPECT_EQ(source.GetModel(), "5203B");
    ASSERT_EQ(source.SetVoltage(117.5), 0);
    EXPECT_DOUBLE_EQ(source.GetVoltage(), 117.5);
    EXPECT_EQ(source.ReadErrorQueue(), 0);
}

TEST(LiveTransports, VendorLibrary)
{
    ScopedScriptedPrompt prompt;
    // Sets ACSRC_VENDOR_LIBRARY so the program loads this same fake, with one 5203B at zqib7
    // address 5. Built before source, it is destroyed after it.
    FakeGpibLibrary fake("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, "zqib7,5=5203B");
    CACPowerSource source;
    ASSERT_EQ(source.OpenGpib(VendorGpib, "zqib7", 5, 5000), 0) << source.Session().GetLastErrorText();
    ExpectIdentifiedAndSettable(source);

    std::vector<double> samples(kSamples);
    ASSERT_EQ(source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    // The fake's own binary reply, decoded here with swapped byte order, must match the driver's
    // samples exactly.
    EXPECT_EQ(samples, fake.RecordedVoltage("zqib7,5"));
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(LiveTransports, Ni488Library)
{
    ScopedScriptedPrompt prompt;
    FakeGpibLibrary fake("ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488, "gpib0,5=5203B");
    CACPowerSource source;
    ASSERT_EQ(source.OpenWithSettings(NiGpib, "gpib0", 5, 5000, 0, 9600, 0, 1), 0)
        << source.Session().GetLastErrorText();
    // 5000 is requested, yet 10000 is expected back.
    EXPECT_EQ(source.GetTimeout(), 10000);
    ExpectIdentifiedAndSettable(source);

    // Every byte of the binary block is kept, the last sample's included.
    std::vector<double> samples(kSamples);
    ASSERT_EQ(source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    const std::vector<double> recorded = fake.RecordedVoltage("gpib0,5");
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSamples));
    // samples starts zero-filled, so a non-zero last sample is what makes the equality below cover
    // the final one.
    EXPECT_NE(recorded.back(), 0.0);
    EXPECT_EQ(samples, recorded);
    EXPECT_TRUE(prompt.Messages().empty());
}

// Addresses 4, 0, 0 and 30 make the scan reach every board and both ends of the address range.
// true starts the scan, false continues it, and a non-zero step ends it.
TEST(LiveTransports, Ni488ScanVisitsEveryBoardAndAddress)
{
    FakeGpibLibrary fake("ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488,
                         "gpib0,4=5203B;gpib1,0=5203B;gpib2,0=5203B;gpib3,30=5203B");
    CACPowerSource source;
    source.Session().SetInterface("", NiGpib);
    std::vector<std::pair<std::string, int>> found;
    std::string name;
    int address = -1;
    for (int step = source.Session().ScanNext(name, address, true, 2000); step == 0;
         step = source.Session().ScanNext(name, address, false, 2000)) {
        found.emplace_back(name, address);
        // substr(4) drops "gpib", so gpib3 must report board 3.
        EXPECT_EQ(source.Session().GetBoardIndex(), TextToInt(name.substr(4)));
        source.Close();
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, int>>{
                         {"gpib0", 4}, {"gpib1", 0}, {"gpib2", 0}, {"gpib3", 30}}));
}

class SerialLive : public testing::Test {
protected:
    void SetUp() override
    {
        // The emulator's pseudo-terminal path. Its last character is dropped before it goes into
        // ACSRC_COM3.
        const std::string line = m_emu.Line();
        ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
        ::setenv("ACSRC_COM3", line.substr(0, line.size() - 1).c_str(), 1);
        ASSERT_EQ(m_source.OpenWithSettings(SerialPort, "", 5, 2000, 0, 9600, 0, 3), 0)
            << m_source.Session().GetLastErrorText();
    }
    void TearDown() override { ::unsetenv("ACSRC_COM3"); }

    FakeClock m_clock; // the program's fixed waits cost nothing
    // Members are built in order, so the fake clock is installed before the emulator and the
    // source exist and is removed after both.
    ScopedService<Clock> m_clockScope{m_clock};
    EmuProcess m_emu{ACSRC_EMU_PATH, {"--pty", "--model", "5203B"}};
    CACPowerSource m_source;
};

TEST_F(SerialLive, IdentifiesSetsAndFetchesInChunks)
{
    ExpectIdentifiedAndSettable(m_source);
    // Created after the identity checks, so it records only the fetch's commands.
    RecordingCommandLog log;
    std::vector<double> chunked(kSamples);
    ASSERT_EQ(m_source.FetchVoltageWaveform(chunked.data(), kSamples), kSamples);
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"Fetch:arr:volt?"}));

    std::vector<double> text(kSamples);
    const std::string reply = m_source.QueryTextLong("Fetch:arr:volt?", 65536);
    // The same record, fetched again as one long text reply and split on comma and blank, must
    // match the binary fetch.
    ASSERT_EQ(CACPowerSource::ParseValueList(reply, text.data(), kSamples, ", "), kSamples);
    EXPECT_EQ(chunked, text);
}

} // namespace
