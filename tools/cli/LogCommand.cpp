/*
 * Runs the log command: parses the option pairs, checks that the mask selects something for every
 * named log, then takes count measurements through CHeadlessMeasurement. It sleeps interval
 * seconds between measurements and appends each result to the measurement log and, when one is
 * named, the waveform log. Parsing and the mask check happen before either CLogFile is
 * constructed. Every append result goes through Report, and the loop always runs all count steps;
 * the exit status is 1 when any append was not logged.
 */
#include "LogCommand.h"

#include <cstdlib>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliProgress.h"
#include "ui/mainview/HeadlessMeasurement.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/LogFile.h"

namespace {

constexpr const char* kUsage =
    "log --interval S --count N --meas-log FILE.mlg [--wave-log FILE.wlg] [--mask HEX]";

// The defaults of -1 mark interval and count as not given; ParseOptions refuses the run unless
// both were set.
struct LogOptions {
    double interval = -1;
    int count = -1;
    std::string measLog;
    std::string waveLog;
    int mask = kDefaultMeasurementMask;
};

std::optional<int> ParseMask(const std::string& text)
{
    // The empty check matters because strtoul on an empty string leaves end at the terminator and
    // would yield 0. Ten characters allow an 0x prefix with eight hex digits, a prefix strtoul
    // accepts in base 16.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0' || value > 0xFFFFFFFFul)
        return std::nullopt;
    // Converting through unsigned keeps the bit pattern, so FFFFFFFF becomes an int with all bits
    // set.
    return static_cast<int>(static_cast<unsigned>(value));
}

std::optional<LogOptions> ParseOptions(const std::vector<std::string>& operands)
{
    LogOptions options;
    // Operands are read as name-value pairs. The condition stops before a trailing lone name, and
    // an odd operand count is rejected after the loop.
    for (size_t i = 0; i + 1 < operands.size(); i += 2) {
        const std::string& name = operands[i];
        const std::string& value = operands[i + 1];
        if (name == "--interval") {
            const auto number = ParseNumber(value);
            // The interval is in seconds, from 0 to 86400. A later repeat of any option overwrites
            // the earlier value.
            if (!number || *number < 0 || *number > 86400)
                return std::nullopt;
            options.interval = *number;
        } else if (name == "--count") {
            const auto number = ParseInteger(value);
            if (!number || *number < 1)
                return std::nullopt;
            options.count = *number;
        } else if (name == "--meas-log") {
            options.measLog = value;
        } else if (name == "--wave-log") {
            options.waveLog = value;
        } else if (name == "--mask") {
            const auto mask = ParseMask(value);
            if (!mask)
                return std::nullopt;
            options.mask = *mask;
        } else {
            return std::nullopt;
        }
    }
    if (operands.size() % 2 != 0 || options.interval < 0 || options.count < 1 || options.measLog.empty())
        return std::nullopt;
    return options;
}

// A log the program would skip silently is named here, so a script knows.
bool Report(CliContext& c, LogWriteResult result, const CLogFile& log, int measurement)
{
    // Only NotOpened gets a message here. WriteFailed returns false, and any other result counts
    // as logged.
    if (result != LogWriteResult::NotOpened)
        return result != LogWriteResult::WriteFailed;
    c.err << "acsrc-cli: measurement " << measurement << " not logged: cannot open \"" << log.Path() << "\"";
    if (!log.LastError().empty())
        c.err << " (" << log.LastError() << ")";
    c.err << '\n';
    return false;
}

// A log the selection would leave empty is a usage error: the run would
// measure and write nothing there.
bool SelectsSomethingForEachLog(const LogOptions& options, std::ostream& err)
{
    // %X prints the mask in hex without a prefix, so the message names it the way the user types
    // it.
    const std::string mask = Format("--mask %X", static_cast<unsigned>(options.mask));
    if (!(options.mask & MM_READ_SCALAR_MASK)) {
        err << mask << " selects no measurement for " << options.measLog << '\n';
        return false;
    }
    if (!options.waveLog.empty() && !(options.mask & (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM))) {
        err << mask << " selects no waveform for " << options.waveLog << " (200000 voltage, 400000 current)\n";
        return false;
    }
    return true;
}

int RunLog(CliContext& c)
{
    const auto options = ParseOptions(c.operands);
    if (!options) {
        c.err << "usage: acsrc-cli " << kUsage << '\n';
        return CLI_USAGE;
    }
    if (!SelectsSomethingForEachLog(*options, c.err))
        return CLI_USAGE;
    CLogFile measLog(options->measLog);
    std::unique_ptr<CLogFile> waveLog;
    if (!options->waveLog.empty())
        waveLog = std::make_unique<CLogFile>(options->waveLog);

    CHeadlessMeasurement measurement(c.source, options->mask);
    bool allLogged = true;
    CCliProgress progress(c.err, "log");
    for (int i = 1; i <= options->count; ++i) {
        progress.Report(i - 1, options->count);
        if (i > 1)
            CurrentClock().Sleep(static_cast<int>(options->interval * 1000 + 0.5));
        // The flag passed is whether a waveform log was named.
        measurement.Measure(waveLog != nullptr);
        // &= keeps a failure sticky while the loop still measures and writes the remaining steps.
        allLogged &= Report(c, measurement.AppendToMeasurementLog(measLog), measLog, i);
        if (waveLog)
            allLogged &= Report(c, measurement.AppendToWaveformLog(*waveLog), *waveLog, i);
    }
    return allLogged ? CLI_OK : CLI_FAILURE;
}

} // namespace

void AddLogCommand(CommandTable& commands)
{
    // 6 and 10 match the operand counts this command can take: the three required pairs alone, up
    // to all five pairs.
    commands.insert({"log", {kUsage, "run timed measurements into the logs", 6, 10, RunLog}});
}
