#pragma once
// The analog side of the emulated source: the present RMS level, DC offset
// and frequency of each output, moving towards the targets the settings and
// the transient sequencer give at the programmed slew rates, and the running
// phase of the shared oscillator. Between two events the targets are fixed,
// so every quantity is a known function of time: a straight ramp that stops at
// its target. The owner advances the engine from event to event and asks for
// values at any time inside the present interval.

#include <array>

#include "SourceSettings.h"

class CWaveformStore;

struct EngineTargets {
    std::array<double, SourceSettings::kMaxOutputs> volt{};
    std::array<double, SourceSettings::kMaxOutputs> voltSlew{};
    std::array<double, SourceSettings::kMaxOutputs> offset{};
    std::array<double, SourceSettings::kMaxOutputs> offsetSlew{};
    std::array<double, SourceSettings::kMaxOutputs> phase{}; // degrees
    std::array<double, SourceSettings::kMaxOutputs> peakCurrent{};
    std::array<int, SourceSettings::kMaxOutputs> shape{};
    double freq = 60;
    double freqSlew = kImmediateSlew;
    bool fmOn = false;
    double fmFrequency = 0;
    double fmDeviation = 0;
};

class COutputEngine {
public:
    double Time() const { return m_time; }
    const EngineTargets& Targets() const { return m_targets; }

    // Puts the engine at time t with the given levels reached (power-on, *RST, jumps).
    void Settle(double t, const EngineTargets& targets);
    // New targets from time Time() on; quantities with an immediate slew jump.
    void SetTargets(const EngineTargets& targets);
    // Moves to time t (no target change in between).
    void AdvanceTo(double t);
    // Jumps to time t as if every quantity had reached its target long ago;
    // the oscillator phase advances by the target frequency.
    void JumpTo(double t);

    // Values at time t within [Time(), next event].
    double Volt(int output, double t) const;
    double Offset(int output, double t) const;
    double Frequency(double t) const;
    // Oscillator position in cycles (fraction meaningful) at time t.
    double Cycles(double t) const;
    // The output's instantaneous source voltage (before the load network).
    double Instantaneous(const CWaveformStore& store, int output, double t) const;
    // The same output seen with an extra phase lag in degrees.
    double InstantaneousShifted(const CWaveformStore& store, int output, double t, double lagDegrees) const;
    // The first time at or after from when output 1 passes angleDegrees of its cycle.
    double TimeOfPhase(double from, double angleDegrees) const;
    // When output's RMS level, ramping towards its target, first falls below
    // level within (Time(), until]; a negative number when it does not.
    double TimeLevelFallsBelow(int output, double level, double until) const;

private:
    struct Ramp {
        double value = 0;
        double target = 0;
        double rate = kImmediateSlew;
        double At(double dt) const;
        void Commit(double dt) { value = At(dt); }
    };

    double FmPhase(double t) const;

    double m_time = 0;
    EngineTargets m_targets;
    std::array<Ramp, SourceSettings::kMaxOutputs> m_volt{};
    std::array<Ramp, SourceSettings::kMaxOutputs> m_offset{};
    Ramp m_freq;
    double m_cycles = 0;   // oscillator position at m_time, in [0, 1)
    double m_fmEpoch = 0;  // time the FM generator was switched on
};
