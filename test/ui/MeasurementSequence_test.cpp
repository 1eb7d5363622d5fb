// The driver side of a measurement: the trigger set-up as the source
// receives it over the fake vendor library and the serial port, and the
// scalar reads in their order.
#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "PtyPair.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "ui/mainview/MeasurementSequence.h"

namespace {

// Exposes the capability field, so each test chooses the source's features directly.
class Source : public CACPowerSource {
public:
    void SetCapabilities(int capabilities) { m_capabilities = capabilities; }
};

class Measurement : public testing::Test {
protected:
    void SetUp() override
    {
        // Opens over GPIB through the fake and counts the writes made while opening, so Sent() can
        // skip them.
        ASSERT_EQ(source.OpenGpib(VendorGpib, "zqib7", 5, 5000), IO_OK);
        m_writesAtOpen = fake.Writes().size();
    }
    std::vector<std::string> Sent()
    {
        const auto all = fake.WrittenTexts();
        // Only the texts written after opening are returned. The cast gives the iterator offset a
        // signed type.
        return {all.begin() + static_cast<long>(m_writesAtOpen), all.end()};
    }

    FakeClock clock;
    // Declared after clock because members are built in order and the scope installs that clock as
    // the Clock service. Sleeps are therefore recorded instead of waited.
    ScopedService<Clock> clockScope{clock};
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake;
    Source source;

private:
    size_t m_writesAtOpen = 0;
};

TEST_F(Measurement, TriggerSetupByCapability)
{
    struct Case {
        const char* what;
        int capabilities;
        bool transientEditorOpen;
        std::vector<std::string> sent;
    };
    // A DC offset capability adds the VOLT:OFFS command, and a peak current capability adds
    // CURR:PEAK. With the transient editor open, only the two SEQ3 commands go out. The voltage
    // 120 is formatted inside volt:trig.
    const Case cases[] = {
        {"DC offset and peak current", CAP_DC_OFFSET | CAP_PEAK_CURRENT, false,
         {"VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX", "VOLT:OFFS:MODE FIX;SLEW:MODE FIX",
          "CURR:PEAK:MODE FIX", "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT", "INIT:IMM:SEQ1",
          "Sens:Swe:Offs:Poin 0", "INIT:IMM:SEQ3", "volt:trig   120.000", "TRIG:IMM"}},
        {"neither", CAP_VOLT_RANGE, false,
         {"VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX", "PHAS:MODE FIX; :FUNC:MODE FIX",
          "OUTP:TTLT:SOUR BOT", "INIT:IMM:SEQ1", "Sens:Swe:Offs:Poin 0", "INIT:IMM:SEQ3", "volt:trig   120.000",
          "TRIG:IMM"}},
        {"transient editor open", CAP_DC_OFFSET | CAP_PEAK_CURRENT, true, {"INIT:IMM:SEQ3", "TRIG:SEQ3:IMM"}},
    };
    for (const Case& c : cases) {
        source.SetCapabilities(c.capabilities);
        // The source is shared by all cases, so only the texts after this count belong to the
        // case.
        const size_t before = Sent().size();
        SendTriggerSetup(source, c.transientEditorOpen, 120);
        const auto sent = Sent();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()), c.sent) << c.what;
    }
    // Over GPIB the setup never sleeps, whereas the serial test below records a wait.
    EXPECT_TRUE(clock.Sleeps().empty()); // no wait over GPIB
}

TEST_F(Measurement, FailedTriggerWriteThrows)
{
    fake.FailCommand("OUTP:TTLT:SOUR BOT", 12, "Device timeout");
    // The failure raises CAcSrcException and stops the sequence, so TRIG:IMM, which comes later,
    // is never sent.
    EXPECT_THROW(SendTriggerSetup(source, false, 120), CAcSrcException);
    const auto sent = Sent();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "TRIG:IMM"), sent.end());
}

TEST_F(Measurement, MainScalarsInTheirOrderWithTotalPowerOnSeveralOutputs)
{
    fake.SetAnswer("Fetch:Volt:AC?", "119.5\n");
    fake.SetAnswer("Fetch:Pow:AC:tot?", "900\n");
    source.SetCapabilities(CAP_MULTI_OUTPUT);
    MeasurementResults results;
    results[MM_CURR_PEAK] = 5; // an earlier result is forgotten
    ReadMainScalars(source, MM_FREQUENCY | MM_VOLT_DC | MM_VOLT_AC | MM_POWER_FACTOR | MM_VOLT_WAVEFORM, results);
    // The queries follow the read order, not the mask's bits. Total power comes last and only
    // because of CAP_MULTI_OUTPUT, and the waveform bit sends nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Fetch:Volt:AC?", "Fetch:Power:AC:PFactor?", "Fetch:Volt:DC?",
                                                "Fetch:Freq?", "Fetch:Pow:AC:tot?"}));
    // The fake's answer text, newline included, is parsed into the number.
    EXPECT_EQ(results[MM_VOLT_AC], 119.5);
    EXPECT_EQ(results[MM_POWER_TOTAL], 900);
    EXPECT_EQ(results[MM_CURR_PEAK], NOT_MEASURED);
}

TEST_F(Measurement, ExternalScalarsWithRanksAndTotalPowerOnlyWhenBoth)
{
    MemoryProfile profile;
    profile.WriteInt("DUAL", "VHighPct", 90);
    ScopedService<Profile> profileScope(profile);
    const int mask = MM_EXT_VOLT_MIN | MM_EXT_VOLT_HIGH | MM_EXT_VOLT_LOW | MM_POWER_TOTAL | MM_VOLT_AC;
    MeasurementResults results;
    source.SetCapabilities(0);
    // Only the high percentage is set in the profile, and it goes out as the first rank query. Two
    // more rank queries follow, carrying 5 and 0.
    ReadExternalScalars(source, mask, results, VoltageRanks::FromProfile());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Fetch:Volt:AC?", "Fetch:Volt:Rank? 90", "Fetch:Volt:Rank? 5",
                                                "Fetch:Volt:Rank? 0"}));
    // Without CAP_MULTI_OUTPUT, total power is not queried and is left NOT_MEASURED.
    EXPECT_EQ(results[MM_POWER_TOTAL], NOT_MEASURED);
    source.SetCapabilities(CAP_MULTI_OUTPUT);
    const size_t before = Sent().size();
    // With default ranks and CAP_MULTI_OUTPUT, total power alone brings exactly one query.
    ReadExternalScalars(source, MM_POWER_TOTAL, results, VoltageRanks{});
    EXPECT_EQ(Sent().back(), "Fetch:Pow:AC:tot?");
    EXPECT_EQ(Sent().size(), before + 1);
}

TEST(MeasurementOverSerial, TriggerSetupWaitsForTheSource)
{
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    PtyPair pty(7);
    Source source;
    source.SetCapabilities(0);
    ASSERT_EQ(source.OpenWithSettings(SerialPort, "", 5, 500, 0, 9600, 0, 7), 0);
    SendTriggerSetup(source, true, 0);
    // Everything that reached the port: SYST:REM first, then the two trigger commands, each ending
    // in a newline.
    EXPECT_EQ(pty.Received(), "SYST:REM\nINIT:IMM:SEQ3\nTRIG:SEQ3:IMM\n");
    ASSERT_FALSE(clock.Sleeps().empty());
    // Unlike GPIB, the serial setup records a sleep, the last one being 1500.
    EXPECT_EQ(clock.Sleeps().back(), 1500);
}

} // namespace
