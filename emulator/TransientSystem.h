#pragma once
// The source's transient sequencer (trigger subsystem 1): each parameter is
// FIXed, STEPs to its triggered value, PULSes to it (PULS:COUN pulses of
// PULS:WIDT every PULS:PER) or runs through its LIST with the LIST:DWEL times,
// LIST:COUN times. INIT arms it, a trigger (bus, immediate) starts it after
// the trigger delay and, with phase synchronisation, at the next time output 1
// passes the chosen angle. The TTL trigger line pulses at the beginning or end
// of the transient or at the list steps marked in LIST:TTLT; the acquisition
// can trigger on it.
//
// Lists and pulse settings stay live while a transient runs (the modulation
// programs reprogram a running list every second): a change that keeps the
// number of steps and their dwell times only changes the levels; any other
// change restarts the list at step 0 from that moment. At the end of a list
// the immediate values of the listed parameters take the last step's values,
// so the output stays where the list left it; ABORT instead returns every
// parameter to its immediate value. INIT while the sequencer is busy is
// ignored, as a running program is reprogrammed by re-sending it.
//
// Times are seconds on the emulator's time line. The class only keeps the
// run's bookkeeping; the owner advances time, asks for the next event and
// calls Fire at it.

#include <limits>
#include <vector>

#include "SourceSettings.h"

class CTransientSystem {
public:
    enum class State { Idle, Initiated, Starting, Running };
    struct Events {
        bool started = false;
        bool ended = false;
        bool ttlt = false; // the TTL trigger line pulsed
    };
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    TransientSettings& Settings() { return m_settings; }
    const TransientSettings& Settings() const { return m_settings; }
    void ResetSettings() { m_settings = TransientSettings{}; }
    State GetState() const { return m_state; }

    void Initiate();
    void Abort();
    // A trigger reached the sequencer. Returns true when it starts a transient
    // (the owner then calls ScheduleStart). In LIST:STEP ONCE a trigger during
    // a run advances to the next step instead (the owner then calls Fire).
    bool Trigger(double now);
    void ScheduleStart(double start);
    double ScheduledStart() const { return m_start; }

    double NextEventTime(double now) const;
    Events Fire(double now, SourceSettings& settings, int outputs);
    // The value a parameter has on the output at time now (right-continuous).
    double Target(const SourceSettings& settings, int output, int param, double now) const;
    // Lists, modes or pulse settings changed at time now.
    void ProgramChanged(double now, const SourceSettings& settings, int outputs);
    // The next time the TTL trigger line will pulse without further commands.
    double NextTtltTime(double now) const;

    // The steps the lists of the parameters in LIST mode describe; 0 when no
    // parameter is in LIST mode or every list is empty. Used by the owner's
    // checks at INIT.
    static size_t ListSteps(const SourceSettings& settings, const TransientSettings& transient, int outputs);
    static bool AnyListMode(const SourceSettings& settings, int outputs);

private:
    struct Plan {
        bool list = false;
        bool pulse = false;
        size_t steps = 0;
        std::vector<double> cumulative; // steps + 1 entries
        double period = 0;              // sum of the dwell times
        double pulsePeriod = 0;
        double pulseWidth = 0;
    };

    Plan MakePlan(const SourceSettings& settings, int outputs) const;
    double ListEnd() const;
    double PulseEnd() const;
    double EndTime() const;
    struct Position {
        size_t step = 0;        // step within the list
        double repInRun = 0;    // repetitions since the list anchor
        long long global = 0;   // repetition x steps + step
        bool finished = false;  // past the last step of the last repetition
    };
    Position ListPosition(double now) const;
    bool PulseHigh(double now) const;
    bool StepTtlt(size_t step) const;
    void ApplyStepValues(SourceSettings& settings, int outputs) const;
    void ApplyListEnd(SourceSettings& settings, int outputs) const;

    TransientSettings m_settings;
    State m_state = State::Idle;
    Plan m_plan;
    double m_start = 0;
    double m_listAnchor = 0;     // start of step 0 of the repetition m_repsDone
    double m_repsDone = 0;
    double m_pulseAnchor = 0;    // start of pulse number m_pulsesDone
    double m_pulsesDone = 0;
    long long m_lastStep = -1;   // the last global step that was announced
    long long m_onceStep = 0;    // LIST:STEP ONCE: the step the triggers reached
    double m_onceEnd = kNever;   // LIST:STEP ONCE: when the last trigger ended the list
};

// The list value for a step; a one-point list serves every step.
inline double ListValue(const std::vector<double>& list, size_t step)
{
    return list[step < list.size() ? step : list.size() - 1];
}
