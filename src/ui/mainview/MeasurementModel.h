#pragma once
// What the main view measures and how it shows it, without Qt: the bits of
// the measurement selection word, the table of scalar measurements with
// their panel texts and the order they are read in, the harmonic displays,
// the timebase list and the sweep it gives, the scale lists, and the number
// texts of the panel.

#include <array>
#include <string>
#include <vector>

class CACPowerSource;

// ---- the selection word (MeasurementMask) ----

enum MeasurementBit : int {
    MM_VOLT_AC = 0x1,
    MM_VOLT_ACDC = 0x2,
    MM_VOLT_DC = 0x4,
    MM_VOLT_THD = 0x8,
    MM_CURR_AC = 0x10,
    MM_CURR_ACDC = 0x20,
    MM_CURR_THD = 0x40,
    MM_CURR_DC = 0x80,
    MM_CURR_PEAK = 0x100,
    MM_CURR_CREST = 0x200,
    MM_POWER_AC = 0x400,
    MM_POWER_APPARENT = 0x800,
    MM_POWER_FACTOR = 0x1000,
    MM_POWER_REACTIVE = 0x2000,
    MM_POWER_DC = 0x4000,
    MM_POWER_TOTAL = 0x8000,
    MM_FREQUENCY = 0x10000,
    MM_EXT_VOLT_HIGH = 0x20000,
    MM_EXT_VOLT_LOW = 0x40000,
    MM_EXT_VOLT_MAX = 0x80000,
    MM_EXT_VOLT_MIN = 0x100000,
    MM_VOLT_WAVEFORM = 0x200000,
    MM_CURR_WAVEFORM = 0x400000,
    MM_VOLT_HARMONICS = 0x800000,
    MM_VOLT_HARMONIC_PHASES = 0x1000000,
    MM_CURR_HARMONICS = 0x2000000,
    MM_CURR_HARMONIC_PHASES = 0x4000000,
    MM_NEUTRAL_HARMONICS = 0x8000000,
    MM_NEUTRAL_HARMONIC_PHASES = 0x10000000,
};

// The scalar bits as the configuration keeps them (with the three top bits);
// the bits of the scalars that are read; the display bits; the harmonic
// bits; the harmonic magnitude bits.
inline constexpr int MM_SCALAR_MASK = static_cast<int>(0xE01FFFFFu);
inline constexpr int MM_READ_SCALAR_MASK = 0x1FFFFF;
inline constexpr int MM_DISPLAY_MASK = 0x1FE00000;
inline constexpr int MM_HARMONIC_MASK = 0x1F800000;
inline constexpr int MM_HARMONIC_MAGNITUDE_MASK = 0x0A800000;

// The value of a measurement that was not read (the SCPI value of infinity).
inline constexpr double NOT_MEASURED = 9.9e37;

// ---- scalar measurements ----

// One result per scalar bit 0x1 .. 0x100000, indexed by the bit's position.
inline constexpr int kScalarCount = 21;
struct MeasurementResults {
    std::array<double, kScalarCount> values;
    MeasurementResults() { Reset(); }
    void Reset() { values.fill(NOT_MEASURED); }
    double& operator[](int bit);
    double operator[](int bit) const;
};

// The application profile's ranks of the external analyzer's "high" and
// "low" voltages, in percent (section "DUAL", keys "VHighPct" and "VLowPct").
struct VoltageRanks {
    int highPercent = 95;
    int lowPercent = 5;
    static VoltageRanks FromProfile();
};

struct ScalarMeasurement {
    int bit;
    const char* mainLabel;     // nullptr: measured by the external analyzer only
    const char* externalLabel;
    const char* unit;
    int digits;
};
// In the order of the panel text.
const std::vector<ScalarMeasurement>& ScalarMeasurements();
const ScalarMeasurement* FindScalar(int bit);

// Reads the scalar selected by bit from the source (throws on a failed
// transfer); the rank bits use ranks.
double ReadScalar(CACPowerSource& source, int bit, const VoltageRanks& ranks);

// The orders the scalars are read in. The main output's total power is read
// apart (whenever the source has several outputs); the external analyzer's
// only when its bit is set and the source has several outputs.
const std::vector<int>& MainReadOrder();
const std::vector<int>& ExternalReadOrder();

// The panel's texts: the main output's selected scalars, then the external
// analyzer's, each in the panel order, as FormatEngValue(result, digits,
// label, unit).
std::vector<std::string> PanelTexts(int mainMask, const MeasurementResults& main, int externalMask,
                                    const MeasurementResults& external);
// The panel's rows for n texts, four to a row.
inline int PanelRows(int texts) { return texts > 0 ? (texts + 3) / 4 : 0; }

// ---- harmonic displays ----

enum class ScaleKind : int { VoltsPerDivision = 0, AmpsPerDivision = 1, DegreesPerDivision = 2 };
enum class HarmonicRange { VoltageRange, CurrentMax, Degrees };

struct HarmonicDisplay {
    int bit;
    ScaleKind scale;
    HarmonicRange range;
    const char* title; // the chart title before the phase suffix
    const char* plotTitle;
    short (CACPowerSource::*fetch)(double* values, short n);
};
// nullptr when mask has no harmonic bit; the lowest harmonic bit wins.
const HarmonicDisplay* FindHarmonicDisplay(int mask);

// ---- timebase and sweep ----

inline constexpr int kTimebaseCount = 9;
extern const char* const kTimebaseEntries[kTimebaseCount];
// The seconds per division an entry's text stands for: its leading number,
// in milliseconds.
double SecondsPerDivision(const std::string& entry);
// The sample interval and point count that cover 6 divisions: the interval
// grows in steps of 25 us (accumulated) until at most 4095 points fit. True
// when the choice had to be adjusted (an interval above 250 us is cut to it
// with 4095 points; fewer than 10 points become 10).
bool ComputeSweep(double secondsPerDivision, double& interval, int& points);

// ---- scale lists ----

inline constexpr int kScaleFactorCount = 12;
// The list entries: 12 scales (50mV/div to 200V/div, 5mA/div to 20A/div,
// 50mDeg/div to 200Deg/div), then "Automatic".
std::vector<std::string> ScaleEntries(ScaleKind kind);
inline constexpr const char* kAutomatic = "Automatic";
// The height of one division for entry index (below kScaleFactorCount).
double ScaleDivision(ScaleKind kind, int index);

// ---- numbers ----

// Engineering-prefix text: prefix, the value in "%8.*f" with an M, k, m,
// micro (0xB5), p or no prefix letter, then unit; the not-measured value
// gives prefix + "------ " + unit.
std::string FormatEngValue(double value, int digits, const std::string& prefix, const std::string& unit);

// Half the height of the voltage axis for the panel's RMS voltage and DC
// offset and the source's voltage range basis.
double VoltageSpan(double rmsVoltage, double dcOffset, double rangeBasis);
