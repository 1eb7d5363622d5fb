/*
 * Checks how modulation programs are built. Quantize turns a rate into a multiplier m, a point
 * count n and a pulse flag, with period m·n·kDwellUnit and dwell period/n. RunModulation turns
 * kind 1 (voltage) or 2 (frequency) into list or pulse commands, and kinds 0, 3 and -1 into a
 * stop. A program-wide armed flag links the calls: a voltage list set-up sets it, a voltage pulse
 * clears it, and a frequency pulse or a stop leaves it. While it is set, an unforced list call
 * sends only the list and the dwell.
 */
#include <cmath>
#include <limits>

#include "VendorSourceFixture.h"
#include "instrument/ModulationProgram.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace {

TEST(ModulationProgram, QuantizesThePeriod)
{
    struct Case {
        double rate;
        long long m;
        int n;
        bool pulse;
    };
    const Case cases[] = {
        {60, 1, 83, false}, {1, 50, 99, false}, {200, 1, 24, false}, {250, 1, 19, true}, {4990, 1, 1, true},
    };
    for (const Case& c : cases) {
        const auto timing = CModulationProgram::Quantize(c.rate);
        ASSERT_TRUE(timing) << c.rate;
        EXPECT_EQ(timing->multiplier, c.m) << c.rate;
        EXPECT_EQ(timing->points, c.n) << c.rate;
        EXPECT_EQ(timing->pulse, c.pulse) << c.rate;
        EXPECT_DOUBLE_EQ(timing->period, c.m * c.n * CModulationProgram::kDwellUnit);
        EXPECT_DOUBLE_EQ(timing->dwell, timing->period / c.n);
    }
    EXPECT_EQ(Format("%g", CModulationProgram::Quantize(60)->period), "0.0166246");
    // 1 Hz is 4992.6 units. m = 49 would leave 101 points, while m = 50 gives 99, so the dwell is
    // 50 units, 0.0100148 s.
    EXPECT_EQ(Format("%g", CModulationProgram::Quantize(1)->dwell), "0.0100148");

    // Slow rates: the first m that brings n to 100 or less.
    for (const double rate : {0.37, 0.01, 1e-4}) {
        const auto timing = CModulationProgram::Quantize(rate);
        ASSERT_TRUE(timing);
        EXPECT_LE(timing->points, 100);
        // Dividing by m - 1 units must leave more than 100 points, which shows m is the smallest
        // multiplier that fits.
        EXPECT_GT(std::trunc(1 / rate / ((timing->multiplier - 1) * CModulationProgram::kDwellUnit)), 100) << rate;
    }
    // No program: no rate, a period shorter than one dwell unit, no number.
    for (const double rate : {0.0, -1.0, 5000.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e-300})
        EXPECT_FALSE(CModulationProgram::Quantize(rate)) << rate;
}

class RunModulation : public VendorSourceFixture {
protected:
    void SetUp() override
    {
        VendorSourceFixture::SetUp();
        // The armed flag is program-wide: an amplitude pulse program clears
        // it (on a closed source, so nothing is sent anywhere).
        CACPowerSource().RunModulation(1, 0, 60, 1, 250, true, false);
    }
    // Commands sent by one call.
    std::vector<std::string> Run(int kind, double volts, double hertz, double depth, double rate, bool force,
                                 bool twoDecimals = false)
    {
        // Counting the writes first lets each Run return only its own commands, whatever earlier
        // calls in the test sent.
        const size_t before = Sent().size();
        m_source.RunModulation(kind, volts, hertz, depth, rate, force, twoDecimals);
        const auto texts = SentTexts();
        return {texts.begin() + static_cast<long>(before), texts.end()};
    }
};

// The nine set-up commands a forced voltage list at 120 V and 60 Hz sends before its LIST:VOLT and
// dwell commands.
const std::vector<std::string> kAmListSetUp = {
    "VOLT:MODE LIST;:VOLT:SLEW MAX", "FREQ:MODE FIX;:FREQ:SLEW MAX", "VOLT 120", "VOLT:Trig 120", "FREQ 60",
    "FREQ:Trig 60", "LIST:COUN MAX", "TRIG:TRAN:SOUR BUS;:LIST:STEP AUTO", "TRIG:TRAN:DEL 0",
};

// The points of a "LIST:..." command.
std::vector<std::string> ListPoints(const std::string& command)
{
    // Points start after the first blank and keep their leading padding, since values are written
    // right-aligned in a fixed width. A command without commas yields a single point.
    std::vector<std::string> points;
    size_t start = command.find(' ') + 1;
    while (true) {
        const size_t comma = command.find(',', start);
        points.push_back(command.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return points;
        start = comma + 1;
    }
}

TEST_F(RunModulation, AmplitudeListAt60HzThenOnlyListAndDwell)
{
    // A depth of 10 around 120 V at 60 Hz gives 83 points of 120 + 10 sin(2πi/83). Point 1 is 120
    // + 10 sin(0.0757) ≈ 120.756.
    auto sent = Run(1, 120, 60, 10, 60, true);
    ASSERT_EQ(sent.size(), kAmListSetUp.size() + 2);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 9), kAmListSetUp);
    const std::string list = sent[9];
    EXPECT_EQ(list.substr(0, 39), "LIST:VOLT   120.000,  120.756,  121.508");
    const auto points = ListPoints(list);
    ASSERT_EQ(points.size(), 83u);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(TextToDouble(points[i]), 120 + 10 * std::sin(i * 6.2831853 / 83), 0.0005) << i;
    // The dwell is the 0.0166246 s period spread over 83 points, one unit of 0.000200296 s.
    EXPECT_EQ(sent[10], "LIST:DWELL 0.000200296;:INIT:SEQ1;:TRIG:IMM");
    for (const auto& write : Sent())
        EXPECT_TRUE(write.end);

    // With the list armed, a change sends only the list and the dwell.
    sent = Run(1, 120, 60, 5, 1, false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(ListPoints(sent[0]).size(), 99u);
    EXPECT_EQ(sent[1], "LIST:DWELL 0.0100148;:INIT:SEQ1;:TRIG:IMM");
    // forceSetup sends the set-up again.
    EXPECT_EQ(Run(1, 120, 60, 5, 1, true).size(), 11u);
}

TEST_F(RunModulation, AmplitudeListWritesNegativeLevelsAsZero)
{
    // At 10 V with depth 20, levels fall below zero where sin(2πi/83) < -0.5, which is points 49
    // to 76. Each of these is written as zero in the same width.
    const auto sent = Run(1, 10, 60, 20, 60, true);
    const auto points = ListPoints(sent.at(9));
    ASSERT_EQ(points.size(), 83u);
    for (size_t i = 0; i < points.size(); ++i) {
        const double level = 10 + 20 * std::sin(i * 6.2831853 / 83);
        if (level < 0)
            EXPECT_EQ(points[i], "    0.000") << i;
        else
            EXPECT_NEAR(TextToDouble(points[i]), level, 0.0005) << i;
    }
    // Point 49 is 10 - 10.76 and point 76 is 10 - 10.11, the first and last points below zero.
    EXPECT_EQ(points[49], "    0.000");
    EXPECT_EQ(points[76], "    0.000");
}

TEST_F(RunModulation, PulseAbove200HzListAt200Hz)
{
    // 200 Hz: a list program of 24 points.
    auto sent = Run(1, 120, 60, 5, 200, true);
    EXPECT_EQ(ListPoints(sent.at(9)).size(), 24u);
    // 250 Hz right after: the armed list makes it set up pulse mode.
    sent = Run(1, 120, 60, 5, 250, false);
    // The period is the 19 units of 250 Hz, 19 × 0.000200296 ≈ 0.00380563 s, and the width is half
    // of it. A voltage pulse sends its abort and mode set-up before the values and ends with *TRG.
    EXPECT_EQ(sent, (std::vector<std::string>{"abort;:Puls:count max",
                                              "freq:mode fix;:volt:mode puls;:trig:sour bus;:init:imm:seq1",
                                              "Volt 113.599", "Freq 60", "Volt:Trig  126.401", "Volt:Slew  5035.95",
                                              "Puls:period 0.00380563", "Puls:width 0.00190281", "*TRG"}));
    // Now disarmed: a second pulse call skips the set-up...
    sent = Run(1, 120, 60, 5, 250, false);
    // Without the set-up, the two leading commands are dropped, leaving seven that start at the
    // voltage.
    EXPECT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent.front(), "Volt 113.599");
    // ...and a list call sets the list up again.
    EXPECT_EQ(Run(1, 120, 60, 10, 60, false).size(), 11u);
}

TEST_F(RunModulation, FrequencyPulseLeavesTheArmedFlag)
{
    // Unlike the voltage pulse, a frequency pulse sends its values first and its set-up after.
    // Without force it sends only the values, with no *TRG.
    const std::vector<std::string> values = {"Volt 120",           "Freq 57.4396",
                                             "Freq:Trig  62.5604", "Freq:Slew  2014.38",
                                             "Puls:period 0.00380563", "Puls:width 0.00190281"};
    auto expected = values;
    expected.insert(expected.end(),
                    {"Puls:count max", "volt:mode fix;:Freq:mode puls;:trig:sour bus;:init:imm:seq1", "*TRG"});
    EXPECT_EQ(Run(2, 120, 60, 2, 250, true), expected);
    EXPECT_EQ(Run(2, 120, 60, 2, 250, false), values);

    Run(1, 120, 60, 10, 60, true); // arms a list
    Run(2, 120, 60, 2, 250, false);
    EXPECT_EQ(Run(1, 120, 60, 10, 60, false).size(), 2u); // still armed
}

TEST_F(RunModulation, FrequencyListFloors)
{
    struct Case {
        int capabilities;
        bool twoDecimals;
        // Each point is written behind a blank (and a comma after the first).
        const char* below;  // point 49, where 50 + 10 sin would be 44.62
        const char* second; // point 1
    };
    // Without CAP_DC_OFFSET, points below 45 Hz are raised to 45. With it, 50 + 10 sin(2π·49/83) ≈
    // 44.62 is kept, rounded to three significant digits unless two decimals are asked for.
    const Case cases[] = {
        {0, false, "       45", "     50.8"},
        {0, true, " 45.00", " 50.76"},
        {CAP_DC_OFFSET, false, "     44.6", "     50.8"},
        {CAP_DC_OFFSET, true, " 44.62", " 50.76"},
    };
    for (const Case& c : cases) {
        m_source.SetCapabilities(c.capabilities);
        const auto sent = Run(2, 120, 50, 10, 60, true, c.twoDecimals);
        ASSERT_EQ(sent.size(), 11u);
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 9),
                  (std::vector<std::string>{"FREQ:MODE LIST;:FREQ:SLEW MAX", "VOLT:MODE FIX;:VOLT:SLEW MAX",
                                            "VOLT 120", "VOLT:TRIG 120", "FREQ 50", "FREQ:TRIG 50", "LIST:COUN MAX",
                                            "TRIG:TRAN:SOUR BUS;:LIST:STEP AUTO", "TRIG:TRAN:DEL 0"}));
        EXPECT_EQ(sent[9].rfind("LIST:FREQ ", 0), 0u);
        const auto points = ListPoints(sent[9]);
        ASSERT_EQ(points.size(), 83u);
        EXPECT_EQ(points[1], c.second);
        EXPECT_EQ(points[49], c.below);
        for (size_t i = 0; i < points.size(); ++i) {
            const double f = 50 + 10 * std::sin(i * 6.2831853 / 83);
            if (f < 45 && !(c.capabilities & CAP_DC_OFFSET)) {
                EXPECT_EQ(TextToDouble(points[i]), 45) << i;
            }
        }
        // The dwell follows the 60 Hz rate, not the 50 Hz centre frequency.
        EXPECT_EQ(sent[10], "LIST:DWELL 0.000200296;:INIT:SEQ1;:TRIG:IMM");
    }
}

TEST_F(RunModulation, StopAndNoRate)
{
    Run(1, 120, 60, 10, 60, true); // arms a list
    // A stop returns the source to the given 115 V and 400 Hz, whatever the rate or force.
    const std::vector<std::string> stop = {"ABORT", "LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 115",
                                           "FREQ 400"};
    for (const int kind : {0, 3, -1}) {
        EXPECT_EQ(Run(kind, 115, 400, 10, 0, true), stop) << kind;
        EXPECT_EQ(Run(kind, 115, 400, 10, 60, false), stop) << kind;
    }
    EXPECT_EQ(Run(1, 120, 60, 10, 60, false).size(), 2u); // stop left the flag

    // Rates that Quantize rejects send nothing for either kind, even when forced.
    for (const double rate : {0.0, -5.0, 5000.0, std::nan("")}) {
        EXPECT_TRUE(Run(1, 120, 60, 10, rate, true).empty()) << rate;
        EXPECT_TRUE(Run(2, 120, 60, 10, rate, true).empty()) << rate;
    }
}

TEST_F(RunModulation, FailedCommandsDoNotStopTheSequence)
{
    // The first write, the ABORT, fails and is not recorded. The remaining four commands still go
    // out in order.
    m_fake.FailNext("iwrite", 12, "Bus error");
    const auto sent = Run(0, 120, 60, 0, 0, true);
    EXPECT_EQ(sent, (std::vector<std::string>{"LIST:COUNT 1;:VOLT:MODE FIX", "FREQ:MODE FIX", "VOLT 120", "FREQ 60"}));
}

} // namespace
