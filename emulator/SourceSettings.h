#pragma once
// The programmable state of the emulated source: per-output levels with their
// triggered values, transient modes and lists, and the settings shared by all
// outputs. *SAV and *RCL store and restore a SourceSettings as a whole.

#include <array>
#include <cstddef>
#include <vector>

// The parameters the transient system can change. The first seven belong to
// each output; frequency and its slew are shared by all outputs.
enum ParamId : int {
    PARAM_VOLT,
    PARAM_VOLT_SLEW,
    PARAM_OFFSET,
    PARAM_OFFSET_SLEW,
    PARAM_PHASE,
    PARAM_PEAK_CURRENT,
    PARAM_SHAPE, // a waveform id of CWaveformStore, held as a double
    PARAM_FREQ,
    PARAM_FREQ_SLEW,
    PARAM_COUNT
};

inline bool IsSharedParam(int param) { return param == PARAM_FREQ || param == PARAM_FREQ_SLEW; }

enum class TransientMode { Fixed, Step, Pulse, List };

// A slew rate at or above this is an immediate change (SCPI infinity).
constexpr double kImmediateSlew = 9.9e37;
// The value a measurement reports when it has nothing to measure (SCPI NaN).
constexpr double kNotANumber = 9.91e37;

struct ParamState {
    double immediate = 0;
    double triggered = 0;
    TransientMode mode = TransientMode::Fixed;
    std::vector<double> list;
};

struct OutputSettings {
    std::array<ParamState, PARAM_COUNT> params{}; // shared params live in output 0
    double currentLimit = 0;                      // A rms
};

struct SourceSettings {
    static constexpr int kMaxOutputs = 3;

    std::array<OutputSettings, kMaxOutputs> outputs{};
    bool outputOn = false;
    double range = 300;
    bool dcCoupled = true;
    bool impedanceOn = false;
    double impedanceReal = 0;        // ohms
    double impedanceReactive = 2e-5; // henries
    bool fmOn = false;
    double fmFrequency = 1;  // Hz
    double fmDeviation = 0;  // Hz

    ParamState& Param(int output, int param)
    {
        return outputs[IsSharedParam(param) ? 0 : output].params[param];
    }
    const ParamState& Param(int output, int param) const
    {
        return outputs[IsSharedParam(param) ? 0 : output].params[param];
    }
};

enum class TriggerSource { Immediate, Bus, Ttlt };
enum class TtltSource { BeginOfTransient, EndOfTransient, List };

// Trigger and list-sequencing settings; not part of a saved state.
struct TransientSettings {
    TriggerSource source = TriggerSource::Immediate;
    double delay = 0;             // s, from trigger to start
    bool syncToPhase = false;     // start at a phase angle of output 1
    double syncAngle = 0;         // degrees
    bool continuous = false;      // INIT:CONT
    bool ttltOn = false;          // OUTP:TTLT:STAT
    TtltSource ttltSource = TtltSource::BeginOfTransient;
    std::vector<double> dwell;    // s per list step
    std::vector<double> ttltList; // 1 for a step that pulses the TTL trigger line
    double listCount = 1;         // repetitions; infinity for MAX
    bool stepAuto = true;         // LIST:STEP AUTO (dwell) or ONCE (a trigger per step)
    double pulseCount = 1;        // infinity for MAX
    double pulsePeriod = 1.0 / 60.0;
    double pulseWidth = 1.0 / 120.0;
};

struct AcquisitionSettings {
    TriggerSource source = TriggerSource::Immediate;
    double interval = 25e-6;  // s between samples
    int offsetPoints = 0;     // trigger offset in samples; negative for pre-trigger
    int input = 1;            // SENS:NSEL: 1 the output, 2 the external input
};
