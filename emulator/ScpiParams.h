#pragma once
// Conversion of SCPI parameters to values, with the error numbers the source
// reports: numbers with their units and MINimum, MAXimum, DEFault; booleans
// ON, OFF, 1, 0; keywords from a table given in short and long form.

#include <string_view>

#include "ScpiLexer.h"

enum class Unit { None, Volt, Amp, Hertz, Second, Degree, Ohm, Henry, Percent, VoltPerSecond, HertzPerSecond };

struct NumericRange {
    double min = 0;
    double max = 0;
    double def = 0;
    Unit unit = Unit::None;
};

// Each returns 0 or the SCPI error number.
int ToNumber(const ScpiParam& param, const NumericRange& range, double& value);
// Like ToNumber, but also accepts the range's limits for MIN/MAX and rounds.
int ToInteger(const ScpiParam& param, const NumericRange& range, int& value);
int ToBool(const ScpiParam& param, bool& value);

struct Keyword {
    std::string_view shortForm;
    std::string_view longForm;
    int value;
};
template <size_t N>
int ToKeyword(const ScpiParam& param, const Keyword (&table)[N], int& value);
int ToKeyword(const ScpiParam& param, const Keyword* table, size_t count, int& value);

template <size_t N>
int ToKeyword(const ScpiParam& param, const Keyword (&table)[N], int& value)
{
    return ToKeyword(param, table, N, value);
}

// A MIN, MAX or DEF query argument ("VOLT? MAX"): the value it stands for.
int QueryLimit(const ScpiParam& param, const NumericRange& range, double& value);
