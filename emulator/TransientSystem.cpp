/*
 * Runs the transient sequencer as a state machine. Initiate arms an idle sequencer, and Trigger
 * and ScheduleStart fix the start. Fire at that time freezes the lists, dwell times and pulse
 * timing into a Plan, and the run lasts until Fire finds the end time passed or Abort returns it
 * to Idle. The list step and pulse phase are worked out from the plan and the anchor times on
 * every query, so Target, NextEventTime and NextTtltTime only read state. ProgramChanged
 * re-anchors a running list or pulse train when its timing changes.
 */
#include "TransientSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// Floor for the pulse period, so the divisions by it in PulseHigh, NextEventTime and
// ProgramChanged never divide by zero.
constexpr double kMinPulsePeriod = 1e-6;

bool IsFinite(double value) { return std::isfinite(value); }

// The next representable time after now, so that event times always advance.
double After(double now) { return std::nextafter(now, CTransientSystem::kNever); }

} // namespace

bool CTransientSystem::AnyListMode(const SourceSettings& settings, int outputs)
{
    for (int output = 0; output < outputs; ++output)
        for (int param = 0; param < PARAM_COUNT; ++param)
            if (settings.Param(output, param).mode == TransientMode::List)
                return true;
    return false;
}

// The step count is the longest list among parameters in LIST mode, raised to the lengths of the
// dwell and TTLT lists; shorter lists repeat their last value through ListValue. Example: a
// 3-point list, 1 dwell time and 5 TTLT entries give 5 steps.
size_t CTransientSystem::ListSteps(const SourceSettings& settings, const TransientSettings& transient, int outputs)
{
    if (!AnyListMode(settings, outputs))
        return 0;
    size_t steps = 0;
    for (int output = 0; output < outputs; ++output)
        for (int param = 0; param < PARAM_COUNT; ++param)
            if (settings.Param(output, param).mode == TransientMode::List)
                steps = std::max(steps, settings.Param(output, param).list.size());
    steps = std::max(steps, transient.dwell.size());
    return std::max(steps, transient.ttltList.size());
}

// cumulative[k] is the start of step k within one repetition. Example: 3 steps with dwell {0.1,
// 0.2} give cumulative {0, 0.1, 0.3, 0.5} and a period of 0.5 s, because the last dwell repeats.
// Negative dwells count as 0, and without a dwell list the period is 0, which ends the list at
// once.
CTransientSystem::Plan CTransientSystem::MakePlan(const SourceSettings& settings, int outputs) const
{
    Plan plan;
    plan.steps = ListSteps(settings, m_settings, outputs);
    plan.list = plan.steps > 0;
    for (int output = 0; output < outputs && !plan.pulse; ++output)
        for (int param = 0; param < PARAM_COUNT; ++param)
            if (settings.Param(output, param).mode == TransientMode::Pulse)
                plan.pulse = true;
    if (plan.list) {
        plan.cumulative.assign(plan.steps + 1, 0.0);
        for (size_t step = 0; step < plan.steps; ++step) {
            const double dwell = m_settings.dwell.empty() ? 0.0 : std::max(0.0, ListValue(m_settings.dwell, step));
            plan.cumulative[step + 1] = plan.cumulative[step] + dwell;
        }
        plan.period = plan.cumulative.back();
    }
    plan.pulsePeriod = std::max(m_settings.pulsePeriod, kMinPulsePeriod);
    // A width at or above the period keeps the pulse high for the whole period.
    plan.pulseWidth = std::clamp(m_settings.pulseWidth, 0.0, plan.pulsePeriod);
    return plan;
}

void CTransientSystem::Initiate()
{
    if (m_state == State::Idle)
        m_state = State::Initiated;
}

void CTransientSystem::Abort()
{
    m_state = State::Idle;
    m_lastStep = -1;
}

// Only an Initiated sequencer starts, and m_start is provisional until ScheduleStart. In LIST:STEP
// ONCE each trigger during a run counts one step. With 4 steps and a count of 2, the eighth
// trigger ends the list at now, since the run begins on step 0; a MAX count never ends.
bool CTransientSystem::Trigger(double now)
{
    if (m_state == State::Initiated) {
        m_state = State::Starting;
        m_start = now;
        return true;
    }
    if (m_state == State::Running && m_plan.list && !m_settings.stepAuto) {
        ++m_onceStep;
        const double total = m_settings.listCount * static_cast<double>(m_plan.steps);
        if (static_cast<double>(m_onceStep) >= total)
            m_onceEnd = now;
    }
    return false;
}

void CTransientSystem::ScheduleStart(double start)
{
    if (m_state == State::Starting)
        m_start = start;
}

// Without a list the result is -kNever, which drops out of the max in EndTime. Otherwise, for
// example, anchor 10 s, count 3, none done and period 0.5 s end at 11.5 s. A zero period ends at
// the anchor, and a MAX count never ends.
double CTransientSystem::ListEnd() const
{
    if (!m_plan.list)
        return -kNever;
    if (!m_settings.stepAuto)
        return m_onceEnd;
    if (m_plan.period <= 0)
        return m_listAnchor;
    if (!IsFinite(m_settings.listCount))
        return kNever;
    return m_listAnchor + std::max(0.0, m_settings.listCount - m_repsDone) * m_plan.period;
}

double CTransientSystem::PulseEnd() const
{
    if (!m_plan.pulse)
        return -kNever;
    if (!IsFinite(m_settings.pulseCount))
        return kNever;
    return m_pulseAnchor + std::max(0.0, m_settings.pulseCount - m_pulsesDone) * m_plan.pulsePeriod;
}

// With neither a list nor pulses the end is m_start, so Fire starts and ends such a transient in
// the same call.
double CTransientSystem::EndTime() const
{
    return std::max({ListEnd(), PulseEnd(), m_start});
}

// STEP ONCE takes the position from the trigger count alone. AUTO divides the elapsed time by the
// period to find the repetition and searches the offsets for the step. Example: period 0.5 and
// cumulative {0, 0.1, 0.3, 0.5}, 1.2 s after the anchor, give 2 repetitions, 0.2 s into the third,
// so step 1. upper_bound puts a time on a boundary into the later step.
CTransientSystem::Position CTransientSystem::ListPosition(double now) const
{
    Position position;
    const size_t steps = m_plan.steps;
    if (!m_settings.stepAuto) {
        const double total = m_settings.listCount * static_cast<double>(steps);
        if (static_cast<double>(m_onceStep) >= total) {
            position.finished = true;
            position.step = steps - 1;
            return position;
        }
        position.step = static_cast<size_t>(m_onceStep % static_cast<long long>(steps));
        position.global = m_onceStep;
        return position;
    }
    const double period = m_plan.period;
    if (period <= 0) {
        position.finished = true;
        position.step = steps - 1;
        return position;
    }
    const double elapsed = std::max(0.0, now - m_listAnchor);
    const double reps = std::floor(elapsed / period);
    if (m_repsDone + reps >= m_settings.listCount) {
        position.finished = true;
        position.step = steps - 1;
        return position;
    }
    const double within = elapsed - reps * period;
    const auto first = m_plan.cumulative.begin() + 1;
    size_t step = static_cast<size_t>(std::upper_bound(first, m_plan.cumulative.end(), within) - first);
    step = std::min(step, steps - 1);
    position.step = step;
    position.repInRun = reps;
    const double rep = m_repsDone + reps;
    // global counts steps across repetitions, so Fire treats the same step in the next repetition
    // as new; the repetition is capped at 1e15 before the conversion to long long.
    position.global = static_cast<long long>(std::min(rep, 1e15)) * static_cast<long long>(steps) + static_cast<long long>(step);
    return position;
}

// Example: period 1/60 s, width 1/120 s, 0.02 s after the anchor gives pulse 1, 0.00333 s in,
// which is below 0.00833, so high. Pulses at or beyond PULS:COUN stay low.
bool CTransientSystem::PulseHigh(double now) const
{
    const double elapsed = now - m_pulseAnchor;
    if (elapsed < 0)
        return false;
    const double index = std::floor(elapsed / m_plan.pulsePeriod);
    if (m_pulsesDone + index >= m_settings.pulseCount)
        return false;
    return elapsed - index * m_plan.pulsePeriod < m_plan.pulseWidth;
}

bool CTransientSystem::StepTtlt(size_t step) const
{
    return !m_settings.ttltList.empty() && ListValue(m_settings.ttltList, step) != 0;
}

// STEP parameters take their triggered value as immediate at the start, which is why Target
// returns the immediate value for STEP. Shared parameters are visited once, through output 0.
void CTransientSystem::ApplyStepValues(SourceSettings& settings, int outputs) const
{
    for (int output = 0; output < outputs; ++output)
        for (int param = 0; param < PARAM_COUNT; ++param) {
            if (output > 0 && IsSharedParam(param))
                continue;
            ParamState& state = settings.Param(output, param);
            if (state.mode == TransientMode::Step)
                state.immediate = state.triggered;
        }
}

void CTransientSystem::ApplyListEnd(SourceSettings& settings, int outputs) const
{
    if (!m_plan.list)
        return;
    for (int output = 0; output < outputs; ++output)
        for (int param = 0; param < PARAM_COUNT; ++param) {
            if (output > 0 && IsSharedParam(param))
                continue;
            ParamState& state = settings.Param(output, param);
            if (state.mode == TransientMode::List && !state.list.empty())
                state.immediate = ListValue(state.list, m_plan.steps - 1);
        }
}

// Returns the earliest of the end, the next list step boundary and the next pulse edge. While
// running, a result at or before now becomes the next representable time, so the owner keeps
// advancing. While Starting, the result is the start time, which may be now.
double CTransientSystem::NextEventTime(double now) const
{
    if (m_state == State::Starting)
        return std::max(m_start, now);
    if (m_state != State::Running)
        return kNever;
    double next = EndTime();
    if (m_plan.list && m_settings.stepAuto && m_plan.period > 0) {
        const Position position = ListPosition(now);
        if (!position.finished) {
            const double repStart = m_listAnchor + position.repInRun * m_plan.period;
            next = std::min(next, repStart + m_plan.cumulative[position.step + 1]);
        }
    }
    if (m_plan.pulse) {
        const double elapsed = now - m_pulseAnchor;
        if (elapsed < 0) {
            next = std::min(next, m_pulseAnchor);
        } else {
            const double index = std::floor(elapsed / m_plan.pulsePeriod);
            if (m_pulsesDone + index < m_settings.pulseCount) {
                const double periodStart = m_pulseAnchor + index * m_plan.pulsePeriod;
                const double fall = periodStart + m_plan.pulseWidth;
                // Example: period 1/60 and width 1/120 at now 0.02 make the fall at 0.025 next. At
                // 0.03 the fall has passed, so the next rise at 0.0333 comes next.
                next = std::min(next, fall > now ? fall : periodStart + m_plan.pulsePeriod);
            }
        }
    }
    return next > now ? next : After(now);
}

// The plan is built from the settings as they stand at the start, and the same call can announce
// step 0 and end the run. Announcing by global position means repeated calls within one step pulse
// the TTL line once.
CTransientSystem::Events CTransientSystem::Fire(double now, SourceSettings& settings, int outputs)
{
    Events events;
    if (m_state == State::Starting && now >= m_start) {
        m_state = State::Running;
        m_plan = MakePlan(settings, outputs);
        m_listAnchor = m_pulseAnchor = m_start;
        m_repsDone = m_pulsesDone = 0;
        m_onceStep = 0;
        m_onceEnd = kNever;
        m_lastStep = -1;
        ApplyStepValues(settings, outputs);
        events.started = true;
        events.ttlt = m_settings.ttltSource == TtltSource::BeginOfTransient;
    }
    if (m_state == State::Running) {
        if (m_plan.list) {
            const Position position = ListPosition(now);
            if (!position.finished && position.global != m_lastStep) {
                m_lastStep = position.global;
                if (m_settings.ttltSource == TtltSource::List && StepTtlt(position.step))
                    events.ttlt = true;
            }
        }
        if (now >= EndTime()) {
            ApplyListEnd(settings, outputs);
            m_state = State::Idle;
            events.ended = true;
            if (m_settings.ttltSource == TtltSource::EndOfTransient)
                events.ttlt = true;
        }
    }
    events.ttlt = events.ttlt && m_settings.ttltOn;
    return events;
}

double CTransientSystem::Target(const SourceSettings& settings, int output, int param, double now) const
{
    const ParamState& state = settings.Param(output, param);
    if (m_state != State::Running || now < m_start)
        return state.immediate;
    switch (state.mode) {
    case TransientMode::Fixed:
    case TransientMode::Step:
        return state.immediate;
    case TransientMode::Pulse:
        return m_plan.pulse && PulseHigh(now) ? state.triggered : state.immediate;
    case TransientMode::List:
        if (!m_plan.list || state.list.empty())
            return state.immediate;
        return ListValue(state.list, ListPosition(now).step);
    }
    return state.immediate;
}

void CTransientSystem::ProgramChanged(double now, const SourceSettings& settings, int outputs)
{
    Plan plan = MakePlan(settings, outputs);
    if (m_state == State::Running) {
        const bool sameList = plan.list && m_plan.list && plan.steps == m_plan.steps && plan.cumulative == m_plan.cumulative;
        if (plan.list && !sameList && m_settings.stepAuto) {
            m_listAnchor = now;
            m_repsDone = 0;
            m_lastStep = -1;
        }
        const bool samePulse = plan.pulsePeriod == m_plan.pulsePeriod && plan.pulseWidth == m_plan.pulseWidth;
        if (plan.pulse && m_plan.pulse && !samePulse && now > m_pulseAnchor) {
            m_pulsesDone += std::floor((now - m_pulseAnchor) / m_plan.pulsePeriod);
            m_pulseAnchor = now;
        } else if (plan.pulse && !m_plan.pulse) {
            m_pulseAnchor = now;
            m_pulsesDone = 0;
        }
    }
    m_plan = std::move(plan);
}

double CTransientSystem::NextTtltTime(double now) const
{
    if (!m_settings.ttltOn || (m_state != State::Starting && m_state != State::Running))
        return kNever;
    const double start = std::max(m_start, now);
    switch (m_settings.ttltSource) {
    case TtltSource::BeginOfTransient:
        return m_state == State::Starting ? start : kNever;
    case TtltSource::EndOfTransient:
        if (m_state == State::Starting) {
            // The end as the present program would put it.
            double end = start;
            if (m_plan.list && m_plan.period > 0 && m_settings.stepAuto)
                end = std::max(end, start + m_settings.listCount * m_plan.period);
            if (m_plan.pulse)
                end = std::max(end, start + m_settings.pulseCount * m_plan.pulsePeriod);
            return end;
        }
        return EndTime();
    case TtltSource::List:
        break;
    }
    if (!m_plan.list || !m_settings.stepAuto || m_plan.period <= 0)
        return kNever;
    if (m_state == State::Starting) {
        for (size_t step = 0; step < m_plan.steps; ++step)
            if (StepTtlt(step))
                return start + m_plan.cumulative[step];
        return kNever;
    }
    const Position position = ListPosition(now);
    if (position.finished)
        return kNever;
    double repStart = m_listAnchor + position.repInRun * m_plan.period;
    double rep = m_repsDone + position.repInRun;
    size_t step = position.step;
    // Walks from the step after the current one, wrapping into later repetitions until LIST:COUN
    // runs out. steps + 1 visits return to the current step, so with no marked step the result is
    // kNever. The time returned is the marked step's start, which is when Fire announces it.
    for (size_t visited = 0; visited <= m_plan.steps; ++visited) {
        ++step;
        if (step == m_plan.steps) {
            step = 0;
            repStart += m_plan.period;
            rep += 1;
            if (rep >= m_settings.listCount)
                return kNever;
        }
        if (StepTtlt(step))
            return repStart + m_plan.cumulative[step];
    }
    return kNever;
}
