/*
 * Computes the quantised timing of a modulation period and builds the LIST:VOLT and LIST:FREQ
 * commands that step through one sine period.
 */
#include "instrument/ModulationProgram.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"

// Example: rate 1 Hz, so T = 1 s. The estimate is floor(49.43) = 49, giving a start of m = 48. n
// would be 104 at m = 48 and 101 at m = 49, both above 100, so m becomes 50 with n = 99. That
// gives a period of 0.99147 s and a dwell of 0.010015 s.
std::optional<CModulationProgram::Timing> CModulationProgram::Quantize(double rate)
{
    if (!(rate > 0))
        return std::nullopt;
    const double period = 1 / rate;
    const auto pointsFor = [&](long long m) { return std::trunc(period / (static_cast<double>(m) * kDwellUnit)); };
    if (!(pointsFor(1) >= 1))
        return std::nullopt; // also an infinite rate
    // n <= 100 means T / (m u) < 101: start just below that bound and step up.
    const double estimate = std::floor(period / (kDwellUnit * (kMaxListPoints + 1)));
    // Refuses estimates too large for the long long start value.
    if (!(estimate < 1e15))
        return std::nullopt;
    long long m = std::max(1LL, static_cast<long long>(estimate) - 1);
    while (pointsFor(m) > kMaxListPoints)
        ++m;
    const int n = static_cast<int>(pointsFor(m));
    const double programPeriod = static_cast<double>(m) * n * kDwellUnit;
    return Timing{m, n, programPeriod, programPeriod / n, rate > kPulseThresholdHz};
}

std::string CModulationProgram::VoltageList(double volts, double depth, int points)
{
    std::string list = "LIST:VOLT ";
    list.reserve(list.size() + static_cast<size_t>(std::max(points, 0)) * 10);
    for (int i = 0; i < points; ++i) {
        // Point i sits at angle i * 2pi / n, so point 0 is exactly the base voltage.
        const double level = volts + depth * std::sin(i * kSineArgumentFactor / points);
        list += Format("%s %8.3f", i == 0 ? "" : ",", level < 0 ? 0.0 : level);
    }
    return list;
}

std::string CModulationProgram::FrequencyList(double hertz, double depth, int points, double floor, bool twoDecimals)
{
    std::string list = "LIST:FREQ ";
    list.reserve(list.size() + static_cast<size_t>(std::max(points, 0)) * 10);
    for (int i = 0; i < points; ++i) {
        const double frequency = std::max(hertz + depth * std::sin(i * kSineArgumentFactor / points), floor);
        list += Format(twoDecimals ? "%s %.2f" : "%s %8.3g", i == 0 ? "" : ",", frequency);
    }
    return list;
}
