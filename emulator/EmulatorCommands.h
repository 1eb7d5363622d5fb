#pragma once
// The command table of the emulated source: every SCPI header it knows, the
// handler that carries it out, the model feature it needs (a model without it
// answers -113 Undefined header) and whether it has a set and a query form.

#include "AcSourceEmulator.h"
#include "ScpiErrors.h"

struct CAcSourceEmulator::CommandDef {
    const char* pattern;
    Handler handler;
    int arg;
    unsigned feature;
    bool set;
    bool query;
};

// What a scalar measurement query reads (the argument of CmdScalar); MEASure
// adds kMeasureFlag to start a new acquisition first.
enum ScalarQuantity : int {
    SCALAR_VOLTS_AC,
    SCALAR_VOLTS_ACDC,
    SCALAR_VOLTS_DC,
    SCALAR_VOLTS_THD,
    SCALAR_AMPS_AC,
    SCALAR_AMPS_ACDC,
    SCALAR_AMPS_DC,
    SCALAR_AMPS_THD,
    SCALAR_AMPS_PEAK,
    SCALAR_AMPS_CREST,
    SCALAR_NEUTRAL_AC,
    SCALAR_POWER,
    SCALAR_APPARENT,
    SCALAR_REACTIVE,
    SCALAR_POWER_FACTOR,
    SCALAR_TOTAL_POWER,
    SCALAR_DC_POWER,
    SCALAR_FREQUENCY,
};

// What an array query reads (the argument of CmdArray) and the harmonic scalars.
enum ArrayQuantity : int {
    ARRAY_VOLTS,
    ARRAY_AMPS,
    ARRAY_NEUTRAL,
    ARRAY_VOLTS_HARMONICS,
    ARRAY_VOLTS_PHASES,
    ARRAY_AMPS_HARMONICS,
    ARRAY_AMPS_PHASES,
    ARRAY_NEUTRAL_HARMONICS,
    ARRAY_NEUTRAL_PHASES,
};

constexpr int kMeasureFlag = 1000;
constexpr int kListPointsDwell = -1;
constexpr int kListPointsTtlt = -2;

// The three shapes most settings take: a number (its query answers the value
// or, with MIN, MAX or DEF, that limit), a boolean (1 or 0) and a keyword
// (its short form). `apply` receives the new value and returns 0 or an error.
namespace setting {

using Call = CAcSourceEmulator::Call;

inline int CountParams(const Call& call, size_t min, size_t max)
{
    if (call.Params().size() > max)
        return ERR_PARAMETER_NOT_ALLOWED;
    return call.Params().size() < min ? ERR_MISSING_PARAMETER : ERR_NONE;
}

template <class Apply>
int Number(Call& call, const NumericRange& range, double present, Apply apply)
{
    if (call.unit.query) {
        if (const int error = CountParams(call, 0, 1))
            return error;
        double value = present;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = FormatNumber(value);
        return ERR_NONE;
    }
    if (const int error = CountParams(call, 1, 1))
        return error;
    double value = 0;
    if (const int error = ToNumber(call.Params()[0], range, value))
        return error;
    return apply(value);
}

template <class Apply>
int Bool(Call& call, bool present, Apply apply)
{
    if (call.unit.query) {
        if (const int error = CountParams(call, 0, 0))
            return error;
        call.reply = present ? "1" : "0";
        return ERR_NONE;
    }
    if (const int error = CountParams(call, 1, 1))
        return error;
    bool value = false;
    if (const int error = ToBool(call.Params()[0], value))
        return error;
    return apply(value);
}

template <size_t N, class Apply>
int Choice(Call& call, const Keyword (&table)[N], int present, Apply apply)
{
    if (call.unit.query) {
        if (const int error = CountParams(call, 0, 0))
            return error;
        for (const Keyword& keyword : table)
            if (keyword.value == present) {
                call.reply = std::string(keyword.shortForm);
                break;
            }
        return ERR_NONE;
    }
    if (const int error = CountParams(call, 1, 1))
        return error;
    int value = 0;
    if (const int error = ToKeyword(call.Params()[0], table, value))
        return error;
    return apply(value);
}

} // namespace setting
