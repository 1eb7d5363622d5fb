#pragma once
// What each emulated model can do and its ratings. The feature bits use the
// same values as the capability word the control program derives from the
// model number, so a test can compare the two directly.

#include <optional>
#include <string>
#include <string_view>

enum ModelFeature : unsigned {
    FEATURE_VOLT_RANGE = 0x001,   // 150 V and 300 V ranges
    FEATURE_DC_OFFSET = 0x002,    // DC offset, AC/DC coupling, frequencies below 45 Hz
    FEATURE_NEUTRAL = 0x004,      // neutral current measurement (three outputs)
    FEATURE_PEAK_CURRENT = 0x008, // programmable peak current limit
    FEATURE_RESERVED = 0x010,
    FEATURE_IMPEDANCE = 0x020,    // programmable output impedance
    FEATURE_MULTI_OUTPUT = 0x040, // three outputs
    FEATURE_SYST_CONF = 0x080,    // SYST:CONF system configuration
    FEATURE_EXT_INPUT = 0x100,    // external measurement input and FM (options 20, 22)
    FEATURE_BINARY_DATA = 0x200,  // FORM:DATA REAL
};

struct ModelInfo {
    std::string model;          // as given, upper-cased ("5203B")
    int number = 0;             // 5203
    unsigned features = 0;
    int outputs = 1;            // 1 or 3
    double currentMax = 0;      // A rms per output on the 300 V range (doubles on 150 V)
    double peakCurrentMax = 0;  // A per output on the 300 V range (doubles on 150 V)
    double frequencyMin = 45;
    double frequencyMax = 1000;

    bool Has(unsigned feature) const { return (features & feature) == feature; }
};

// Ratings that all models share, per voltage range.
struct RangeRatings {
    double range;        // 150 or 300
    double voltageMax;   // V rms
    double peakVoltage;  // V: |Vrms x crest + offset| may not exceed it
    double offsetMax;    // V, symmetric
    double currentScale; // multiplies the model's current ratings
};
RangeRatings RatingsForRange(double range);

// The model for a model text such as "5203B" with its option number (20 and
// 22 add the external input); nothing for a model the emulator does not know.
std::optional<ModelInfo> LookUpModel(std::string_view model, int options);

// The model texts the emulator knows, for help texts.
std::string KnownModels();
