/*
 * Pairs the internal and external threshold crossings queried from the source and keeps the
 * smallest and largest time difference. Loop runs the rounds and selects the input before each
 * query. Measure wraps Loop so that on any failure it tries to select input 1 again before the
 * exception goes on.
 */
#include "tests/PhaseDifferenceMeasurement.h"

#include <cmath>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

double CrossingTime(CACPowerSource& source, double threshold, int number)
{
    double time = 0;
    const int status = source.QueryDouble(Format("Fetch:TVolt? %g, %d", threshold, number), time);
    if (status != IO_OK)
        throw CAcSrcException(status, source.Session().GetLastErrorText());
    return time;
}

// A NaN time counts as missing, as does any time at or above NOT_FOUND.
bool Missing(double time) { return time >= CPhaseDifferenceMeasurement::NOT_FOUND || std::isnan(time); }

PhaseDifferenceResult Loop(CACPowerSource& source, double internalThreshold, double externalThreshold)
{
    PhaseDifferenceResult result;
    int i = 1;
    int k = 0;
    double min = 0;
    double max = 0;
    for (;;) {
        source.WriteOrThrow("Sens:Nsel 1");
        const double t1 = CrossingTime(source, internalThreshold, i);
        source.WriteOrThrow("Sens:Nsel 2");
        // k is 0, or 1 after the first round, so internal crossing i pairs with external crossing
        // i + k.
        const double t2 = CrossingTime(source, externalThreshold, i + k);
        double d = t1 - t2;
        if (Missing(t1) || Missing(t2)) {
            source.WriteOrThrow("Sens:Nsel 1");
            if (i == 1)
                return result;
            result.measured = true;
            // This is the number of the missing crossing, so with crossings 1 to 4 found, cycles
            // is 5.
            result.cycles = i;
            result.minimum = min;
            result.maximum = max;
            result.maxText = FormatEngValue(max, 3, "", "s");
            result.minText = FormatEngValue(min, 3, "", "s");
            return result;
        }
        if (i == 1) {
            const double second = CrossingTime(source, externalThreshold, 2);
            const double other = t1 - second;
            // For example, t1 = 10 ms, t2 = 2 ms and a second external crossing at 11.5 ms give d
            // = 8 ms against -1.5 ms, so the second crossing is kept and k becomes 1.
            if (!Missing(second) && std::fabs(d) > std::fabs(other)) {
                d = other;
                k = 1;
            }
            min = max = d;
            i = 2;
        } else {
            if (d > max)
                max = d;
            if (d < min)
                min = d;
            ++i;
        }
    }
}

} // namespace

PhaseDifferenceResult CPhaseDifferenceMeasurement::Measure(CACPowerSource& source, double internalThreshold,
                                                           double externalThreshold)
{
    try {
        return Loop(source, internalThreshold, externalThreshold);
    } catch (...) {
        try {
            // A failure of this reset is swallowed so that the original exception is the one
            // rethrown.
            source.WriteOrThrow("sens:nSel 1");
        } catch (...) {
        }
        throw;
    }
}
