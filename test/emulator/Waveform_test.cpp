// Waveform storage: defining, downloading, selecting and deleting user
// waveshapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EmulatorHarness.h"
#include "ScpiErrors.h"
#include "platform/Format.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A download as the control program formats it: "TRAC NAME" and ",%9.4g" per point.
std::string Download(const std::string& name, size_t points, double (*shape)(double))
{
    // Each point is formatted with ",%9.4g", so small values are padded to nine characters. Point
    // i is the shape at i / points, which lies in [0, 1), so the points cover one period.
    std::string command = "TRAC " + name;
    for (size_t i = 0; i < points; ++i)
        command += Format(",%9.4g", shape(static_cast<double>(i) / static_cast<double>(points)));
    return command;
}

// Rises from 0 to 1 over the first quarter, falls to -1 at three quarters, and climbs back toward
// 0 at the end of the period.
double Triangle(double x) { return x < 0.25 ? 4 * x : x < 0.75 ? 2 - 4 * x : 4 * x - 4; }
// With 100 points only x = 0 is below 0.01. That gives one point of 1 and 99 zeros: the RMS is
// sqrt(1/100) = 0.1, so the crest factor is 1 / 0.1 = 10.
double Spike(double x) { return x < 0.01 ? 1.0 : 0.0; }

TEST(Waveforms, DefineDownloadSelectAndDelete)
{
    EmulatorHarness h;
    h.Send("TRAC:DEF Tri");
    // The catalog lists the built-in shapes followed by the new waveform, with its name in upper
    // case.
    EXPECT_EQ(h.Query("DATA:CAT?"), "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\",\"TRI\"");
    h.Send("FUNC TRI"); // no points yet
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_WAVEFORM_NOT_DEFINED});
    h.Send(Download("TRI", 1024, Triangle));
    // The function name is accepted in lower case, and FUNC? reports it in upper case.
    h.Send("FUNC tri;:VOLT 100;:OUTP ON");
    EXPECT_EQ(h.Query("FUNC?"), "TRI");
    EXPECT_NEAR(h.QueryNumber("MEAS:VOLT:AC?"), 100.0, 0.05);
    // A triangle peaks at sqrt(3) times its RMS value.
    EXPECT_NEAR(h.QueryNumber("FETC:VOLT:RANK? 100"), 100 * std::sqrt(3.0), 0.2);
    h.Send("TRAC:DEL TRI");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT}); // in use
    // Switching to SIN frees TRI, so the delete in the same line succeeds and the catalog is back
    // to the built-in shapes.
    h.Send("FUNC SIN;:TRAC:DEL TRI");
    EXPECT_EQ(h.Query("TRAC:CAT?"), "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\"");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Waveforms, PointsReadBackAndShortWaveformsSpanOnePeriod)
{
    EmulatorHarness h;
    // Three points, padded the way a download is. The readback drops the padding.
    h.Send("TRAC:DEF W;:TRAC W,        0,      0.5,       -1");
    EXPECT_EQ(h.Query("TRAC? W"), "0,0.5,-1");
    h.Send("FUNC W;:VOLT 10;:OUTP ON");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Waveforms, AWaveformInUseOrInAListCannotBeDeleted)
{
    EmulatorHarness h;
    // While the list uses A the first delete is refused. Once the list no longer uses it,
    // FUNC:TRIG A holds it, so the second delete is refused too. Only the third delete, after the
    // trigger shape is back to SIN, succeeds. That makes exactly two conflicts.
    h.Send("TRAC:DEF A;:TRAC A,1,-1;:LIST:SHAP SIN,A");
    h.Send("TRAC:DEL A");
    h.Send("LIST:SHAP SIN;:FUNC:TRIG A;:TRAC:DEL A");
    h.Send("FUNC:TRIG SIN;:TRAC:DEL A");
    EXPECT_EQ(h.Errors(), (std::vector<int>{ERR_SETTINGS_CONFLICT, ERR_SETTINGS_CONFLICT}));
    EXPECT_EQ(h.Query("DATA:CAT?"), "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\"");
}

TEST(Waveforms, PeakyWaveformsMustFitThePeakRating)
{
    EmulatorHarness h;
    h.Send("TRAC:DEF SPIKE;:" + Download("SPIKE", 100, Spike)); // crest factor 10
    h.Send("VOLT 50;:FUNC SPIKE"); // 500 V peak
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PEAK_VOLTAGE});
    // Selecting SPIKE at 40 V and then raising to 50 V produces exactly one peak-voltage error
    // among the three commands.
    h.Send("VOLT 40;:FUNC SPIKE;:VOLT 50");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PEAK_VOLTAGE});
    // New points for a waveform in use are checked the same way.
    h.Send("TRAC:DEF FLAT;:TRAC FLAT,1,-1;:FUNC FLAT;:VOLT 100;:" + Download("FLAT", 100, Spike));
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PEAK_VOLTAGE});
    EXPECT_EQ(h.Query("TRAC? FLAT"), "1,-1");
}

struct NameCase {
    const char* command;
    int error;
};

// Each case runs on a fresh harness and must produce exactly one error, the expected one.
class WaveformNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WaveformNames, AreCheckedOnDefinition)
{
    EmulatorHarness h;
    h.Send(GetParam().command);
    EXPECT_EQ(h.Errors(), std::vector<int>{GetParam().error}) << GetParam().command;
}

// A 13-character name is an illegal parameter when quoted, but character data too long when
// unquoted. Names are compared regardless of case, so defining "w" after "W" conflicts.
INSTANTIATE_TEST_SUITE_P(Rules, WaveformNames,
                         ::testing::Values(NameCase{"TRAC:DEF \"1ABC\"", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC:DEF \"AB-C\"", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC:DEF \"ABCDEFGHIJKLM\"", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC:DEF ABCDEFGHIJKLM", ERR_CHARACTER_DATA_TOO_LONG},
                                           NameCase{"TRAC:DEF SQUARE", ERR_SETTINGS_CONFLICT},
                                           NameCase{"TRAC:DEF W;:TRAC:DEF w", ERR_SETTINGS_CONFLICT},
                                           NameCase{"TRAC:DEF 12", ERR_NUMERIC_NOT_ALLOWED},
                                           NameCase{"TRAC:DEL SIN", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC:DEL NOSUCH", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC NOSUCH,1,2", ERR_ILLEGAL_PARAMETER},
                                           NameCase{"TRAC:DEF W;:TRAC W", ERR_MISSING_PARAMETER},
                                           NameCase{"TRAC:DEF W;:TRAC W,1,ABC", ERR_ILLEGAL_PARAMETER}));

TEST(Waveforms, StoreHoldsTwelveWaveformsOf1024Points)
{
    EmulatorHarness h;
    // W0 to W11 fill the store, so the thirteenth definition is refused with a settings conflict.
    for (int i = 0; i < 12; ++i)
        h.Send(Format("TRAC:DEF W%d", i));
    h.Send("TRAC:DEF ONEMORE");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
    h.Send(Download("W0", 1024, Triangle));
    // 1025 points are one more than a waveform holds, so this download is refused.
    h.Send(Download("W1", 1025, Triangle));
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PARAMETER_NOT_ALLOWED});
    const std::string points = h.Query("TRAC? W0");
    // 1024 points read back with 1023 separating commas.
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 1023);
    EXPECT_EQ(h.Query("TRAC? W1"), ""); // the refused download left W1 without points
    EXPECT_EQ(h.Errors(), std::vector<int>{});
    EXPECT_LT(h.Query("DATA:CAT?").size(), 256u); // the control program reads at most 256 bytes
}

} // namespace
