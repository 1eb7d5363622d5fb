#pragma once
// One step of an AM or FM modulation profile; the field order is also the
// order of the step's record in a *.mpf file.

#include <cstdint>

enum ModulationType : int32_t {
    MOD_TYPE_NONE = 0,
    MOD_TYPE_AM = 1,
    MOD_TYPE_FM = 2,
};

enum SweepType : int32_t {
    SWEEP_NONE = 0,
    SWEEP_LINEAR = 1,
    SWEEP_LOG = 2,
};

struct ModulationStep {
    double startFrequency = 2.0; // modulation rate at the start, Hz
    double stopFrequency = 2.0;  // modulation rate at the end of the sweep, Hz
    double startAmplitude = 1.0; // depth: V rms for AM, Hz of deviation for FM
    double stopAmplitude = 1.0;
    double sweepTime = 0.0; // duration of the step, s
    int32_t modulationType = MOD_TYPE_AM;
    int32_t sweepType = SWEEP_NONE;

    bool operator==(const ModulationStep&) const = default;
};
