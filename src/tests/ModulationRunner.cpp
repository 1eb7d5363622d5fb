/*
 * Drives a modulation run on the AC source through the owner's hooks. Start resets the index and
 * calls StartStep, which sends the step's first program and asks for the timer. Each Tick then
 * sends the swept depth and rate, and when a step's time is used up it advances the index and
 * calls StartStep again. m_index and m_remaining are the only run state.
 */
#include "tests/ModulationRunner.h"

#include <cmath>

#include "instrument/AcPowerSource.h"
#include "platform/Prompt.h"
#include "tests/PowerLineTexts.h"

CModulationRunner::CModulationRunner(CACPowerSource* source, Hooks hooks) : m_source(source), m_hooks(std::move(hooks))
{
}

bool CModulationRunner::Levels(double& volts, double& hertz)
{
    // Every send goes through this check first, so once it returns true m_source is known to be
    // non-null.
    if (!m_source || !m_hooks.levels || !m_hooks.levels(volts, hertz)) {
        ShowPrompt(IDS_ERROR_COMMUNICATING, PromptIcon::Warning);
        return false;
    }
    return true;
}

bool CModulationRunner::IsValid(const ModulationStep& step)
{
    // The comparisons are negated so that a NaN field, for which every comparison is false, also
    // fails, and isfinite below catches infinities. A default step has sweepTime 0 and fails here,
    // which is how the trailing empty row ends a run.
    if (!(step.startAmplitude >= 0 && step.startFrequency > 0 && step.stopAmplitude >= 0 && step.stopFrequency > 0 &&
          step.sweepTime > 0))
        return false;
    // The logarithm of 0 has no value: such a sweep cannot run.
    if (step.sweepType == SWEEP_LOG && (step.startAmplitude <= 0 || step.stopAmplitude <= 0))
        return false;
    return std::isfinite(step.startAmplitude) && std::isfinite(step.stopAmplitude) &&
           std::isfinite(step.startFrequency) && std::isfinite(step.stopFrequency) && std::isfinite(step.sweepTime);
}

void CModulationRunner::ValuesAt(const ModulationStep& step, double t, double& depth, double& rate)
{
    const double T = step.sweepTime;
    switch (step.sweepType) {
    case SWEEP_LINEAR:
        // With start 1, stop 5 and sweep time 4, the depth at t = 2 is 1 + 2*4/4 = 3.
        depth = step.startAmplitude + t * (step.stopAmplitude - step.startAmplitude) / T;
        rate = step.startFrequency + t * (step.stopFrequency - step.startFrequency) / T;
        break;
    case SWEEP_LOG: {
        const double a0 = std::log10(step.startAmplitude);
        const double f0 = std::log10(step.startFrequency);
        // The exponents are interpolated: with start 1, stop 100 and sweep time 2, the depth at t
        // = 1 is 10^(0 + 1*2/2) = 10.
        depth = std::pow(10.0, a0 + t * (std::log10(step.stopAmplitude) - a0) / T);
        rate = std::pow(10.0, f0 + t * (std::log10(step.stopFrequency) - f0) / T);
        break;
    }
    default:
        depth = step.startAmplitude;
        rate = step.startFrequency;
        break;
    }
}

bool CModulationRunner::Start()
{
    m_index = 0;
    return StartStep();
}

bool CModulationRunner::StartStep()
{
    double volts = 0;
    double hertz = 0;
    if (!Levels(volts, hertz)) {
        // Nothing can be sent: the run is over without a stop program.
        if (m_hooks.timer)
            m_hooks.timer(false);
        // Resetting inline instead of calling StopRun avoids a second Levels call and a second
        // prompt.
        m_index = -1;
        m_remaining = 0;
        if (m_hooks.runStopped)
            m_hooks.runStopped();
        return false;
    }
    const int k = m_index;
    if (k >= 0 && k < static_cast<int>(m_steps.size()) && IsValid(m_steps[static_cast<size_t>(k)])) {
        if (m_hooks.stepStarted)
            m_hooks.stepStarted(k);
        const ModulationStep& step = m_steps[static_cast<size_t>(k)];
        // A valid step of any other type sends nothing at its start but still holds for its sweep
        // time.
        if (step.modulationType == MOD_TYPE_NONE)
            m_source->RunModulation(MOD_TYPE_NONE, volts, hertz, 0, 0, true, false);
        else if (step.modulationType == MOD_TYPE_AM || step.modulationType == MOD_TYPE_FM)
            m_source->RunModulation(step.modulationType, volts, hertz, step.startAmplitude, step.startFrequency, true,
                                    false);
        if (m_hooks.timer)
            m_hooks.timer(true);
        m_remaining = step.sweepTime;
        return true;
    }
    StopRun();
    return false;
}

void CModulationRunner::Tick()
{
    // A 3 s step gets updates at t = 1 and 2, and the third tick, reaching 0, moves on. A 2.5 s
    // step also moves on at the third tick, at -0.5.
    m_remaining -= 1;
    if (m_remaining > 0) {
        if (m_index < 0 || m_index >= static_cast<int>(m_steps.size()))
            return;
        const ModulationStep& step = m_steps[static_cast<size_t>(m_index)];
        if (step.modulationType != MOD_TYPE_AM && step.modulationType != MOD_TYPE_FM)
            return;
        double volts = 0;
        double hertz = 0;
        if (!Levels(volts, hertz))
            return;
        double depth = 0;
        double rate = 0;
        ValuesAt(step, step.sweepTime - m_remaining, depth, rate);
        m_source->RunModulation(step.modulationType, volts, hertz, depth, rate, false, false);
        return;
    }
    // The timer is released first, and StartStep asks for it again only if the next row is valid.
    if (m_index >= 0) {
        if (m_hooks.timer)
            m_hooks.timer(false);
        ++m_index;
        StartStep();
    } else {
        StopRun();
    }
}

void CModulationRunner::StopRun()
{
    if (m_hooks.timer)
        m_hooks.timer(false);
    m_remaining = 0;
    m_index = -1;
    // The owner hears of the end before the stop program goes out. If the levels cannot be read,
    // the stop program is skipped and the prompt shows.
    if (m_hooks.runStopped)
        m_hooks.runStopped();
    double volts = 0;
    double hertz = 0;
    if (Levels(volts, hertz))
        m_source->RunModulation(MOD_TYPE_NONE, volts, hertz, 0, 0, true, false);
}
