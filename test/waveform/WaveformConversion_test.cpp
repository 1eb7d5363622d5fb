/*
 * Checks the conversions between a waveform's stored samples and its harmonic amplitudes and
 * phases, and the display points built from them. SamplesToHarmonics applies scale, clip level and
 * noise to the samples, reseeding once and drawing one ScriptedRandom value per sample.
 * HarmonicsToSamples rebuilds samples divided by the largest partial sum. ApplyModifiers returns
 * one point per sample or harmonic and must leave the stored samples unchanged.
 */
#include "waveform/WaveformConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ScriptedRandom.h"
#include "waveform/WaveformModifiers.h"
#include "waveform/WaveformShape.h"

namespace {

constexpr double kPi = std::numbers::pi;

// One sample of a sine completing harmonic cycles over WAVE_SAMPLE_COUNT samples and starting at
// phaseDegrees.
double SineSample(size_t k, int harmonic, double phaseDegrees)
{
    return std::sin(phaseDegrees * kPi / 180 + harmonic * 2 * kPi * static_cast<double>(k) / WAVE_SAMPLE_COUNT);
}

// r = 16383.5 would give no noise; the sequence 0 / 32767 gives the extremes.
ScriptedRandom NoNoise() { return ScriptedRandom({0}); }

TEST(SamplesToHarmonics, SineOfAnyPhaseGoesToHarmonicsAndBackUnchanged)
{
    struct {
        int harmonic;
        double phase;
    } const cases[] = {{1, 0}, {1, 30}, {1, 90}, {3, -120}, {7, 179}, {2, 180}, {49, 45}};
    for (const auto& c : cases) {
        WaveformData data;
        for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
            data.samples[k] = SineSample(k, c.harmonic, c.phase);
        const auto original = data.samples;
        ScriptedRandom random = NoNoise();
        ASSERT_TRUE(SamplesToHarmonics(data, random));

        for (int n = 0; n < WAVE_HARMONIC_COUNT; ++n)
            EXPECT_NEAR(data.amplitudes[static_cast<size_t>(n)], n == c.harmonic ? 1 : 0, 1e-4)
                << "harmonic " << n << " of " << c.harmonic;
        // -180 and 180 are the same phase.
        const double phase = data.phases[static_cast<size_t>(c.harmonic)];
        // std::remainder folds the difference into [-180, 180], so an expected 180 would also
        // match -180; the next two checks then demand the (-180, 180] range.
        EXPECT_NEAR(std::remainder(phase - c.phase, 360), 0, 0.05) << c.harmonic << " " << c.phase;
        EXPECT_GT(phase, -180);
        EXPECT_LE(phase, 180);

        HarmonicsToSamples(data);
        for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
            ASSERT_NEAR(data.samples[k], original[k], 1e-3) << "sample " << k << " phase " << c.phase;
    }
}

TEST(SamplesToHarmonics, DcTermIsTheSignedMean)
{
    for (double offset : {0.25, -0.25}) {
        WaveformData data;
        for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
            data.samples[k] = offset + 0.75 * SineSample(k, 1, 0);
        const auto original = data.samples;
        ScriptedRandom random = NoNoise();
        ASSERT_TRUE(SamplesToHarmonics(data, random));
        // The mean of the offset plus a whole-period sine is the offset, so the DC amplitude keeps
        // its sign: -0.25 stays negative, with phase 0.
        EXPECT_NEAR(data.amplitudes[0], offset, 1e-9);
        EXPECT_EQ(data.phases[0], 0);
        EXPECT_NEAR(data.amplitudes[1], 0.75, 1e-4);

        HarmonicsToSamples(data); // the peak of 1 keeps the scale
        for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
            ASSERT_NEAR(data.samples[k], original[k], 1e-3) << offset << " sample " << k;
    }
}

TEST(SamplesToHarmonics, AppliesScaleClipAndHalfTheNoise)
{
    // The expected values read scale, clip and noise as percentages. Scale 50 halves the unit
    // sine's fundamental. Noise 10 with r = 0 shifts every sample by +0.05, half of 10%, which
    // appears as the DC term.
    struct {
        double scale;
        double clip;
        double noise;
        int random;
        double dc;
        double fundamental;
    } const cases[] = {
        {50, 100, 0, 0, 0, 0.5},          // scale
        {100, 150, 10, 0, 0.05, 1},       // r = 0: +noise/2
        {100, 150, 10, 32767, -0.05, 1},  // r = 32767: -noise/2
        {100, 100, 10, 0, 0.0466362284, 0.9933393520}, // the shifted sine is clipped at 1
        {100, 0, 0, 0, 0, 0},             // clipped to nothing
    };
    for (const auto& c : cases) {
        WaveformData data;
        GenerateShapeSamples(WaveShape::Sine, 0, data.samples);
        data.scale = c.scale;
        data.clipLevel = c.clip;
        data.noise = c.noise;
        ScriptedRandom random({c.random});
        ASSERT_TRUE(SamplesToHarmonics(data, random));
        EXPECT_NEAR(data.amplitudes[0], c.dc, 1e-9) << c.scale << " " << c.clip << " " << c.noise;
        EXPECT_NEAR(data.amplitudes[1], c.fundamental, 1e-4) << c.scale << " " << c.clip << " " << c.noise;
        // There is one draw per sample and one reseed per call, even when noise is 0.
        EXPECT_EQ(random.draws, WAVE_SAMPLE_COUNT);
        EXPECT_EQ(random.reseeds, 1);
    }
}

TEST(HarmonicsToSamples, NormalisesByTheLargestPartialSum)
{
    // sin t + sin(3t)/3 peaks at 0.9428; the partial sum sin t alone reaches
    // 1, so the samples are divided by 1 and keep their shape and size.
    WaveformData data;
    data.amplitudes[1] = 1;
    data.amplitudes[3] = 1.0 / 3;
    HarmonicsToSamples(data);
    // Sample 128 of 1024 is t = pi / 4, and the largest partial sum is 1, so the value is the
    // plain sum of both harmonics.
    EXPECT_NEAR(data.samples[128], std::sin(kPi / 4) + std::sin(3 * kPi / 4) / 3, 1e-9);

    // A single harmonic of amplitude 0.5 and phase 90 becomes a cosine of peak 1.
    data = WaveformData();
    data.amplitudes[2] = 0.5;
    data.phases[2] = 90;
    // The only partial sum peaks at 0.5, so dividing by it doubles the amplitude; phase 90 turns
    // the sine into a cosine, checked every 37th sample.
    HarmonicsToSamples(data);
    for (size_t k = 0; k < WAVE_SAMPLE_COUNT; k += 37)
        ASSERT_NEAR(data.samples[k], SineSample(k, 2, 90), 1e-9) << k;
}

TEST(HarmonicsToSamples, AllZeroHarmonicsGiveAllZeroSamples)
{
    WaveformData data;
    data.samples.fill(0.5);
    // Samples start at 0.5 and must all become exactly 0, so a zero largest partial sum neither
    // leaves old values nor yields a non-finite one.
    HarmonicsToSamples(data);
    for (double sample : data.samples)
        ASSERT_EQ(sample, 0);
}

TEST(HarmonicsToSamples, SquareSeriesPeaksBelowOne)
{
    WaveformData data;
    GenerateShapeHarmonics(WaveShape::Square, data.amplitudes, data.phases);
    HarmonicsToSamples(data);
    double peak = 0;
    for (double sample : data.samples)
        peak = std::max(peak, std::fabs(sample));
    // The partial sums overshoot the finished square wave.
    EXPECT_GT(peak, 0.9);
    EXPECT_LT(peak, 1);
    // Samples 256 and 768 are a quarter and three quarters through the period, the middles of the
    // high and low halves.
    EXPECT_GT(data.samples[256], 0.7);
    EXPECT_LT(data.samples[768], -0.7);
}

TEST(Modifiers, SamplesDisplay)
{
    struct {
        const char* name;
        double scale;
        double clip;
        double noise;
        std::vector<int> random;
        std::vector<std::pair<size_t, double>> points;
    } const cases[] = {
        {"Unchanged", 100, 100, 0, {0}, {{0, 0}, {256, 1}, {768, -1}}},
        {"ClipHalf", 100, 50, 0, {0}, {{256, 0.5}, {768, -0.5}, {100, 0.5}, {16, std::sin(2 * kPi * 16 / 1024)}}},
        {"ScaleTwiceClipsRelativeToScaledPeak", 200, 100, 0, {0}, {{256, 2}, {768, -2}, {128, 2 * std::sin(kPi / 4)}}},
        {"NoiseAtBothEnds", 100, 150, 10, {0, 32767}, {{0, 0.1}, {1, std::sin(2 * kPi / 1024) - 0.1}}},
        {"NoiseIsClippedToo", 100, 100, 10, {0}, {{256, 1}}},
    };
    // Worked points on a unit sine: at clip 50, sample 100 is sin(2 pi x 100 / 1024), about 0.58,
    // and is cut to 0.5, while sample 16 at about 0.098 stays. At scale 200 the peak of 2 survives
    // clip 100. With noise 10 the values 0 and 32767 alternate, so sample 0 gets +0.1 and sample 1
    // gets -0.1: the full noise, not the half that SamplesToHarmonics adds.
    for (const auto& c : cases) {
        WaveformData data;
        GenerateShapeSamples(WaveShape::Sine, 0, data.samples);
        data.scale = c.scale;
        data.clipLevel = c.clip;
        data.noise = c.noise;
        const auto stored = data.samples;
        ScriptedRandom random(c.random);
        const std::vector<WavePoint> points = ApplyModifiers(data, WaveXAxis::Samples, random);
        ASSERT_EQ(points.size(), static_cast<size_t>(WAVE_SAMPLE_COUNT)) << c.name;
        for (const auto& [index, value] : c.points) {
            EXPECT_EQ(points[index].x, static_cast<double>(index)) << c.name;
            EXPECT_NEAR(points[index].y, value, 1e-12) << c.name << " point " << index;
        }
        EXPECT_EQ(random.reseeds, 1);
        EXPECT_EQ(random.draws, WAVE_SAMPLE_COUNT);
        // Building display points must leave the stored samples exactly as they were.
        EXPECT_EQ(data.samples, stored) << c.name;
    }
}

TEST(Modifiers, HarmonicsDisplayAndDegrees)
{
    WaveformData data;
    data.displayMode = WAVE_MODE_HARMONICS;
    data.amplitudes[1] = 0.8;
    data.scale = 50;
    data.noise = 100;
    ScriptedRandom random({0});
    const std::vector<WavePoint> points = ApplyModifiers(data, WaveXAxis::Degrees, random);
    ASSERT_EQ(points.size(), static_cast<size_t>(WAVE_HARMONIC_COUNT));
    // In harmonics mode there is one point per harmonic: scale 50 halves 0.8 to 0.4, noise 100
    // draws nothing, and on the degree axis index 1 sits at 7.2.
    EXPECT_EQ(points[1].x, 7.2);
    EXPECT_EQ(points[1].y, 0.4);
    EXPECT_EQ(points[2].y, 0);
    EXPECT_EQ(random.draws, 0);

    data.displayMode = WAVE_MODE_SAMPLES;
    const std::vector<WavePoint> samples = ApplyModifiers(data, WaveXAxis::Degrees, random);
    // In samples mode the degree axis is index x 360 / 1024: 512 gives 180, and the last sample
    // stays short of 360.
    EXPECT_EQ(samples[512].x, 180);
    EXPECT_EQ(samples[1023].x, 1023 * 360.0 / 1024);
}

} // namespace
