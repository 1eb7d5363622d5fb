#pragma once
// The command table of the emulated source: every SCPI header it knows, the
// handler that carries it out, the model feature it needs (a model without it
// answers -113 Undefined header) and whether it has a set and a query form.

#include "AcSourceEmulator.h"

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
