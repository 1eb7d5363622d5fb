// The recording files that the build generates: realistic, and their
// spectra consistent with their waveforms.

#include <cmath>
#include <numeric>
#include <gtest/gtest.h>

#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "instrument/RecordingFiles.h"
#include "TestBuildPaths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> Load(const char* name)
{
    ScopedEnvironment dataDir("ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR);
    std::vector<double> values(8192);
    std::string error;
    const int count = ReadRecording(name, values.data(), static_cast<int>(values.size()), error);
    EXPECT_GT(count, 0) << name << ": " << error;
    values.resize(static_cast<size_t>(std::max(count, 0)));
    return values;
}

double Rms(const std::vector<double>& w)
{
    double sum = 0;
    for (const double x : w)
        sum += x * x;
    return std::sqrt(sum / static_cast<double>(w.size()));
}

double Peak(const std::vector<double>& w)
{
    double peak = 0;
    for (const double x : w)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

TEST(RecordingFiles, WaveformsAreOnePeriodAt120Volts)
{
    struct Case {
        const char* name;
        double minRms;
        double maxRms;
        double minPeak;
        double maxPeak;
    };
    const Case cases[] = {
        {"Voltage", 120, 120, 165, 169.8},  // peaks a little flattened by the load
        {"CSVoltage", 120, 120, 140, 160},  // clipped
        {"SqVoltage", 120, 120, 120, 121},  // square with sloped edges
        {"Current", 1.6, 1.6, 3.5, 4.5},    // rectifier pulses: crest factor well above a sine's
        {"CSCurrent", 0.8, 1.6, 2.0, 4.5},  // the same load on the clipped sine
    };
    for (const Case& c : cases) {
        const auto w = Load(c.name);
        ASSERT_EQ(w.size(), 666u) << c.name;
        EXPECT_GE(Rms(w), c.minRms - 1e-9) << c.name;
        EXPECT_LE(Rms(w), c.maxRms + 1e-9) << c.name;
        EXPECT_GE(Peak(w), c.minPeak) << c.name;
        EXPECT_LE(Peak(w), c.maxPeak) << c.name;
    }
    // The period starts at the rising zero crossing.
    const auto v = Load("Voltage");
    EXPECT_NEAR(v[0], 0, 1.5);
    EXPECT_GT(v[10], 10);
    EXPECT_LT(v[343], -10);
}

struct Spectrum {
    std::vector<double> amplitude;
    std::vector<double> phase;
};

// rms amplitudes of harmonics 0 to 50 and their phases in degrees against
// a sine at the start of the period.
Spectrum Dft(const std::vector<double>& w)
{
    Spectrum s{std::vector<double>(51), std::vector<double>(51)};
    const double n = static_cast<double>(w.size());
    for (size_t h = 0; h < 51; ++h) {
        double re = 0;
        double im = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            const double angle = 2 * kPi * static_cast<double>(h * k) / n;
            re += w[k] * std::sin(angle);
            im += w[k] * std::cos(angle);
        }
        // x = sqrt2 A sin(h w t + phi): re = n A cos(phi) / sqrt2, im = n A sin(phi) / sqrt2.
        s.amplitude[h] = h == 0 ? std::fabs(std::accumulate(w.begin(), w.end(), 0.0)) / n
                                : std::hypot(re, im) * std::sqrt(2.0) / n;
        s.phase[h] = std::atan2(im, re) * 180 / kPi;
    }
    return s;
}

double AngleDifference(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360);
    return std::min(d, 360 - d);
}

TEST(RecordingFiles, SpectraMatchTheWaveforms)
{
    struct Case {
        const char* waveform;
        const char* amplitudes;
        const char* phases;
    };
    const Case cases[] = {
        {"Voltage", "Voltage Harmonics", "Voltage Harmonics Phase"},
        {"Current", "Current Harmonics", "Current Harmonic Phase"},
    };
    for (const Case& c : cases) {
        const Spectrum expected = Dft(Load(c.waveform));
        const auto amplitudes = Load(c.amplitudes);
        const auto phases = Load(c.phases);
        ASSERT_EQ(amplitudes.size(), 51u);
        ASSERT_EQ(phases.size(), 51u);
        for (size_t h = 0; h < 51; ++h) {
            EXPECT_NEAR(std::fabs(amplitudes[h]), expected.amplitude[h], 1e-9) << c.amplitudes << " " << h;
            if (h > 0 && expected.amplitude[h] > 1e-6) {
                EXPECT_LT(AngleDifference(phases[h], expected.phase[h]), 1e-6) << c.phases << " " << h;
            }
        }
    }
    const auto voltage = Load("Voltage Harmonics");
    EXPECT_NEAR(voltage[1], 120, 0.1);
    EXPECT_LT(voltage[3], 0.02 * voltage[1]); // a few tenths of a percent of distortion
    EXPECT_GT(voltage[3], 0.001 * voltage[1]);
    const auto current = Load("Current Harmonics");
    EXPECT_GT(current[3], 0.5 * current[1]); // the rectifier's large third harmonic
    EXPECT_GT(current[5], 0.2 * current[1]);
    EXPECT_LT(current[2], 1e-6);             // no even harmonics
}

TEST(RecordingFiles, NeutralCarriesTheTriplenHarmonics)
{
    const auto phase = Load("Current Harmonics");
    const auto phaseAngles = Load("Current Harmonic Phase");
    const auto neutral = Load("Neutral Current Harmonics");
    const auto neutralAngles = Load("Neutral Current Harmonics Phase");
    ASSERT_EQ(neutral.size(), 51u);
    ASSERT_EQ(neutralAngles.size(), 51u);
    for (size_t h = 0; h < 51; ++h) {
        if (h > 0 && h % 3 == 0) {
            EXPECT_NEAR(neutral[h], 3 * phase[h], 1e-12) << h;
            EXPECT_EQ(neutralAngles[h], phaseAngles[h]) << h;
        } else {
            EXPECT_EQ(neutral[h], 0) << h;
        }
    }
}

// Without any file in the working directory and no ACSRC_DATA_DIR, the
// simulator still finds the files the build generated.
TEST(RecordingFiles, SimulatorFindsTheBuildTreeFiles)
{
    ScopedWorkingDirectory dir;
    ScopedEnvironment noDataDir("ACSRC_DATA_DIR", nullptr);
    ScopedScriptedPrompt prompt;
    CACPowerSourceSimulator sim;
    ASSERT_EQ(sim.Open(), 0);
    std::vector<double> values(4096);
    EXPECT_EQ(sim.FetchVoltageWaveform(values.data(), 4096), 666);
    EXPECT_EQ(sim.FetchCurrentHarmonics(values.data(), 51), 51);
    EXPECT_TRUE(prompt.Messages().empty());
}

} // namespace
