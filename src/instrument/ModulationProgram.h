#pragma once
// The timing and the point lists of a synthesized modulation program.
//
// The source has no modulation of its own, so the driver plays one period
// of the modulation with its transient machinery: a list of at most 100
// voltage or frequency points stepped through forever (slow modulation), or
// pulse mode switching between two levels with a programmed slew (fast
// modulation, above 200 Hz). The period is quantised to whole multiples of
// the list's dwell unit so that n points of dwell m units fill it.

#include <optional>
#include <string>

class CModulationProgram {
public:
    static constexpr double kDwellUnit = 0.000200296296296; // seconds
    static constexpr int kMaxListPoints = 100;
    static constexpr double kPulseThresholdHz = 200;
    static constexpr double kPulseLevelFactor = 1.28022;
    static constexpr double kSlewFactor = 2.56044;
    static constexpr double kSlewTimeFactor = 0.668;
    static constexpr double kSineArgumentFactor = 6.2831853;
    static constexpr double kDcFrequencyFloor = 0.001; // Hz, sources with DC offset
    static constexpr double kAcFrequencyFloor = 45;    // Hz, the others

    struct Timing {
        long long multiplier; // m: dwell units per point
        int points;           // n
        double period;        // P = m * n * dwell unit, seconds
        double dwell;         // P / n
        bool pulse;           // pulse program (rate above 200 Hz), else list program
    };

    // The smallest m >= 1 for which n = trunc(T / (m * dwell unit)) is at
    // most 100, with T = 1 / rate. Nothing when the rate is not above 0, or
    // so high that not even one dwell unit fits in its period, or so low that
    // m would not fit a 64-bit integer.
    static std::optional<Timing> Quantize(double rate);

    // "LIST:VOLT " and the n points volts + depth * sin(i * 2pi / n), each
    // "%s %8.3f" behind "" (first) or ","; a negative level is written as 0.
    static std::string VoltageList(double volts, double depth, int points);
    // "LIST:FREQ " and the n points hertz + depth * sin(i * 2pi / n), each
    // "%s %.2f" (twoDecimals) or "%s %8.3g"; a point below floor is written
    // as floor.
    static std::string FrequencyList(double hertz, double depth, int points, double floor, bool twoDecimals);
};
