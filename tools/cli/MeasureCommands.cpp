/*
 * Implements identify, measure, waveform, harmonics and modulate on the connected CACPowerSource.
 * Measurements, Waveforms and Spectra are function-local static maps from a name word to a source
 * call, built once on first use. Each Run function looks up the first operand, validates the
 * remaining operands and prints numbers through Number. The array fetches share PrintArray, which
 * sizes a buffer and prints only as many values as the fetch returned. MeasurementNames reads the
 * same scalar map, so the help text follows it.
 */
#include "MeasureCommands.h"

#include <functional>
#include <map>

#include "CliApp.h"
#include "CliArguments.h"
#include "instrument/AcPowerSource.h"
#include "platform/Format.h"

namespace {

using S = CACPowerSource;

std::string Number(double value) { return Format("%.10g", value); }

// "measure NAME": one scalar fetch or measure query each.
const std::map<std::string, std::function<double(S&)>>& Measurements()
{
    // std::map keeps the names sorted, which is the order MeasurementNames returns them in.
    // Entries without a prefix call the Fetch methods of the source; meas- entries call its
    // Measure methods.
    static const std::map<std::string, std::function<double(S&)>> measurements{
        {"voltage-ac", [](S& s) { return s.FetchVoltageAc(); }},
        {"voltage-acdc", [](S& s) { return s.FetchVoltageAcDc(); }},
        {"voltage-thd", [](S& s) { return s.FetchVoltageThd(); }},
        {"current-ac", [](S& s) { return s.FetchCurrentAc(); }},
        {"current-acdc", [](S& s) { return s.FetchCurrentAcDc(); }},
        {"current-thd", [](S& s) { return s.FetchCurrentThd(); }},
        {"power-ac", [](S& s) { return s.FetchPowerAc(); }},
        {"apparent-power", [](S& s) { return s.FetchApparentPower(); }},
        {"power-factor", [](S& s) { return s.FetchPowerFactor(); }},
        {"peak-current", [](S& s) { return s.FetchPeakCurrent(); }},
        {"frequency", [](S& s) { return s.FetchFrequency(); }},
        {"total-power", [](S& s) { return s.FetchTotalPower(); }},
        {"reactive-power", [](S& s) { return s.FetchReactivePower(); }},
        {"power", [](S& s) { return s.FetchPower(); }},
        {"crest-factor", [](S& s) { return s.FetchCrestFactor(); }},
        {"voltage-dc", [](S& s) { return s.FetchVoltageDc(); }},
        {"current-dc", [](S& s) { return s.FetchCurrentDc(); }},
        {"meas-voltage-ac", [](S& s) { return s.MeasureVoltageAc(); }},
        {"meas-voltage-acdc", [](S& s) { return s.MeasureVoltageAcDc(); }},
        {"meas-voltage-thd", [](S& s) { return s.MeasureVoltageThd(); }},
        {"meas-current-ac", [](S& s) { return s.MeasureCurrentAc(); }},
        {"meas-current-acdc", [](S& s) { return s.MeasureCurrentAcDc(); }},
        {"meas-current-thd", [](S& s) { return s.MeasureCurrentThd(); }},
        {"meas-power-ac", [](S& s) { return s.MeasurePowerAc(); }},
        {"meas-apparent-power", [](S& s) { return s.MeasureApparentPower(); }},
        {"meas-power-factor", [](S& s) { return s.MeasurePowerFactor(); }},
    };
    return measurements;
}

// This name is kept out of the map because it alone takes an argument, so RunMeasure tests for it
// first.
constexpr const char* kRankName = "voltage-rank";

using ArrayFetch = std::function<short(S&, double*, short)>;

// PrintArray treats the short that each fetch returns as the number of values written into the
// buffer.
const std::map<std::string, ArrayFetch>& Waveforms()
{
    static const std::map<std::string, ArrayFetch> fetches{
        {"voltage", [](S& s, double* v, short n) { return s.FetchVoltageWaveform(v, n); }},
        {"current", [](S& s, double* v, short n) { return s.FetchCurrentWaveform(v, n); }},
    };
    return fetches;
}

const std::map<std::string, ArrayFetch>& Spectra()
{
    static const std::map<std::string, ArrayFetch> fetches{
        {"voltage", [](S& s, double* v, short n) { return s.FetchVoltageHarmonics(v, n); }},
        {"voltage-phase", [](S& s, double* v, short n) { return s.FetchVoltageHarmonicPhases(v, n); }},
        {"current", [](S& s, double* v, short n) { return s.FetchCurrentHarmonics(v, n); }},
        {"current-phase", [](S& s, double* v, short n) { return s.FetchCurrentHarmonicPhases(v, n); }},
        {"neutral", [](S& s, double* v, short n) { return s.FetchNeutralCurrentHarmonics(v, n); }},
        {"neutral-phase", [](S& s, double* v, short n) { return s.FetchNeutralCurrentHarmonicPhases(v, n); }},
    };
    return fetches;
}

constexpr short kWaveformPoints = 4096; // the source's record
constexpr short kHarmonicValues = 51;   // DC and harmonics 1 to 50

int Usage(CliContext& c, const std::string& message)
{
    c.err << message << '\n';
    return CLI_USAGE;
}

// Prints the values one per line; a fetch that failed has reported itself.
int PrintArray(CliContext& c, const ArrayFetch& fetch, short n)
{
    // n is at least 1 here, because callers pass 4096, 51 or a checked value from 1 to 32767.
    std::vector<double> values(static_cast<size_t>(n));
    const short count = fetch(c.source, values.data(), n);
    for (short i = 0; i < count; ++i)
        c.out << Number(values[static_cast<size_t>(i)]) << '\n';
    // A count of zero or below gives status 1 with nothing printed.
    return count > 0 ? CLI_OK : CLI_FAILURE;
}

int RunIdentify(CliContext& c)
{
    const std::string reply = c.source.Identify();
    c.out << reply << '\n'
          << "model: " << c.source.GetModel() << '\n'
          << "capabilities: " << Format("0x%03X", static_cast<unsigned>(c.source.GetCapabilities())) << '\n'
          << "outputs: " << c.source.GetOutputCount() << '\n';
    return CLI_OK;
}

int RunMeasure(CliContext& c)
{
    const std::string& name = c.operands[0];
    if (name == kRankName) {
        // voltage-rank needs exactly one number after it. Without a second operand, rank stays
        // empty and the usage line is shown.
        const auto rank = c.operands.size() == 2 ? ParseNumber(c.operands[1]) : std::nullopt;
        if (!rank)
            return Usage(c, "usage: measure voltage-rank PERCENT");
        c.out << Number(c.source.FetchVoltageRank(*rank)) << '\n';
        return CLI_OK;
    }
    const auto measurement = Measurements().find(name);
    // Unknown names are reported before the count check, so a typo is named rather than answered
    // with a usage line.
    if (measurement == Measurements().end())
        return Usage(c, "unknown measurement \"" + name + "\"");
    // No name in the map takes an argument.
    if (c.operands.size() != 1)
        return Usage(c, "usage: measure " + name);
    c.out << Number(measurement->second(c.source)) << '\n';
    return CLI_OK;
}

int RunWaveform(CliContext& c)
{
    const auto fetch = Waveforms().find(c.operands[0]);
    if (fetch == Waveforms().end())
        return Usage(c, "usage: waveform voltage|current [--points N]");
    short points = kWaveformPoints;
    if (c.operands.size() > 1) {
        // Only the exact form --points N is accepted. Two operands, or an option word other than
        // --points, leave number empty.
        const auto number = c.operands.size() == 3 && c.operands[1] == "--points" ? ParseInteger(c.operands[2])
                                                                                   : std::nullopt;
        // 32767 is the largest value of short, the type the fetch takes, so --points 40000 is
        // refused rather than wrapped.
        if (!number || *number < 1 || *number > 32767)
            return Usage(c, "usage: waveform voltage|current [--points N], N from 1 to 32767");
        points = static_cast<short>(*number);
    }
    return PrintArray(c, fetch->second, points);
}

int RunHarmonics(CliContext& c)
{
    const auto fetch = Spectra().find(c.operands[0]);
    if (fetch == Spectra().end())
        return Usage(c, "usage: harmonics voltage|voltage-phase|current|current-phase|neutral|neutral-phase");
    return PrintArray(c, fetch->second, kHarmonicValues);
}

int RunModulate(CliContext& c)
{
    // The word and digit forms map to the same code, so am and 1 both give 1.
    static const std::map<std::string, int> kKinds{{"stop", 0}, {"am", 1}, {"fm", 2}, {"0", 0}, {"1", 1}, {"2", 2}};
    const char* usage = "usage: modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]";
    const auto kind = kKinds.find(c.operands[0]);
    if (kind == kKinds.end())
        return Usage(c, usage);
    double numbers[4];
    // Operands 1 to 4 are VOLTS, HERTZ, DEPTH and RATE, in that order. The table's minimum of five
    // operands keeps these indexes in range.
    for (size_t i = 0; i < 4; ++i) {
        const auto number = ParseNumber(c.operands[i + 1]);
        if (!number)
            return Usage(c, usage);
        numbers[i] = *number;
    }
    bool forceSetup = false;
    bool twoDecimals = false;
    // The flags may come in any order and may repeat; any other word after the numbers is a usage
    // error.
    for (size_t i = 5; i < c.operands.size(); ++i) {
        if (c.operands[i] == "--force-setup")
            forceSetup = true;
        else if (c.operands[i] == "--two-decimals")
            twoDecimals = true;
        else
            return Usage(c, usage);
    }
    // No result of this call is read, so the status is 0 whenever the operands parse.
    c.source.RunModulation(kind->second, numbers[0], numbers[1], numbers[2], numbers[3], forceSetup, twoDecimals);
    return CLI_OK;
}

} // namespace

void AddMeasureCommands(CommandTable& commands)
{
    // The two numbers in each entry match the fewest and most operands its runner reads. For
    // example, measure takes NAME with an optional PERCENT, and waveform takes NAME with an
    // optional --points N pair.
    commands.insert({
        {"identify", {"identify", "identify the source: reply, model, capability word, outputs", 0, 0,
                      RunIdentify}},
        {"measure", {"measure NAME\nmeasure voltage-rank PERCENT", "read one measurement (see the list of names)", 1, 2,
                     RunMeasure}},
        {"waveform", {"waveform voltage|current [--points N]", "fetch a measured waveform, one value a line", 1, 3,
                      RunWaveform}},
        {"harmonics", {"harmonics voltage|voltage-phase|current|current-phase|neutral|neutral-phase",
                       "fetch a harmonic series (51 values)",
                       1, 1, RunHarmonics}},
        {"modulate", {"modulate stop|am|fm VOLTS HERTZ DEPTH RATE [--force-setup] [--two-decimals]",
                      "run a modulation program",
                      5, 7, RunModulate}},
    });
}

// voltage-rank is added last with its argument, after the sorted map names.
std::vector<std::string> MeasurementNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Measurements())
        names.push_back(entry.first);
    names.push_back(std::string(kRankName) + " PERCENT");
    return names;
}
