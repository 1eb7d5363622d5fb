#pragma once
// Runs a modulation profile on the AC source, one step after another. The
// owner calls Tick() once a second while the runner asks for its timer
// (the dialog's timer 1, the command line's loop); each tick reprograms the
// source's modulation for the step's elapsed time, and the step that has
// used up its sweep time hands over to the next row.
//
// The modulation is always centred on the output voltage and frequency the
// owner reports at the moment of the call (the main view's stored values).
// A run ends at the first row that is missing or invalid, or on StopRun();
// the end always sends the stop program, which returns the output to fixed
// voltage and frequency.
//
// A logarithmic sweep needs positive values at both ends: a step that would
// sweep from or to 0 on a logarithmic scale is invalid (it ends the run)
// rather than sending a meaningless depth or rate.

#include <functional>
#include <vector>

#include "tests/ModulationStep.h"

class CACPowerSource;

class CModulationRunner {
public:
    static constexpr int TIMER_ID = 1;
    static constexpr int TIMER_PERIOD_MS = 1000;

    // What the runner needs from its owner. levels gives the output voltage
    // and frequency to modulate around; false when the owner has no source
    // or no main view (the runner then shows string 104 and sends nothing).
    struct Hooks {
        std::function<bool(double& volts, double& hertz)> levels;
        // A step starts (index into the steps); the owner highlights it.
        std::function<void(int index)> stepStarted;
        // The timer is wanted (true) or no longer wanted (false).
        std::function<void(bool on)> timer;
        // The run is over; the owner enables its controls again.
        std::function<void()> runStopped;
    };

    CModulationRunner(CACPowerSource* source, Hooks hooks);

    // The rows to run (a dialog hands every table row, the trailing one too).
    void SetSteps(std::vector<ModulationStep> steps) { m_steps = std::move(steps); }
    const std::vector<ModulationStep>& Steps() const { return m_steps; }

    // Starts the run at step 0; false when it ended at once.
    bool Start();
    // Starts the step at the running index: sends its first program and asks
    // for the timer; an index past the rows or an invalid step ends the run.
    bool StartStep();
    // One second of the running step (timer 1).
    void Tick();
    // Ends a run: the timer stops and the stop program goes out.
    void StopRun();

    bool IsRunning() const { return m_index >= 0 || m_remaining > 0; }
    int RunningIndex() const { return m_index; }
    double Remaining() const { return m_remaining; }

    static bool IsValid(const ModulationStep& step);
    // Depth and rate t seconds into a step.
    static void ValuesAt(const ModulationStep& step, double t, double& depth, double& rate);

private:
    bool Levels(double& volts, double& hertz);

    CACPowerSource* m_source;
    Hooks m_hooks;
    std::vector<ModulationStep> m_steps;
    int m_index = -1;
    double m_remaining = 0;
};
