/*
 * Computes the displayed and downloaded points from the data set without changing it. The
 * generator is reseeded at the start of every call.
 */
#include "waveform/WaveformModifiers.h"

#include <algorithm>

#include "waveform/RandomSource.h"

std::vector<WavePoint> ApplyModifiers(const WaveformData& data, WaveXAxis axis, CRandomSource& random)
{
    const bool harmonics = data.displayMode == WAVE_MODE_HARMONICS;
    const size_t length = harmonics ? WAVE_HARMONIC_COUNT : WAVE_SAMPLE_COUNT;
    const double gain = data.scale / 100;
    // The clip limit is taken from the scaled amplitude. Example: scale 150 and clip 80 give gain
    // 1.5 and limit 1.2, so a sample of 1 with no noise shows 1.2.
    const double limit = gain * data.clipLevel / 100;
    random.Reseed();

    std::vector<WavePoint> points(length);
    for (size_t i = 0; i < length; ++i) {
        const double index = static_cast<double>(i);
        const double x = axis == WaveXAxis::Degrees ? index * 360 / static_cast<double>(length) : index;
        double y;
        if (harmonics) {
            y = data.amplitudes[i] * gain;
        } else {
            // A random number is drawn only for samples. A harmonics display gets no noise and no
            // clipping.
            const double r = random.Next();
            // Example: noise 50 gives +0.5 at r = 0 and -0.5 at r = MAX_VALUE, added after
            // scaling.
            y = data.samples[i] * gain + data.noise / 100 * (1 - 2 * r / CRandomSource::MAX_VALUE);
            y = std::max(-limit, std::min(y, limit));
        }
        points[i] = {x, y};
    }
    return points;
}
