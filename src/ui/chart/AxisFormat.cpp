/*
 * Scales a value by the first prefix row whose threshold |v| exceeds. For example, v = 0.0015 with
 * 2 digits and unit "V" passes only the milli row and gives "    1.50mV".
 */
#include "ui/chart/AxisFormat.h"

#include <cmath>

#include "platform/Format.h"

namespace {

struct PrefixRow {
    double above; // the row applies when |v| is above this
    const char* format;
    double scale;
};

constexpr PrefixRow kRows[] = {
    {999000, "%#8.*fM", 1e-6}, {999, "%#8.*fk", 0.001},  {0.999, "%#8.*f", 1},
    {0.000999, "%#8.*fm", 1000}, {9.99e-10, "%#8.*fu", 1e6}, {9.99e-13, "%#8.*fp", 1e12},
};

} // namespace

std::string FormatAxisValue(double v, int digits, const std::string& unit)
{
    const double a = std::fabs(v);
    for (const PrefixRow& row : kRows) {
        if (a > row.above)
            return Format(row.format, digits, v * row.scale) + unit;
    }
    // Zero, magnitudes at or below 9.99e-13 and NaN (no comparison holds) end here unscaled.
    return Format("%#8.*f", digits, v) + unit;
}
