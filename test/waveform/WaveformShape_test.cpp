/*
 * Checks the built-in shapes. GenerateShapeSamples fills the 1024 samples of each shape, checked
 * at key indices, as sets of levels and by symmetry. GenerateShapeHarmonics fills the amplitude
 * and phase series. GenerateShape writes only the form it is asked for into a WaveformData.
 */
#include "waveform/WaveformShape.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<double> Samples(WaveShape shape, double parameter)
{
    // Prefilled with 99, outside -1 to 1, so an index the generator skips would show in the
    // checks.
    std::vector<double> samples(WAVE_SAMPLE_COUNT, 99.0);
    GenerateShapeSamples(shape, parameter, samples);
    return samples;
}

struct SampleCase {
    const char* name;
    WaveShape shape;
    double parameter;
    std::vector<std::pair<size_t, double>> points; // index, value
};

class ShapeSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(ShapeSamples, ValuesAtKeyIndices)
{
    const std::vector<double> samples = Samples(GetParam().shape, GetParam().parameter);
    for (const auto& [index, value] : GetParam().points)
        EXPECT_NEAR(samples[index], value, 1e-12) << "sample " << index;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeSamples,
    testing::Values(
        SampleCase{"Sine", WaveShape::Sine, 0, {{0, 0}, {128, 0.70710678118654757}, {256, 1}, {512, 0}, {768, -1}}},
        SampleCase{"Triangle",
                   WaveShape::Triangle,
                   0,
                   {{0, 0}, {128, 0.5}, {255, 0.99609375}, {256, 1}, {512, 0}, {767, -0.99609375}, {768, -1},
                    {1023, -0.00390625}}},
        SampleCase{"Square", WaveShape::Square, 0, {{0, 1}, {511, 1}, {512, -1}, {1023, -1}}},
        SampleCase{"PulseQuarter",
                   WaveShape::Pulse,
                   25,
                   {{0, 1}, {255, 1}, {256, 0}, {511, 0}, {512, -1}, {767, -1}, {768, 0}, {1023, 0}}},
        SampleCase{"PulseDutyBelowOneSample", WaveShape::Pulse, 0.001, {{0, 1}, {1, 0}, {512, -1}, {513, 0}}},
        SampleCase{"SteppedSineTwoSteps",
                   WaveShape::SteppedSine,
                   2,
                   {{0, 0}, {100, 0}, {250, 0}, {256, 1}, {512, 0}, {700, 0}, {768, -1}}},
        SampleCase{"SteppedSineFourSteps",
                   WaveShape::SteppedSine,
                   4,
                   {{0, 0}, {80, 0}, {90, 0.5}, {256, 1}, {850, -0.5}, {768, -1}}}),
    [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// Each step count must give exactly this set of levels over the period; a count of 1 gives the
// same set as 2.
TEST(ShapeSamples, SteppedSineLevels)
{
    struct {
        double steps;
        std::set<double> levels;
    } const cases[] = {
        {2, {-1, 0, 1}},
        {4, {-1, -0.5, 0, 0.5, 1}},
        {1, {-1, 0, 1}}, // fewer than 2 steps count as 2
    };
    for (const auto& c : cases) {
        const std::vector<double> samples = Samples(WaveShape::SteppedSine, c.steps);
        EXPECT_EQ(std::set<double>(samples.begin(), samples.end()), c.levels) << c.steps;
        // The negative half mirrors the positive half.
        for (size_t i = 1; i < 512; ++i)
            ASSERT_EQ(samples[1024 - i], -samples[i]) << c.steps << " sample " << i;
    }
}

// At duty 50 the pulse already equals the square wave exactly, and a larger duty gives the same
// square rather than a wider pulse.
TEST(ShapeSamples, PulseOfHalfDutyOrMoreIsASquare)
{
    const std::vector<double> square = Samples(WaveShape::Square, 0);
    EXPECT_EQ(Samples(WaveShape::Pulse, 50), square);
    EXPECT_EQ(Samples(WaveShape::Pulse, 60), square);
}

TEST(ShapeHarmonics, SeriesOfEachShape)
{
    // Index n holds harmonic n, with 0 as the DC term. Square, pulse and stepped sine all expect
    // 1/n at odd n and 0 elsewhere. The sine expects only harmonic 1, and the triangle the nine
    // listed odd amplitudes, compared exactly.
    std::vector<double> oddInverse(WAVE_HARMONIC_COUNT, 0.0);
    for (size_t n = 1; n < oddInverse.size(); n += 2)
        oddInverse[n] = 1.0 / static_cast<double>(n);
    std::vector<double> sine(WAVE_HARMONIC_COUNT, 0.0);
    sine[1] = 1;
    std::vector<double> triangle(WAVE_HARMONIC_COUNT, 0.0);
    const double triangleOdd[] = {0.811, 0.09, 0.032, 0.017, 0.01, 0.007, 0.005, 0.004, 0.003};
    for (size_t k = 0; k < 9; ++k)
        triangle[2 * k + 1] = triangleOdd[k];

    const std::pair<WaveShape, std::vector<double>> cases[] = {
        {WaveShape::Sine, sine},          {WaveShape::Triangle, triangle},       {WaveShape::Square, oddInverse},
        {WaveShape::Pulse, oddInverse},   {WaveShape::SteppedSine, oddInverse},
    };
    for (const auto& [shape, expected] : cases) {
        // Both outputs start at 7, so every entry must be overwritten, and every phase must come
        // out 0.
        std::vector<double> amplitudes(WAVE_HARMONIC_COUNT, 7.0), phases(WAVE_HARMONIC_COUNT, 7.0);
        GenerateShapeHarmonics(shape, amplitudes, phases);
        EXPECT_EQ(amplitudes, expected) << static_cast<int>(shape);
        EXPECT_EQ(phases, std::vector<double>(WAVE_HARMONIC_COUNT, 0.0));
    }
}

TEST(ShapeHarmonics, GenerateShapeFillsOnlyTheChosenForm)
{
    WaveformData data;
    data.samples.fill(0.25);
    // With the harmonics form only the series changes: amplitude 3 becomes 1/3 while the samples
    // keep 0.25. The samples form below then leaves the amplitudes at 0.5.
    GenerateShape(WaveShape::Square, ShapeForm::Harmonics, 0, data);
    EXPECT_EQ(data.amplitudes[3], 1.0 / 3);
    EXPECT_EQ(data.samples[700], 0.25);

    data.amplitudes.fill(0.5);
    GenerateShape(WaveShape::Square, ShapeForm::Samples, 0, data);
    EXPECT_EQ(data.samples[700], -1);
    EXPECT_EQ(data.amplitudes[3], 0.5);
}

} // namespace
