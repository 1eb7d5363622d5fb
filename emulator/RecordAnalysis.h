#pragma once
// What the source computes from one acquired record: the scalar results over
// a whole number of cycles of the fundamental, the harmonics (by FFT of that
// span resampled to a power of two), percentiles and threshold-crossing times.
// Times are seconds from the first sample of the record; a crossing that does
// not exist is reported as 9.91e37.

#include <cstddef>
#include <vector>

struct ScalarResults {
    double voltsDc = 0, voltsAc = 0, voltsAcDc = 0;
    double ampsDc = 0, ampsAc = 0, ampsAcDc = 0;
    double power = 0;     // real power, W
    double apparent = 0;  // VA
    double reactive = 0;  // VAR
    double powerFactor = 1;
    double dcPower = 0;   // Vdc x Idc
    double peakAmps = 0;
    double crestFactor = 0;
    double frequency = 0;
};

struct HarmonicSpectrum {
    static constexpr int kCount = 51;    // 0 (DC) to 50
    std::vector<double> magnitude;       // RMS of each harmonic; DC as its absolute value
    std::vector<double> phase;           // radians, sine convention, at the span's start
    double thd = 0;                      // percent of the fundamental
};

class CRecordAnalysis {
public:
    // Number of samples in the whole number of cycles at the start of a
    // record of n samples; n when not even one cycle fits.
    static size_t CycleSpan(size_t n, double interval, double frequency);

    static ScalarResults Scalars(const std::vector<double>& volts, const std::vector<double>& amps, double interval,
                                 double frequency);
    static HarmonicSpectrum Harmonics(const std::vector<double>& samples, double interval, double frequency);
    // Phases in degrees relative to a reference fundamental (h x its phase is
    // taken off harmonic h), in (-180, 180].
    static std::vector<double> RelativePhases(const HarmonicSpectrum& spectrum, double referencePhase);

    // The value below which percent of the samples lie (0: minimum, 100: maximum).
    static double Rank(std::vector<double> samples, double percent);
    // The time of the n-th (1-based) upward crossing of threshold.
    static double CrossingTime(const std::vector<double>& samples, double interval, double threshold, int n);
    // The first time after start when the absolute value rises above threshold
    // and stays above it for at least minWidth seconds.
    static double AbsoluteCrossingTime(const std::vector<double>& samples, double interval, double threshold,
                                       double start, double minWidth);
};
