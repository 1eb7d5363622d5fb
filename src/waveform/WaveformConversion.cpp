/*
 * SamplesToHarmonics applies gain, noise and clipping to the samples, runs Fft, and turns the
 * first 50 bins into amplitudes and phases; it writes only the harmonics. HarmonicsToSamples sums
 * the sines directly and normalises the result; it writes only the samples. Neither function calls
 * the other.
 */
#include "waveform/WaveformConversion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "waveform/Fft.h"
#include "waveform/RandomSource.h"

namespace {

constexpr double kTwoPi = 6.283185307178;
constexpr double kDegrees = 180.0 / std::numbers::pi;

double Limit(double value, double limit) { return std::max(-limit, std::min(value, limit)); }

} // namespace

bool SamplesToHarmonics(WaveformData& data, CRandomSource& random)
{
    std::vector<double> real(WAVE_SAMPLE_COUNT);
    std::vector<double> imag(WAVE_SAMPLE_COUNT, 0.0);
    // For example, scale 200 and clip level 50 give a gain of 2 and a limit of 1.0.
    const double gain = data.scale / 100;
    const double limit = gain * data.clipLevel / 100;
    random.Reseed();
    for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k) {
        const double r = random.Next();
        // 0.5 - r / 32767 lies between -0.5 and 0.5, so noise 100 adds at most 0.5 in either
        // direction.
        const double value =
            data.samples[k] * gain + data.noise / 100 * (0.5 - r / CRandomSource::MAX_VALUE);
        real[k] = Limit(value, limit);
    }
    // No harmonic is written before this point, so a failure leaves the data unchanged.
    if (!Fft(real, imag))
        return false;

    data.amplitudes[0] = real[0] / WAVE_SAMPLE_COUNT;
    data.phases[0] = 0;
    for (size_t n = 1; n < WAVE_HARMONIC_COUNT; ++n) {
        // A sine of amplitude A gives a bin magnitude of A * 1024 / 2, so doubling and dividing by
        // 1024 recovers A.
        data.amplitudes[n] = std::hypot(real[n], imag[n]) * 2 / WAVE_SAMPLE_COUNT;
        double phase = std::atan2(imag[n], real[n]) * kDegrees + 90;
        // atan2 gives -180 to 180 and the shift raises it to -90 to 270; for example 200 becomes
        // -160.
        if (phase > 180)
            phase -= 360;
        data.phases[n] = phase;
    }
    return true;
}

void HarmonicsToSamples(WaveformData& data)
{
    double highest = 0;
    double lowest = 0;
    for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k) {
        double sum = data.amplitudes[0];
        for (size_t n = 1; n < WAVE_HARMONIC_COUNT; ++n) {
            sum += data.amplitudes[n] *
                   std::sin(data.phases[n] / kDegrees + static_cast<double>(n * k) * kTwoPi / WAVE_SAMPLE_COUNT);
            // The extremes follow every partial sum within each sample, not only the final one,
            // and start at 0.
            highest = std::max(highest, sum);
            lowest = std::min(lowest, sum);
        }
        data.samples[k] = sum;
    }
    const double peak = std::max(std::fabs(highest), std::fabs(lowest));
    // All-zero harmonics leave all-zero samples, and returning here avoids a division by zero.
    if (peak == 0)
        return;
    for (double& sample : data.samples)
        sample /= peak;
}
