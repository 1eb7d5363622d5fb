/*
 * Parse reads NAME=VALUE overrides into a config. Observe runs a three-state machine (following,
 * dropped, holding) from output 1's RMS level. Volts and RecoveryTime read that state. Observe
 * must run for time t before Volts is asked about t, because the drop time and the held level,
 * frequency and cycles that Volts uses are stored only on the switch to Dropped.
 */
#include "ExternalDevice.h"

#include <cmath>
#include <cstdlib>

#include "platform/Format.h"
#include "platform/Text.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
} // namespace

bool ExternalDeviceConfig::Parse(const std::string& text)
{
    // Work on a copy so one bad pair leaves the whole config unchanged: "LAG=30,GAIN=x" changes
    // nothing.
    ExternalDeviceConfig parsed = *this;
    for (const std::string& pair : SplitAny(text, ",")) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = ToUpperAscii(TrimBoth(pair.substr(0, equals)));
        const std::string valueText = TrimBoth(pair.substr(equals + 1));
        char* end = nullptr;
        const double value = std::strtod(valueText.c_str(), &end);
        // strtod must consume the whole value, so "1.5V", an empty value, inf and nan all fail.
        if (valueText.empty() || *end != '\0' || !std::isfinite(value))
            return false;
        // Names are matched after trimming and upper-casing; an unknown name, or LOAD at or below
        // 0, fails the parse.
        if (name == "LAG")
            parsed.lagDegrees = value;
        else if (name == "GAIN")
            parsed.gain = value;
        else if (name == "DROPOUT")
            parsed.dropoutBelow = value;
        else if (name == "RECOVERY")
            parsed.recoveryDelay = value;
        else if (name == "LOAD" && value > 0)
            parsed.loadOhms = value;
        else
            return false;
    }
    *this = parsed;
    return true;
}

std::string ExternalDeviceConfig::Describe() const
{
    return Format("lag %g deg, gain %g, drop-out below %g V, recovery %g s, load %g ohms", lagDegrees, gain,
                  dropoutBelow, recoveryDelay, loadOhms);
}

void CExternalDevice::Observe(double t, double level, double frequency, double cycles)
{
    // A drop-out level at or below 0 makes the input count as present at every level, even 0 V.
    const bool inputPresent = m_config.dropoutBelow <= 0 || level >= m_config.dropoutBelow;
    switch (m_state) {
    case State::Following:
        if (!inputPresent) {
            m_state = State::Dropped;
            m_dropTime = t;
            // m_lastLevel is updated below only while the input is present, so the held level is
            // the one before the drop, not the low one that caused it.
            m_heldLevel = m_lastLevel;
            m_heldFrequency = frequency;
            m_heldCycles = cycles;
        }
        break;
    case State::Dropped:
        if (inputPresent)
            m_state = State::Following;
        else if (m_config.recoveryDelay >= 0 && t >= m_dropTime + m_config.recoveryDelay)
            m_state = State::Holding;
        break;
    case State::Holding:
        if (inputPresent)
            m_state = State::Following;
        break;
    }
    if (inputPresent)
        m_lastLevel = level;
}

double CExternalDevice::RecoveryTime() const
{
    // Only a Dropped device with a non-negative delay has a pending recovery; a Holding device
    // returns -1.
    if (m_state != State::Dropped || m_config.recoveryDelay < 0)
        return -1;
    return m_dropTime + m_config.recoveryDelay;
}

double CExternalDevice::Volts(double t, double laggedOutput) const
{
    switch (m_state) {
    case State::Following:
        return m_config.gain * laggedOutput;
    case State::Dropped:
        return 0;
    case State::Holding: {
        // The held wave continues the oscillator from where it stood at the drop: held cycles 0.25
        // at 50 Hz, 0.01 s later, give 0.75 cycles before the lag is subtracted.
        const double cycles = m_heldCycles + m_heldFrequency * (t - m_dropTime) - m_config.lagDegrees / 360.0;
        // The held level is RMS, so it is multiplied by sqrt 2 to get the peak. The held output is
        // always a sine wave.
        return m_config.gain * m_heldLevel * kSqrt2 * std::sin(2 * kPi * cycles);
    }
    }
    return 0;
}
