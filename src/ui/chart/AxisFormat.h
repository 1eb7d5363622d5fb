#pragma once
// Axis label texts of the charts: a value with an engineering prefix in a
// field eight characters wide, then a unit. Qt-free, so hosts and tools can
// label their own readouts the same way.

#include <string>

// The first row whose condition holds on |v| picks the prefix and scale:
//   > 999000 "M" (1e-6), > 999 "k" (1e-3), > 0.999 none, > 0.000999 "m" (1e3),
//   > 9.99e-10 "u" (1e6), > 9.99e-13 "p" (1e12), else none (unscaled).
// There is no nano row: 1e-9 to 1e-3 reads in micro. The number is printed
// "%#8.*f" with digits as precision (the # keeps the point at 0 digits), the
// prefix follows it and the unit follows the prefix.
std::string FormatAxisValue(double v, int digits, const std::string& unit);
