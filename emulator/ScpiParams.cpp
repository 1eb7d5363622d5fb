/*
 * Turns lexed SCPI parameters into checked values, returning 0 or a SCPI error number and writing
 * the output argument only on success. Numbers are scaled to base units through a fixed table of
 * upper-case unit suffixes and then range-checked. Character data is matched against MIN/MAX/DEF,
 * ON/OFF or a keyword table the caller supplies.
 */
#include "ScpiParams.h"

#include <cmath>

#include "ScpiErrors.h"

namespace {

struct UnitSuffix {
    std::string_view text;
    Unit unit;
    double multiplier;
};

// Suffixes in SCPI upper case; M is milli except for MHZ and MOHM (mega).
constexpr UnitSuffix kSuffixes[] = {
    {"V", Unit::Volt, 1},          {"MV", Unit::Volt, 1e-3},     {"KV", Unit::Volt, 1e3},
    {"A", Unit::Amp, 1},           {"MA", Unit::Amp, 1e-3},      {"UA", Unit::Amp, 1e-6},
    {"HZ", Unit::Hertz, 1},        {"KHZ", Unit::Hertz, 1e3},    {"MHZ", Unit::Hertz, 1e6},
    {"S", Unit::Second, 1},        {"MS", Unit::Second, 1e-3},   {"US", Unit::Second, 1e-6},
    {"NS", Unit::Second, 1e-9},    {"DEG", Unit::Degree, 1},     {"OHM", Unit::Ohm, 1},
    {"MOHM", Unit::Ohm, 1e6},      {"KOHM", Unit::Ohm, 1e3},     {"H", Unit::Henry, 1},
    {"MH", Unit::Henry, 1e-3},     {"UH", Unit::Henry, 1e-6},    {"PCT", Unit::Percent, 1},
    {"V/S", Unit::VoltPerSecond, 1}, {"HZ/S", Unit::HertzPerSecond, 1},
};

bool IsMin(const std::string& text) { return text == "MIN" || text == "MINIMUM"; }
bool IsMax(const std::string& text) { return text == "MAX" || text == "MAXIMUM"; }
bool IsDef(const std::string& text) { return text == "DEF" || text == "DEFAULT"; }

} // namespace

// Only character data is accepted: a number gets ERR_NUMERIC_NOT_ALLOWED and a quoted string gets
// ERR_DATA_TYPE. Either the short or the long spelling picks range.min, range.max or range.def.
int QueryLimit(const ScpiParam& param, const NumericRange& range, double& value)
{
    if (param.kind != ScpiParam::Kind::Character)
        return param.kind == ScpiParam::Kind::Numeric ? ERR_NUMERIC_NOT_ALLOWED : ERR_DATA_TYPE;
    if (IsMin(param.text))
        value = range.min;
    else if (IsMax(param.text))
        value = range.max;
    else if (IsDef(param.text))
        value = range.def;
    else
        return ERR_ILLEGAL_PARAMETER;
    return ERR_NONE;
}

int ToNumber(const ScpiParam& param, const NumericRange& range, double& value)
{
    switch (param.kind) {
    case ScpiParam::Kind::String:
        return ERR_DATA_TYPE;
    case ScpiParam::Kind::Character:
        // MIN, MAX and DEF are accepted here too and resolve to the range's values. Any other word
        // is illegal.
        if (IsMin(param.text) || IsMax(param.text) || IsDef(param.text))
            return QueryLimit(param, range, value);
        return ERR_ILLEGAL_PARAMETER;
    case ScpiParam::Kind::Numeric:
        break;
    }
    double number = param.number;
    // The suffix is checked only when one is present, and a range without a unit rejects any
    // suffix before the table is consulted. Example: 5 with "MV" against a Volt range matches
    // multiplier 1e-3 and becomes 0.005, while "MOHM" against an Ohm range scales by 1e6.
    if (!param.suffix.empty()) {
        const UnitSuffix* match = nullptr;
        for (const UnitSuffix& suffix : kSuffixes)
            if (suffix.text == param.suffix)
                match = &suffix;
        if (range.unit == Unit::None)
            return ERR_SUFFIX_NOT_ALLOWED;
        if (match == nullptr || match->unit != range.unit)
            return ERR_INVALID_SUFFIX;
        number *= match->multiplier;
    }
    // The range check runs on the scaled value, and NaN or infinity is refused as out of range.
    if (!std::isfinite(number) || number < range.min || number > range.max)
        return ERR_DATA_OUT_OF_RANGE;
    value = number;
    return ERR_NONE;
}

int ToInteger(const ScpiParam& param, const NumericRange& range, int& value)
{
    double number = 0;
    if (const int error = ToNumber(param, range, number))
        return error;
    // Rounding happens after the range check. So 10.4 fails a maximum of 10 although it would
    // round to 10, while 9.6 passes and becomes 10.
    value = static_cast<int>(std::lround(number));
    return ERR_NONE;
}

int ToBool(const ScpiParam& param, bool& value)
{
    switch (param.kind) {
    case ScpiParam::Kind::String:
        return ERR_DATA_TYPE;
    case ScpiParam::Kind::Numeric:
        // A unit suffix is never allowed on a boolean. A number is true when it rounds to nonzero:
        // 0.4 gives false, and 0.5 rounds to 1 and gives true.
        if (!param.suffix.empty())
            return ERR_SUFFIX_NOT_ALLOWED;
        if (!std::isfinite(param.number))
            return ERR_DATA_OUT_OF_RANGE;
        value = std::lround(param.number) != 0;
        return ERR_NONE;
    case ScpiParam::Kind::Character:
        break;
    }
    // Character data must equal ON or OFF exactly; the lexer has already upper-cased it.
    if (param.text == "ON")
        value = true;
    else if (param.text == "OFF")
        value = false;
    else
        return ERR_ILLEGAL_PARAMETER;
    return ERR_NONE;
}

int ToKeyword(const ScpiParam& param, const Keyword* table, size_t count, int& value)
{
    if (param.kind == ScpiParam::Kind::Numeric)
        return ERR_NUMERIC_NOT_ALLOWED;
    if (param.kind == ScpiParam::Kind::String)
        return ERR_DATA_TYPE;
    // This is a linear search in which the first entry whose short or long form equals the text
    // wins. Spellings between the two forms are not matched.
    for (size_t i = 0; i < count; ++i) {
        if (param.text == table[i].shortForm || param.text == table[i].longForm) {
            value = table[i].value;
            return ERR_NONE;
        }
    }
    return ERR_ILLEGAL_PARAMETER;
}
