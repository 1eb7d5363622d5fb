/*
 * Computes measurement results from one sampled record of voltage and current. CycleSpan picks the
 * leading samples that hold a whole number of fundamental cycles, and Scalars averages over that
 * span. Harmonics resamples up to 16 cycles onto a power-of-two grid so that each harmonic falls
 * on an exact FFT bin. RelativePhases re-expresses those phases against a reference fundamental.
 * Rank, CrossingTime and AbsoluteCrossingTime work on single waveforms and return kNotANumber when
 * no answer exists; every function is static and uses only its arguments.
 */
#include "RecordAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "Fft.h"
#include "SourceSettings.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
// At most 16 cycles are transformed at 128 or more points each, so harmonic 50, at bin 50 x
// cycles, stays below the Nyquist bin at points/2, which is at least 64 x cycles.
constexpr int kMaxHarmonicCycles = 16;
constexpr int kPointsPerCycle = 128;

double Interpolate(const std::vector<double>& samples, double position)
{
    const double clamped = std::clamp(position, 0.0, static_cast<double>(samples.size() - 1));
    const size_t index = std::min(static_cast<size_t>(clamped), samples.size() - 1);
    if (index + 1 >= samples.size())
        return samples[index];
    const double weight = clamped - static_cast<double>(index);
    return samples[index] + (samples[index + 1] - samples[index]) * weight;
}

double MeasuredFrequency(const std::vector<double>& volts, double interval, double mean)
{
    // Upward crossings of the mean, with a little hysteresis against noise.
    double peak = 0;
    for (double v : volts)
        peak = std::max(peak, std::fabs(v - mean));
    if (peak <= 0)
        return 0;
    // A crossing counts only after the signal has dipped more than 5% of the peak deviation below
    // the mean, so noise jittering around the mean is not counted twice.
    const double band = peak * 0.05;
    bool armed = false;
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t k = 1; k < volts.size(); ++k) {
        const double a = volts[k - 1] - mean;
        const double b = volts[k] - mean;
        if (a < -band)
            armed = true;
        if (armed && a < 0 && b >= 0) {
            // Interpolation places the crossing inside the sample interval: a = -1 and b = 3 at k
            // = 10 give (9 + 0.25) x interval.
            const double time = (static_cast<double>(k - 1) + (-a) / (b - a)) * interval;
            if (first < 0)
                first = time;
            last = time;
            ++crossings;
            armed = false;
        }
    }
    // Fewer than two crossings cannot bound a period, and 0 tells the caller to fall back.
    if (crossings < 2 || last <= first)
        return 0;
    // n crossings span n - 1 periods: 5 crossings spread over 0.08 s give 4 / 0.08 = 50 Hz.
    return (crossings - 1) / (last - first);
}

double WrapDegrees(double degrees)
{
    // fmod keeps the sign of its input, so both ends are adjusted: 540 gives 180, -180 gives 180
    // and 190 gives -170.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped <= -180.0)
        wrapped += 360.0;
    if (wrapped > 180.0)
        wrapped -= 360.0;
    return wrapped;
}

} // namespace

size_t CRecordAnalysis::CycleSpan(size_t n, double interval, double frequency)
{
    if (frequency <= 0 || interval <= 0 || n == 0)
        return n;
    // The epsilon keeps a record holding exactly a whole number of cycles from losing one to
    // rounding.
    const double cycles = std::floor(static_cast<double>(n) * interval * frequency + 1e-9);
    if (cycles < 1)
        return n;
    // Example: 1100 samples at 0.1 ms of 60 Hz hold 6.6 cycles, floored to 6, so the span is
    // round(6 / (60 x 1e-4)) = 1000 samples.
    const size_t span = static_cast<size_t>(std::llround(cycles / (frequency * interval)));
    return std::clamp<size_t>(span, 1, n);
}

ScalarResults CRecordAnalysis::Scalars(const std::vector<double>& volts, const std::vector<double>& amps,
                                       double interval, double frequency)
{
    ScalarResults r;
    if (volts.empty())
        return r;
    // Sums run over the cycle span only, so a partial last cycle does not bias DC or RMS; amps
    // must hold at least span samples.
    const size_t span = CycleSpan(volts.size(), interval, frequency);
    double sv = 0, si = 0, svv = 0, sii = 0, svi = 0;
    for (size_t k = 0; k < span; ++k) {
        sv += volts[k];
        si += amps[k];
        svv += volts[k] * volts[k];
        sii += amps[k] * amps[k];
        svi += volts[k] * amps[k];
    }
    const double n = static_cast<double>(span);
    r.voltsDc = sv / n;
    r.ampsDc = si / n;
    r.voltsAcDc = std::sqrt(svv / n);
    r.ampsAcDc = std::sqrt(sii / n);
    // AC RMS is the total mean square minus the squared DC; clamping at 0 keeps rounding from
    // producing the square root of a tiny negative.
    r.voltsAc = std::sqrt(std::max(0.0, svv / n - r.voltsDc * r.voltsDc));
    r.ampsAc = std::sqrt(std::max(0.0, sii / n - r.ampsDc * r.ampsDc));
    r.power = svi / n;
    r.apparent = r.voltsAcDc * r.ampsAcDc;
    // Reactive power comes from the power triangle, so it is never negative and carries no sign.
    r.reactive = std::sqrt(std::max(0.0, r.apparent * r.apparent - r.power * r.power));
    // A record with no voltage or no current reports unity power factor.
    r.powerFactor = r.apparent > 0 ? r.power / r.apparent : 1.0;
    r.dcPower = r.voltsDc * r.ampsDc;
    // Peak current scans the whole record, not just the span.
    for (double a : amps)
        r.peakAmps = std::max(r.peakAmps, std::fabs(a));
    r.crestFactor = r.ampsAcDc > 0 ? r.peakAmps / r.ampsAcDc : 0.0;
    const double measured = MeasuredFrequency(volts, interval, r.voltsDc);
    // The requested frequency is used when the voltage has too few clean crossings to measure one.
    r.frequency = measured > 0 ? measured : frequency;
    return r;
}

HarmonicSpectrum CRecordAnalysis::Harmonics(const std::vector<double>& samples, double interval, double frequency)
{
    HarmonicSpectrum spectrum;
    spectrum.magnitude.assign(HarmonicSpectrum::kCount, 0.0);
    spectrum.phase.assign(HarmonicSpectrum::kCount, 0.0);
    if (samples.size() < 2)
        return spectrum;
    const double recordCycles = static_cast<double>(samples.size()) * interval * frequency;
    // With no fundamental or less than one recorded cycle, only DC is reported, as the absolute
    // mean of all samples.
    if (frequency <= 0 || recordCycles < 1) {
        double mean = 0;
        for (double s : samples)
            mean += s;
        spectrum.magnitude[0] = std::fabs(mean / static_cast<double>(samples.size()));
        return spectrum;
    }
    // Example: 20 recorded cycles give 16 transformed cycles, and 128 x 16 = 2048 points, already
    // a power of two.
    const int cycles = std::min(kMaxHarmonicCycles, static_cast<int>(std::floor(recordCycles + 1e-9)));
    size_t points = 1;
    while (points < static_cast<size_t>(kPointsPerCycle * cycles))
        points <<= 1;
    // Resample exactly `cycles` periods onto `points` samples.
    const double spanSamples = cycles / (frequency * interval);
    std::vector<std::complex<double>> data(points);
    for (size_t m = 0; m < points; ++m)
        data[m] = Interpolate(samples, spanSamples * static_cast<double>(m) / static_cast<double>(points));
    Fft(data);
    const double scale = 1.0 / static_cast<double>(points);
    spectrum.magnitude[0] = std::abs(data[0]) * scale;
    // DC's phase is 0 or pi, recording the sign of the mean.
    spectrum.phase[0] = data[0].real() < 0 ? kPi : 0.0;
    for (int h = 1; h < HarmonicSpectrum::kCount; ++h) {
        // Harmonic h completes h x cycles periods over the grid, so it lands exactly on that bin.
        const size_t bin = static_cast<size_t>(h * cycles);
        if (bin >= points / 2)
            break;
        const std::complex<double> x = data[bin] * scale;
        // x = A/2 * e^{j(phi - pi/2)} for A sin(wt + phi)
        spectrum.magnitude[h] = 2.0 * std::abs(x) / kSqrt2;
        spectrum.phase[h] = std::arg(x) + kPi / 2;
    }
    double others = 0;
    for (int h = 2; h < HarmonicSpectrum::kCount; ++h)
        others += spectrum.magnitude[h] * spectrum.magnitude[h];
    // THD is the root-sum-square of harmonics 2 to 50 as a percentage of the fundamental; bins
    // skipped by the break stay 0.
    spectrum.thd = spectrum.magnitude[1] > 0 ? 100.0 * std::sqrt(others) / spectrum.magnitude[1] : 0.0;
    return spectrum;
}

std::vector<double> CRecordAnalysis::RelativePhases(const HarmonicSpectrum& spectrum, double referencePhase)
{
    std::vector<double> degrees(spectrum.phase.size(), 0.0);
    // Harmonics at or below one millionth of the fundamental get phase 0 because their angle is
    // noise; the 1e-12 term keeps the threshold positive when the fundamental is zero.
    const double floor = 1e-6 * std::max(spectrum.magnitude.size() > 1 ? spectrum.magnitude[1] : 0.0, 1e-12);
    for (size_t h = 0; h < spectrum.phase.size(); ++h) {
        if (spectrum.magnitude[h] <= floor) {
            degrees[h] = 0;
            continue;
        }
        // Shifting the reference by theta moves harmonic h by h x theta, so that much is removed:
        // phase 1.0 rad at h = 3 with reference 0.2 leaves 0.4 rad, about 22.9 degrees.
        const double relative = h == 0 ? spectrum.phase[0] : spectrum.phase[h] - static_cast<double>(h) * referencePhase;
        degrees[h] = WrapDegrees(relative * 180.0 / kPi);
    }
    return degrees;
}

double CRecordAnalysis::Rank(std::vector<double> samples, double percent)
{
    if (samples.empty())
        return kNotANumber;
    std::sort(samples.begin(), samples.end());
    // Percent maps linearly onto sorted positions: with 5 samples, 50% gives position 2 (the
    // median) and 25% gives position 1; the vector is taken by value, so sorting leaves the
    // caller's data untouched.
    const double position = std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(samples.size() - 1);
    return Interpolate(samples, position);
}

double CRecordAnalysis::CrossingTime(const std::vector<double>& samples, double interval, double threshold, int n)
{
    int found = 0;
    for (size_t k = 1; k < samples.size(); ++k) {
        const double a = samples[k - 1];
        const double b = samples[k];
        // The counter advances only on an upward crossing (from strictly below to at or above), so
        // n counts from 1, and an n of 0 or less never matches.
        if (a < threshold && b >= threshold && ++found == n)
            return (static_cast<double>(k - 1) + (threshold - a) / (b - a)) * interval;
    }
    return kNotANumber;
}

double CRecordAnalysis::AbsoluteCrossingTime(const std::vector<double>& samples, double interval, double threshold,
                                             double start, double minWidth)
{
    // The search starts at the first sample at or after start, and never before index 1, so k - 1
    // stays valid.
    const size_t first = static_cast<size_t>(std::max(0.0, std::ceil(start / interval)));
    for (size_t k = std::max<size_t>(first, 1); k < samples.size(); ++k) {
        const double a = std::fabs(samples[k - 1]);
        const double b = std::fabs(samples[k]);
        if (!(a <= threshold && b > threshold))
            continue;
        const double time = (static_cast<double>(k - 1) + (threshold - a) / (b - a)) * interval;
        // The interpolated time can still fall before start when the rise begins in the preceding
        // interval, so it is checked again.
        if (time < start)
            continue;
        bool stays = true;
        // Every sample from k up to time + minWidth must stay above the threshold; one dip rejects
        // this rise and the search resumes at the next sample.
        for (size_t j = k; j < samples.size() && static_cast<double>(j) * interval <= time + minWidth; ++j)
            if (std::fabs(samples[j]) <= threshold) {
                stays = false;
                break;
            }
        if (stays)
            return time;
    }
    return kNotANumber;
}
