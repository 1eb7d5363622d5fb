/*
 * Holds each output's level and offset and the shared frequency as ramps that change only between
 * events. It keeps the oscillator position m_cycles at m_time. At each event the owner calls
 * AdvanceTo with the event time, then SetTargets. Queries for a time t up to the next event work
 * out values in closed form from the stored ramps. Cycles integrates the frequency ramp exactly
 * and adds the FM phase, and TimeOfPhase and TimeLevelFallsBelow invert those functions to find
 * event times.
 */
#include "OutputEngine.h"

#include <algorithm>
#include <cmath>

#include "WaveformStore.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Written as !(rate < limit) so a NaN rate also counts as immediate.
bool IsImmediate(double rate) { return !(rate < kImmediateSlew); }

double Fraction(double x) { return x - std::floor(x); }

} // namespace

double COutputEngine::Ramp::At(double dt) const
{
    // Example: from 100 V towards 120 V at 10 V/s, after 0.5 s the value is 105 V; the value never
    // passes the target.
    if (IsImmediate(rate) || value == target)
        return target;
    const double step = std::max(0.0, rate) * std::max(0.0, dt);
    if (target > value)
        return std::min(target, value + step);
    return std::max(target, value - step);
}

void COutputEngine::Settle(double t, const EngineTargets& targets)
{
    m_time = t;
    m_targets = targets;
    for (size_t o = 0; o < m_volt.size(); ++o) {
        m_volt[o] = {targets.volt[o], targets.volt[o], targets.voltSlew[o]};
        m_offset[o] = {targets.offset[o], targets.offset[o], targets.offsetSlew[o]};
    }
    m_freq = {targets.freq, targets.freq, targets.freqSlew};
}

void COutputEngine::SetTargets(const EngineTargets& targets)
{
    const bool fmChanged = targets.fmOn != m_targets.fmOn ||
                           (targets.fmOn && (targets.fmFrequency != m_targets.fmFrequency ||
                                             targets.fmDeviation != m_targets.fmDeviation));
    if (fmChanged) {
        // Fold the generator's phase into the oscillator so the phase stays continuous.
        m_cycles = Fraction(m_cycles + FmPhase(m_time));
        m_fmEpoch = m_time;
    }
    m_targets = targets;
    for (size_t o = 0; o < m_volt.size(); ++o) {
        m_volt[o].target = targets.volt[o];
        m_volt[o].rate = targets.voltSlew[o];
        // Commit(0) makes an immediate quantity jump to its new target; a slewed one keeps its
        // present value.
        m_volt[o].Commit(0);
        m_offset[o].target = targets.offset[o];
        m_offset[o].rate = targets.offsetSlew[o];
        m_offset[o].Commit(0);
    }
    m_freq.target = targets.freq;
    m_freq.rate = targets.freqSlew;
    m_freq.Commit(0);
}

void COutputEngine::AdvanceTo(double t)
{
    if (t <= m_time)
        return;
    const double dt = t - m_time;
    // This must run before the ramps commit and m_time moves, because Cycles integrates from the
    // old state. FmPhase is subtracted since Cycles adds it again from the epoch.
    m_cycles = Fraction(Cycles(t) - FmPhase(t));
    for (auto& ramp : m_volt)
        ramp.Commit(dt);
    for (auto& ramp : m_offset)
        ramp.Commit(dt);
    m_freq.Commit(dt);
    m_time = t;
}

void COutputEngine::JumpTo(double t)
{
    if (t <= m_time)
        return;
    // Uses only the target frequency, with no FM term; taking the fraction of the product first
    // keeps precision over long jumps.
    m_cycles = Fraction(m_cycles + Fraction(m_targets.freq * (t - m_time)));
    for (auto& ramp : m_volt)
        ramp.value = ramp.target;
    for (auto& ramp : m_offset)
        ramp.value = ramp.target;
    m_freq.value = m_freq.target;
    m_time = t;
}

double COutputEngine::Volt(int output, double t) const { return m_volt[output].At(t - m_time); }

double COutputEngine::Offset(int output, double t) const { return m_offset[output].At(t - m_time); }

double COutputEngine::Frequency(double t) const { return m_freq.At(t - m_time); }

double COutputEngine::FmPhase(double t) const
{
    if (!m_targets.fmOn || m_targets.fmFrequency <= 0)
        return 0;
    // The integral of deviation x sin(w (t - epoch)), in cycles.
    const double w = 2 * kPi * m_targets.fmFrequency;
    // Integral of deviation x sin(w tau) is deviation / w x (1 - cos(w tau)); with deviation in Hz
    // and w in rad/s the result is in cycles.
    return m_targets.fmDeviation / w * (1 - std::cos(w * (t - m_fmEpoch)));
}

double COutputEngine::Cycles(double t) const
{
    const double dt = std::max(0.0, t - m_time);
    const Ramp& f = m_freq;
    double integral;
    // These cases have a constant frequency: an immediate rate gives the target, and a zero or
    // negative rate keeps the present value.
    if (IsImmediate(f.rate) || f.value == f.target || f.rate <= 0) {
        const double level = (IsImmediate(f.rate) || f.rate > 0) ? f.At(0) : f.value;
        integral = level * dt;
    } else {
        const double reach = std::fabs(f.target - f.value) / f.rate;
        const double sign = f.target > f.value ? 1.0 : -1.0;
        const double ramp = std::min(dt, reach);
        // Example: 50 Hz towards 60 Hz at 5 Hz/s over 3 s takes 2 s to arrive, giving 100 + 10 =
        // 110 cycles, plus 60 x 1 = 60, so 170.
        integral = f.value * ramp + 0.5 * sign * f.rate * ramp * ramp;
        if (dt > reach)
            integral += f.target * (dt - reach);
    }
    return m_cycles + integral + FmPhase(t);
}

double COutputEngine::Instantaneous(const CWaveformStore& store, int output, double t) const
{
    return InstantaneousShifted(store, output, t, 0.0);
}

double COutputEngine::InstantaneousShifted(const CWaveformStore& store, int output, double t, double lagDegrees) const
{
    // The output's phase and the lag are in degrees, turned into cycles.
    const double position = Cycles(t) + (m_targets.phase[output] - lagDegrees) / 360.0;
    return Volt(output, t) * store.Value(m_targets.shape[output], position) + Offset(output, t);
}

double COutputEngine::TimeOfPhase(double from, double angleDegrees) const
{
    const double start = Cycles(from) + m_targets.phase[0] / 360.0;
    // Fraction makes wanted the next position at the angle: start 0.3 cycles, 90 degrees gives
    // 1.25.
    const double wanted = start + Fraction(angleDegrees / 360.0 - start);
    if (wanted <= start)
        return from;
    // Cycles grows monotonically; bracket the time, then bisect.
    double low = from;
    // The first guess assumes the frequency at from; the 1e-3 floor avoids dividing by zero. Up to
    // 60 doublings then bracket the crossing.
    double step = (wanted - start) / std::max(Frequency(from), 1e-3);
    double high = from + step;
    for (int i = 0; i < 60 && Cycles(high) + m_targets.phase[0] / 360.0 < wanted; ++i) {
        low = high;
        step *= 2;
        high = from + step;
    }
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (low + high);
        if (Cycles(mid) + m_targets.phase[0] / 360.0 < wanted)
            low = mid;
        else
            high = mid;
    }
    // After 80 bisections, high is the side at or past the wanted angle.
    return high;
}

double COutputEngine::TimeLevelFallsBelow(int output, double level, double until) const
{
    const Ramp& ramp = m_volt[output];
    const double now = ramp.At(0);
    // Only a ramp that slews down through level counts: now >= level > target, with a finite
    // positive rate. For example 230 V towards 0 at 50 V/s, level 100, gives m_time + 2.6 s.
    if (now < level || ramp.target >= level || ramp.rate <= 0 || IsImmediate(ramp.rate))
        return -1;
    const double t = m_time + (now - level) / ramp.rate;
    return t <= until ? t : -1;
}
