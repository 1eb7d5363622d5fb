/*
 * Builds one period of each list shape, either as samples or as a harmonic series whose phases are
 * all zero. GenerateShape fills only one of these two forms.
 */
#include "waveform/WaveformShape.h"

#include <algorithm>
#include <cmath>

namespace {

// The program's value of 2*pi for shapes.
constexpr double kTwoPi = 6.283185307178;

// Harmonics 1, 3, 5, ..., 17 of the triangle.
constexpr double kTriangleAmplitudes[] = {0.811, 0.09, 0.032, 0.017, 0.01, 0.007, 0.005, 0.004, 0.003};

} // namespace

void GenerateShapeSamples(WaveShape shape, double parameter, std::span<double> samples)
{
    const int n = static_cast<int>(samples.size());
    if (n == 0)
        return;
    const double count = n;
    for (int i = 0; i < n; ++i) {
        double value = 0;
        switch (shape) {
        case WaveShape::Sine:
            value = std::sin(kTwoPi * i / count);
            break;
        case WaveShape::Triangle: {
            const double d = 4.0 * i / count;
            // Example with n = 1024: i from 0 to 255 rises from 0, i from 256 to 767 falls from 1
            // toward -1, and the rest climbs back toward 0.
            if (i < n / 4)
                value = d;
            else if (i < 3 * n / 4)
                value = 2 - d;
            else
                value = d - 4;
            break;
        }
        case WaveShape::Square:
            value = i < n / 2 ? 1 : -1;
            break;
        case WaveShape::Pulse: {
            // Example: parameter 25 with n = 1024 gives width 256. Samples 0 to 255 are 1, samples
            // 512 to 767 are -1, and all others are 0.
            const double width = count * std::min(parameter, 50.0) * 0.01;
            if (i < n / 2)
                value = i < width ? 1 : 0;
            else
                value = i < n / 2 + width ? -1 : 0;
            break;
        }
        case WaveShape::SteppedSine: {
            // The small guard makes a peak that falls a hair short of a step
            // still reach it; it points away from zero so that the negative
            // half mirrors the positive half.
            const double d = std::max(parameter / 2, 1.0);
            const double sine = std::sin(kTwoPi * i / count);
            value = std::trunc(d * sine + std::copysign(0.0005, sine)) / d;
            break;
        }
        }
        samples[static_cast<size_t>(i)] = value;
    }
}

void GenerateShapeHarmonics(WaveShape shape, std::span<double> amplitudes, std::span<double> phases)
{
    // Index h holds harmonic h. Index 0 is never set by any shape, so it stays 0 after this fill.
    std::fill(amplitudes.begin(), amplitudes.end(), 0.0);
    std::fill(phases.begin(), phases.end(), 0.0);
    const size_t n = amplitudes.size();
    switch (shape) {
    case WaveShape::Sine:
        // The n guards here and in the loops below keep short spans in bounds.
        if (n > 1)
            amplitudes[1] = 1;
        break;
    case WaveShape::Triangle:
        for (size_t k = 0; k < std::size(kTriangleAmplitudes) && 2 * k + 1 < n; ++k)
            amplitudes[2 * k + 1] = kTriangleAmplitudes[k];
        break;
    case WaveShape::Square:
    case WaveShape::Pulse:
    case WaveShape::SteppedSine:
        for (size_t h = 1; h < n; h += 2)
            amplitudes[h] = 1.0 / static_cast<double>(h);
        break;
    }
}

void GenerateShape(WaveShape shape, ShapeForm form, double parameter, WaveformData& data)
{
    if (form == ShapeForm::Samples)
        GenerateShapeSamples(shape, parameter, data.samples);
    else
        GenerateShapeHarmonics(shape, data.amplitudes, data.phases);
}
