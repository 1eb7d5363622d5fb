// The instruments behind the fake GPIB library: the external input's device
// given in the devices text, and instruments on the caller's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

namespace {

class FakeGpibDevices : public testing::Test {
protected:
    FakeGpibDevices()
    {
        std::string error;
        EXPECT_TRUE(m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error)) << error;
    }
    ~FakeGpibDevices() override { Configure(""); }

    int Configure(const char* devices) { return m_library.Entry<int (*)(const char*)>("fakegpib_configure")(devices); }
    int ConfigureClocked(const char* devices, Clock* clock)
    {
        return m_library.Entry<int (*)(const char*, void*)>("fakegpib_configure_clocked")(devices, clock);
    }
    std::string Query(const char* command)
    {
        char reply[256] = {};
        const long count = m_library.Entry<long (*)(const char*, const char*, char*, unsigned long)>(
            "fakegpib_query")("zqib7,5", command, reply, sizeof reply - 1);
        std::string text = count > 0 ? std::string(reply, static_cast<size_t>(count)) : std::string();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    void Send(const char* command) { Query(command); }

    SharedLibrary m_library;
};

TEST_F(FakeGpibDevices, ExternalDeviceAfterTheBar)
{
    ASSERT_EQ(Configure("zqib7,5=5203B/22|gain=0.5,lag=30"), 0);
    EXPECT_EQ(Query("*OPT?"), "22");
    Send("VOLT 100;:FREQ 50;:OUTP ON");
    Send("MEAS:VOLT:AC?");
    Send("Sens:Nsel 2");
    EXPECT_NEAR(std::stod(Query("Fetch:Volt:Rank? 100")), 50 * std::sqrt(2.0), 0.01);
    Send("Sens:Nsel 1");
    EXPECT_NEAR(std::stod(Query("Fetch:Volt:Rank? 100")), 100 * std::sqrt(2.0), 0.01);

    // A device text that does not read leaves the instruments as they were.
    for (const char* bad : {"zqib7,5=5203B|lag", "zqib7,5=5203B|speed=3", "zqib7,5=5203B|lag=x"})
        EXPECT_EQ(Configure(bad), -1) << bad;
    EXPECT_EQ(Query("*OPT?"), "22");
}

// An acquisition with 400 points before the trigger needs 10 ms of record
// before the trigger comes: on the caller's clock, only its waits count.
TEST_F(FakeGpibDevices, InstrumentsOnTheCallersClock)
{
    FakeClock clock;
    ASSERT_EQ(ConfigureClocked("zqib7,5=5203B/22", &clock), 0);
    Send("VOLT 120;:FREQ 60;:OUTP ON;:Sens:Swe:Tint 25e-6");
    for (const bool wait : {false, true}) {
        Send("Trig:Sync:Sour Phas;:Trig:Sour Bus;:Outp:Ttlt:Sour BOT;:Outp:ttlt:stat ON;:Trig:Acq:Sour TTLT");
        Send("Sens:Swe:Offs:Poin -400;:Init:Imm:Seq1;:INIT:IMM:SEQ3");
        if (wait)
            clock.Sleep(500);
        Send("TRIG:IMM");
        EXPECT_EQ(Query("SYST:ERR?"), wait ? "0,\"No error\""
                                           : "604,\"Trigger received before requested number of pre-trigger readings\"");
    }
    Configure(""); // before the clock goes
}

} // namespace
