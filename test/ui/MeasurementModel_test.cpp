// The measurement display's tables without Qt: the sweep of each timebase
// entry, the panel's number texts, the scale lists, the panel texts and the
// voltage axis span.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "ui/mainview/MeasurementModel.h"

namespace {

TEST(Sweep, TheNineTimebaseEntries)
{
    struct Case {
        const char* entry;
        double interval;
        int points;
        bool adjusted;
    };
    // Each unadjusted row spans six divisions: 120 points at 25e-6 s make 3 ms, six times 0.5 ms,
    // and 4000 points at 75e-6 s make 0.3 s, six times 50 ms. Only the last entry is reported as
    // adjusted, with 4095 points.
    const Case cases[] = {
        {"0.5ms/div", 25e-6, 120, false},  {"1.0ms/div", 25e-6, 240, false},   {"2.0ms/div", 25e-6, 480, false},
        {"5.0ms/div", 25e-6, 1200, false}, {"10ms/div", 25e-6, 2400, false},   {"20ms/div", 50e-6, 2400, false},
        {"50ms/div", 75e-6, 4000, false},  {"100ms/div", 150e-6, 4000, false}, {"170ms/div", 250e-6, 4095, true},
    };
    // The table must match kTimebaseEntries one to one.
    ASSERT_EQ(std::size(cases), size_t(kTimebaseCount));
    for (int i = 0; i < kTimebaseCount; ++i) {
        const Case& c = cases[i];
        EXPECT_STREQ(kTimebaseEntries[i], c.entry);
        double interval = 0;
        int points = 0;
        // SecondsPerDivision turns the entry text into seconds, and ComputeSweep returns whether
        // it had to adjust the sweep.
        EXPECT_EQ(ComputeSweep(SecondsPerDivision(c.entry), interval, points), c.adjusted) << c.entry;
        // A tolerance is used because a computed interval such as 75e-6 need not equal the literal
        // bit for bit.
        EXPECT_NEAR(interval, c.interval, 1e-15) << c.entry;
        EXPECT_EQ(points, c.points) << c.entry;
    }
}

TEST(Sweep, OutOfRangeTimesAreAdjustedAtOnce)
{
    struct Case {
        double secondsPerDivision;
        double interval;
        int points;
    };
    // Times that are zero, negative, NaN or too short fall to the smallest sweep, 25e-6 s and 10
    // points. Huge and infinite ones go to the largest, 250e-6 s and 4095 points.
    const Case cases[] = {
        {0, 25e-6, 10},
        {-1, 25e-6, 10},
        {std::numeric_limits<double>::quiet_NaN(), 25e-6, 10},
        {1e-5, 25e-6, 10}, // 2 points
        {1e9, 250e-6, 4095},
        {std::numeric_limits<double>::infinity(), 250e-6, 4095},
    };
    for (const Case& c : cases) {
        double interval = 0;
        int points = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ComputeSweep(c.secondsPerDivision, interval, points)) << c.secondsPerDivision;
        // The 100 ms bound fails any adjustment that creeps toward a limit step by step, which on
        // infinity or NaN would never end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        EXPECT_DOUBLE_EQ(interval, c.interval) << c.secondsPerDivision;
        EXPECT_EQ(points, c.points) << c.secondsPerDivision;
    }
}

TEST(PanelNumbers, FormatEngValueTable)
{
    struct Case {
        double value;
        int digits;
        const char* prefix;
        const char* unit;
        const char* expected;
    };
    // The value is right-aligned in 8 characters with the given number of decimals, then an
    // engineering prefix and the unit: 1500 becomes 1.500 with k, and 0.0125 becomes 12.5000 with
    // m. The micro prefix is the single byte \xB5. NOT_MEASURED of either sign shows dashes, and
    // an empty unit adds nothing after the number.
    const Case cases[] = {
        {NOT_MEASURED, 3, "Vac ", "V", "Vac ------ V"},
        {-NOT_MEASURED, 3, "Vac ", "V", "Vac ------ V"},
        {120.0, 3, "Vac ", "V", "Vac  120.000V"},
        {1500, 3, "AC Pwr ", "W", "AC Pwr    1.500kW"},
        {2.5e6, 1, "", "W", "     2.5MW"},
        {0.0125, 4, "Iac ", "A", "Iac  12.5000mA"},
        {3.2e-6, 2, "", "A", "    3.20\xB5" "A"},
        {4e-12, 1, "", "F", "     4.0pF"},
        {0, 3, "Vdc ", "V", "Vdc    0.000V"},
        {1.8, 3, "Icrest ", "", "Icrest    1.800"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEngValue(c.value, c.digits, c.prefix, c.unit), c.expected) << c.value;
}

TEST(PanelNumbers, ScaleListsRunFromMilliToHundreds)
{
    // Each list runs in 1-2-5 steps and ends with "Automatic".
    EXPECT_EQ(ScaleEntries(ScaleKind::VoltsPerDivision),
              (std::vector<std::string>{"50mV/div", "100mV/div", "200mV/div", "500mV/div", "1V/div", "2V/div", "5V/div",
                                        "10V/div", "20V/div", "50V/div", "100V/div", "200V/div", "Automatic"}));
    EXPECT_EQ(ScaleEntries(ScaleKind::AmpsPerDivision),
              (std::vector<std::string>{"5mA/div", "10mA/div", "20mA/div", "50mA/div", "100mA/div", "200mA/div",
                                        "500mA/div", "1A/div", "2A/div", "5A/div", "10A/div", "20A/div", "Automatic"}));
    const auto degrees = ScaleEntries(ScaleKind::DegreesPerDivision);
    EXPECT_EQ(degrees.front(), "50mDeg/div");
    EXPECT_EQ(degrees[11], "200Deg/div");
    // ScaleDivision returns the size of one division for an index: index 0 of the volt list is
    // 0.05, and index 11 of the amp list is 20.
    EXPECT_DOUBLE_EQ(ScaleDivision(ScaleKind::VoltsPerDivision, 0), 0.05);
    EXPECT_DOUBLE_EQ(ScaleDivision(ScaleKind::AmpsPerDivision, 11), 20);
    EXPECT_EQ(ScaleDivision(ScaleKind::VoltsPerDivision, 12), 0); // "Automatic" has no division
}

TEST(PanelNumbers, TextsFollowThePanelOrderMainThenExternal)
{
    // Only volt AC, current AC and frequency are set. The volt DC bit is selected but unset, so it
    // shows dashes, and MM_VOLT_WAVEFORM adds no text.
    MeasurementResults main;
    main[MM_VOLT_AC] = 120;
    main[MM_CURR_AC] = 1.6;
    main[MM_FREQUENCY] = 60;
    MeasurementResults external;
    external[MM_EXT_VOLT_MAX] = 169.7;
    const int mainMask = MM_CURR_AC | MM_VOLT_AC | MM_VOLT_DC | MM_FREQUENCY | MM_VOLT_WAVEFORM;
    // The order is the panel's (volt DC, volt AC, frequency, current AC), not the order of the
    // bits in the mask. External texts carry the "ext" prefix and come after all main ones, and
    // the unset external volt AC also shows dashes.
    EXPECT_EQ(PanelTexts(mainMask, main, MM_EXT_VOLT_MAX | MM_VOLT_AC, external),
              (std::vector<std::string>{"Vdc ------ V", "Vac  120.000V", "Freq  60.0000Hz", "Iac   1.6000A",
                                        "extVac ------ V", "extV max 169.7000V"}));

    // Twelve selected scalars make three rows of four.
    const int twelve = MM_VOLT_DC | MM_VOLT_AC | MM_VOLT_ACDC | MM_VOLT_THD | MM_FREQUENCY | MM_CURR_DC | MM_CURR_AC |
                       MM_CURR_ACDC | MM_CURR_THD | MM_CURR_PEAK | MM_CURR_CREST | MM_POWER_DC;
    ASSERT_EQ(PanelTexts(twelve, main, 0, external).size(), 12u);
    // PanelRows rounds up to whole rows of four: 12 gives 3, 13 gives 4, 1 gives 1 and 0 gives 0.
    EXPECT_EQ(PanelRows(12), 3);
    EXPECT_EQ(PanelRows(13), 4);
    EXPECT_EQ(PanelRows(1), 1);
    EXPECT_EQ(PanelRows(0), 0);
}

TEST(PanelNumbers, ReadOrdersCoverTheScalars)
{
    // Every scalar bit but the total power (read apart) is read for the
    // main output, and the rank bits only for the external analyzer.
    int main = 0;
    for (const int bit : MainReadOrder())
        main |= bit;
    // Seventeen bits, 0x1FFFF, with total power removed.
    EXPECT_EQ(main, 0x1FFFF & ~MM_POWER_TOTAL);
    int external = 0;
    for (const int bit : ExternalReadOrder())
        external |= bit;
    // The external order covers 21 bits, 0x1FFFFF, total power included.
    EXPECT_EQ(external, 0x1FFFFF);
    EXPECT_EQ(MainReadOrder().front(), MM_VOLT_AC);
    EXPECT_EQ(MainReadOrder().back(), MM_FREQUENCY);
}

TEST(PanelNumbers, HarmonicDisplays)
{
    // This mask matches no harmonic display, so the lookup returns nullptr.
    EXPECT_EQ(FindHarmonicDisplay(0x600433), nullptr);
    // A further bit beside MM_VOLT_HARMONICS does not stop the voltage display from being found.
    const HarmonicDisplay* voltage = FindHarmonicDisplay(MM_VOLT_HARMONICS | MM_VOLT_AC);
    ASSERT_NE(voltage, nullptr);
    EXPECT_STREQ(voltage->title, "Voltage Harmonics");
    EXPECT_STREQ(voltage->plotTitle, "Amplitude (V)");
    EXPECT_EQ(voltage->scale, ScaleKind::VoltsPerDivision);
    const HarmonicDisplay* neutralPhase = FindHarmonicDisplay(MM_NEUTRAL_HARMONIC_PHASES);
    ASSERT_NE(neutralPhase, nullptr);
    EXPECT_STREQ(neutralPhase->title, "Neutral Current Harmonics Phase");
    EXPECT_EQ(neutralPhase->range, HarmonicRange::Degrees);
    EXPECT_STREQ(FindHarmonicDisplay(MM_CURR_HARMONIC_PHASES)->title, "Current Harmonic Phase");
}

TEST(PanelNumbers, VoltageSpanSteps)
{
    struct Case {
        double rms, offset, range, span;
    };
    // Rms 150 has a peak of about 212.1, which with the offset of 10 exceeds 0.707 × 300, so the
    // span steps up to 1.414 × 300. With rms 300 on a 150 range the span follows the rms peak,
    // 424.2. All zeros give 0.
    const Case cases[] = {
        {100, 0, 300, 0.707 * 300}, // 141.4 below 212.1
        {150, 10, 300, 1.414 * 300},
        {300, 0, 150, 300 * 1.414},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(VoltageSpan(c.rms, c.offset, c.range), c.span) << c.rms;
}

} // namespace
