/*
 * Parses one time per division in milliseconds, converts it to seconds for ComputeSweep, and
 * prints the sample interval, the point count and whether the time had to be adjusted.
 */
#include "SweepCommand.h"

#include <cmath>

#include "CliApp.h"
#include "platform/Format.h"
#include "ui/mainview/MeasurementModel.h"

const char* const SWEEP_USAGE = "sweep MS_PER_DIV";

int RunSweep(const std::vector<std::string>& operands, std::ostream& out, std::ostream& err)
{
    if (operands.size() != 1) {
        err << "usage: acsrc-cli sweep MS_PER_DIV\n";
        return CLI_USAGE;
    }
    const char* text = operands[0].c_str();
    const char* end = text;
    const double milliseconds = TextToDouble(text, &end);
    // The whole word must be a finite number, so "10ms", an empty word and "inf" are all usage
    // errors.
    if (end == text || *end != '\0' || !std::isfinite(milliseconds)) {
        err << "sweep: expected the milliseconds per division as a number\n";
        return CLI_USAGE;
    }
    double interval = 0;
    int points = 0;
    const bool adjusted = ComputeSweep(milliseconds * 0.001, interval, points);
    out << "interval " << Format("%.6g", interval) << '\n'
        << "points " << points << '\n'
        << "adjusted " << (adjusted ? "yes" : "no") << '\n';
    return CLI_OK;
}
