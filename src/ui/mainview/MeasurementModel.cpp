/*
 * Implements the measurement tables and pure helpers the main view uses. Scalar results live in a
 * 21-slot array addressed by a selection bit's position. One scalar table drives both panel texts
 * and lookups, and ReadScalar maps each scalar bit to the matching source fetch. The read orders,
 * harmonic table, timebase sweep, scale lists and the engineering-number formatter are independent
 * of one another. They keep no state beyond function-local static tables, which are built on first
 * use and returned by reference.
 */
#include "ui/mainview/MeasurementModel.h"

#include <bit>
#include <cmath>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace {

// Position of the lowest set bit, so a single-bit selection value maps to its results slot:
// MM_CURR_DC (0x80) gives 7 and MM_FREQUENCY (0x10000) gives 16.
int BitIndex(int bit) { return std::countr_zero(static_cast<unsigned>(bit)); }

// Sweep limits for ComputeSweep: the interval step and its ceiling in seconds, then the allowed
// range of point counts.
constexpr double kSweepStep = 25e-6;
constexpr double kLongestInterval = 250e-6;
constexpr int kMostPoints = 4095;
constexpr int kFewestPoints = 10;

constexpr double kScaleFactors[kScaleFactorCount] = {
    500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000,
};

} // namespace

// ---- results ----

double& MeasurementResults::operator[](int bit) { return values[static_cast<size_t>(BitIndex(bit))]; }
// Both operators take a bit value, not an index; a value with several bits set addresses the slot
// of its lowest bit.
double MeasurementResults::operator[](int bit) const { return values[static_cast<size_t>(BitIndex(bit))]; }

VoltageRanks VoltageRanks::FromProfile()
{
    Profile& profile = CurrentProfile();
    // 95 and 5 are the fallbacks passed to the profile for the high and low percentages.
    return {profile.GetInt("DUAL", "VHighPct", 95), profile.GetInt("DUAL", "VLowPct", 5)};
}

// ---- scalars ----

const std::vector<ScalarMeasurement>& ScalarMeasurements()
{
    // Entry order is the panel order. The four rank bits have no main label because only the
    // external analyzer measures them, and digits is the decimal count FormatEngValue prints.
    static const std::vector<ScalarMeasurement> table = {
        {MM_VOLT_DC, "Vdc ", "extVdc ", "V", 3},
        {MM_VOLT_AC, "Vac ", "extVac ", "V", 3},
        {MM_VOLT_ACDC, "Vac+dc ", "extVac+dc ", "V", 3},
        {MM_VOLT_THD, "Vthd ", "extVthd ", "%", 3},
        {MM_FREQUENCY, "Freq ", "ext Freq ", "Hz", 4},
        {MM_EXT_VOLT_HIGH, nullptr, "extV high ", "V", 4},
        {MM_EXT_VOLT_LOW, nullptr, "extV low ", "V", 4},
        {MM_EXT_VOLT_MAX, nullptr, "extV max ", "V", 4},
        {MM_EXT_VOLT_MIN, nullptr, "extV min ", "V", 4},
        {MM_CURR_DC, "Idc ", "extIdc ", "A", 4},
        {MM_CURR_AC, "Iac ", "extIac ", "A", 4},
        {MM_CURR_ACDC, "Iac+dc ", "extIac+dc ", "A", 4},
        {MM_CURR_THD, "Ithd ", "extIthd ", "%", 4},
        {MM_CURR_PEAK, "Ipeak ", "extIpeak ", "A", 4},
        {MM_CURR_CREST, "Icrest ", "extIcrest ", "", 3},
        {MM_POWER_DC, "DC Pwr ", "extDC Pwr ", "W", 3},
        {MM_POWER_AC, "AC Pwr ", "extAC Pwr ", "W", 3},
        {MM_POWER_APPARENT, "App Pwr ", "extApp Pwr ", "VA", 3},
        {MM_POWER_REACTIVE, "React Pwr ", "extReact Pwr ", "W", 3},
        {MM_POWER_FACTOR, "Pwr Fact ", "extPwr Fact ", "", 3},
        {MM_POWER_TOTAL, "Total Pwr ", "extTotal Pwr ", "W", 3},
    };
    return table;
}

const ScalarMeasurement* FindScalar(int bit)
{
    // Linear search; a bit not in the table, or a value with more than one bit set, ends in
    // nullptr.
    for (const ScalarMeasurement& scalar : ScalarMeasurements()) {
        if (scalar.bit == bit)
            return &scalar;
    }
    return nullptr;
}

double ReadScalar(CACPowerSource& source, int bit, const VoltageRanks& ranks)
{
    // Each case reads exactly one value from the source. Waveform and harmonic bits, and combined
    // masks, fall to default and come back as NOT_MEASURED without touching the source.
    switch (bit) {
    case MM_VOLT_AC:
        return source.FetchVoltageAc();
    case MM_VOLT_ACDC:
        return source.FetchVoltageAcDc();
    case MM_VOLT_DC:
        return source.FetchVoltageDc();
    case MM_VOLT_THD:
        return source.FetchVoltageThd();
    case MM_CURR_AC:
        return source.FetchCurrentAc();
    case MM_CURR_ACDC:
        return source.FetchCurrentAcDc();
    case MM_CURR_THD:
        return source.FetchCurrentThd();
    case MM_CURR_DC:
        return source.FetchCurrentDc();
    case MM_CURR_PEAK:
        return source.FetchPeakCurrent();
    case MM_CURR_CREST:
        return source.FetchCrestFactor();
    case MM_POWER_AC:
        return source.FetchPowerAc();
    case MM_POWER_APPARENT:
        return source.FetchApparentPower();
    case MM_POWER_FACTOR:
        return source.FetchPowerFactor();
    case MM_POWER_REACTIVE:
        return source.FetchReactivePower();
    case MM_POWER_DC:
        return source.FetchPower();
    case MM_POWER_TOTAL:
        return source.FetchTotalPower();
    case MM_FREQUENCY:
        return source.FetchFrequency();
    case MM_EXT_VOLT_HIGH:
        return source.FetchVoltageRank(ranks.highPercent);
    case MM_EXT_VOLT_LOW:
        return source.FetchVoltageRank(ranks.lowPercent);
    // Max and min are the 100th and 0th ranks; only high and low take their percentages from the
    // profile.
    case MM_EXT_VOLT_MAX:
        return source.FetchVoltageRank(100);
    case MM_EXT_VOLT_MIN:
        return source.FetchVoltageRank(0);
    default:
        return NOT_MEASURED;
    }
}

const std::vector<int>& MainReadOrder()
{
    // MM_POWER_TOTAL is absent because ReadMainScalars reads it separately on multi-output
    // sources, and the rank bits are absent because the main output has none.
    static const std::vector<int> order = {
        MM_VOLT_AC,   MM_VOLT_ACDC, MM_VOLT_THD, MM_CURR_AC,    MM_CURR_ACDC,  MM_CURR_THD,
        MM_POWER_AC,  MM_POWER_APPARENT, MM_POWER_FACTOR, MM_CURR_PEAK, MM_VOLT_DC, MM_CURR_DC,
        MM_CURR_CREST, MM_POWER_DC, MM_POWER_REACTIVE, MM_FREQUENCY,
    };
    return order;
}

const std::vector<int>& ExternalReadOrder()
{
    // Holds every scalar bit, including total power and the four ranks; ReadExternalScalars still
    // skips total power on a single-output source.
    static const std::vector<int> order = {
        MM_VOLT_AC,       MM_VOLT_ACDC,    MM_VOLT_THD,     MM_CURR_AC,       MM_CURR_ACDC,     MM_CURR_THD,
        MM_POWER_AC,      MM_POWER_APPARENT, MM_POWER_FACTOR, MM_CURR_PEAK,   MM_VOLT_DC,       MM_CURR_DC,
        MM_CURR_CREST,    MM_POWER_DC,     MM_POWER_REACTIVE, MM_POWER_TOTAL, MM_FREQUENCY,     MM_EXT_VOLT_HIGH,
        MM_EXT_VOLT_LOW,  MM_EXT_VOLT_MAX, MM_EXT_VOLT_MIN,
    };
    return order;
}

std::vector<std::string> PanelTexts(int mainMask, const MeasurementResults& main, int externalMask,
                                    const MeasurementResults& external)
{
    std::vector<std::string> texts;
    // The main pass skips entries without a main label, so rank bits set in mainMask produce no
    // text; texts follow table order, not read order.
    for (const ScalarMeasurement& scalar : ScalarMeasurements()) {
        if ((mainMask & scalar.bit) && scalar.mainLabel)
            texts.push_back(FormatEngValue(main[scalar.bit], scalar.digits, scalar.mainLabel, scalar.unit));
    }
    // Every table entry has an external label, so each selected external bit yields one text.
    for (const ScalarMeasurement& scalar : ScalarMeasurements()) {
        if (externalMask & scalar.bit)
            texts.push_back(FormatEngValue(external[scalar.bit], scalar.digits, scalar.externalLabel, scalar.unit));
    }
    return texts;
}

// ---- harmonics ----

const HarmonicDisplay* FindHarmonicDisplay(int mask)
{
    // Entries are in ascending bit order, so the loop returns the display of the lowest harmonic
    // bit set in mask.
    static const HarmonicDisplay table[] = {
        {MM_VOLT_HARMONICS, ScaleKind::VoltsPerDivision, HarmonicRange::VoltageRange, "Voltage Harmonics",
         "Amplitude (V)", &CACPowerSource::FetchVoltageHarmonics},
        {MM_VOLT_HARMONIC_PHASES, ScaleKind::DegreesPerDivision, HarmonicRange::Degrees, "Voltage Harmonics Phase",
         "Phase (deg)", &CACPowerSource::FetchVoltageHarmonicPhases},
        {MM_CURR_HARMONICS, ScaleKind::AmpsPerDivision, HarmonicRange::CurrentMax, "Current Harmonics",
         "Amplitude (A)", &CACPowerSource::FetchCurrentHarmonics},
        {MM_CURR_HARMONIC_PHASES, ScaleKind::DegreesPerDivision, HarmonicRange::Degrees, "Current Harmonic Phase",
         "Phase (deg)", &CACPowerSource::FetchCurrentHarmonicPhases},
        {MM_NEUTRAL_HARMONICS, ScaleKind::AmpsPerDivision, HarmonicRange::CurrentMax, "Neutral Current Harmonics",
         "Amplitude (A)", &CACPowerSource::FetchNeutralCurrentHarmonics},
        {MM_NEUTRAL_HARMONIC_PHASES, ScaleKind::DegreesPerDivision, HarmonicRange::Degrees,
         "Neutral Current Harmonics Phase", "Phase (deg)", &CACPowerSource::FetchNeutralCurrentHarmonicPhases},
    };
    for (const HarmonicDisplay& display : table) {
        if (mask & display.bit)
            return &display;
    }
    return nullptr;
}

// ---- timebase and sweep ----

const char* const kTimebaseEntries[kTimebaseCount] = {
    "0.5ms/div", "1.0ms/div", "2.0ms/div", "5.0ms/div", "10ms/div", "20ms/div", "50ms/div", "100ms/div", "170ms/div",
};

// For example "170ms/div" gives 0.17 seconds.
double SecondsPerDivision(const std::string& entry) { return TextToDouble(entry) * 0.001; }

bool ComputeSweep(double secondsPerDivision, double& interval, int& points)
{
    // Six divisions of time to cover: at 1.0ms/div the total is 0.006 s, and the first 25 us
    // interval already gives about 240 points, so nothing is adjusted and the result is false.
    const double total = 6 * secondsPerDivision;
    interval = 0;
    points = kMostPoints + 1;
    // The interval is accumulated, as the table of entries depends on it.
    // Past the longest interval the outcome is settled (it is cut back), so
    // the loop stops there whatever the time asked for.
    do {
        interval += kSweepStep;
        points = TruncateToInt(total / interval);
    } while (points > kMostPoints && interval <= kLongestInterval);
    if (interval > kLongestInterval) {
        interval = kLongestInterval;
        points = kMostPoints;
        return true;
    }
    // Only very short divisions reach this: 0.02 ms/div covers 120 us in total, under five points
    // at 25 us, and that is raised to 10.
    if (points < kFewestPoints) {
        points = kFewestPoints;
        return true;
    }
    return false;
}

// ---- scale lists ----

namespace {
double ScaleBase(ScaleKind kind) { return kind == ScaleKind::AmpsPerDivision ? 1e-5 : 1e-4; }
const char* ScaleUnit(ScaleKind kind)
{
    switch (kind) {
    case ScaleKind::AmpsPerDivision:
        return "A/div";
    case ScaleKind::DegreesPerDivision:
        return "Deg/div";
    default:
        return "V/div";
    }
}
} // namespace

std::vector<std::string> ScaleEntries(ScaleKind kind)
{
    std::vector<std::string> entries;
    for (const double factor : kScaleFactors)
        entries.push_back(TrimBoth(FormatEngValue(factor * ScaleBase(kind), 0, "", ScaleUnit(kind))));
    // Automatic always comes last, at index kScaleFactorCount.
    entries.emplace_back(kAutomatic);
    return entries;
}

double ScaleDivision(ScaleKind kind, int index)
{
    // Out-of-range indexes, including the Automatic entry's index 12, give 0.
    if (index < 0 || index >= kScaleFactorCount)
        return 0;
    return kScaleFactors[index] * ScaleBase(kind);
}

// ---- numbers ----

std::string FormatEngValue(double value, int digits, const std::string& prefix, const std::string& unit)
{
    // fabs makes -NOT_MEASURED show as not measured too.
    const double a = std::fabs(value);
    if (a == NOT_MEASURED)
        return prefix + "------ " + unit;
    const char* p = prefix.c_str();
    const char* u = unit.c_str();
    // The magnitude picks the prefix letter: 1500 with 3 digits, prefix "Vac " and unit "V" gives
    // "Vac    1.500kV". Zero and magnitudes of 1e-12 or less fall through to the last, unscaled
    // format.
    if (a > 999000)
        return Format("%s%8.*fM%s", p, digits, value * 1e-6, u);
    if (a > 999)
        return Format("%s%8.*fk%s", p, digits, value * 1e-3, u);
    if (a > 0.999)
        return Format("%s%8.*f%s", p, digits, value, u);
    if (a > 0.000999)
        return Format("%s%8.*fm%s", p, digits, value * 1e3, u);
    if (a > 9.99e-10)
        return Format("%s%8.*f\xB5%s", p, digits, value * 1e6, u);
    if (a > 9.99e-13)
        return Format("%s%8.*fp%s", p, digits, value * 1e12, u);
    return Format("%s%8.*f%s", p, digits, value, u);
}

double VoltageSpan(double rmsVoltage, double dcOffset, double rangeBasis)
{
    // Peak is the RMS voltage times 1.414 plus the offset, and the span snaps up to 0.707 or 1.414
    // times the range basis. For example, 120 V rms with no offset and a basis of 150 gives a peak
    // of 169.68, below 212.1, so the span is 212.1.
    const double peak = rmsVoltage * 1.414 + dcOffset;
    if (peak < 0.707 * rangeBasis)
        return 0.707 * rangeBasis;
    if (peak < 1.414 * rangeBasis)
        return 1.414 * rangeBasis;
    return peak;
}
