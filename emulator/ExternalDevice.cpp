#include "ExternalDevice.h"

#include <cmath>
#include <cstdlib>

#include "platform/Format.h"
#include "platform/Text.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
} // namespace

bool ExternalDeviceSpec::Parse(const std::string& text)
{
    ExternalDeviceSpec spec = *this;
    for (const std::string& pair : SplitAny(text, ",")) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = ToUpperAscii(TrimBoth(pair.substr(0, equals)));
        const std::string valueText = TrimBoth(pair.substr(equals + 1));
        char* end = nullptr;
        const double value = std::strtod(valueText.c_str(), &end);
        if (valueText.empty() || *end != '\0' || !std::isfinite(value))
            return false;
        if (name == "LAG")
            spec.lagDegrees = value;
        else if (name == "GAIN")
            spec.gain = value;
        else if (name == "DROPOUT")
            spec.dropoutBelow = value;
        else if (name == "RECOVERY")
            spec.recoveryDelay = value;
        else if (name == "LOAD" && value > 0)
            spec.loadOhms = value;
        else
            return false;
    }
    *this = spec;
    return true;
}

std::string ExternalDeviceSpec::Describe() const
{
    return Format("lag %g deg, gain %g, drop-out below %g V, recovery %g s, load %g ohms", lagDegrees, gain,
                  dropoutBelow, recoveryDelay, loadOhms);
}

void CExternalDevice::Observe(double t, double level, double frequency, double cycles)
{
    const bool inputPresent = m_spec.dropoutBelow <= 0 || level >= m_spec.dropoutBelow;
    switch (m_state) {
    case State::Following:
        if (!inputPresent) {
            m_state = State::Dropped;
            m_dropTime = t;
            m_heldLevel = m_lastLevel;
            m_heldFrequency = frequency;
            m_heldCycles = cycles;
        }
        break;
    case State::Dropped:
        if (inputPresent)
            m_state = State::Following;
        else if (m_spec.recoveryDelay >= 0 && t >= m_dropTime + m_spec.recoveryDelay)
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
    if (m_state != State::Dropped || m_spec.recoveryDelay < 0)
        return -1;
    return m_dropTime + m_spec.recoveryDelay;
}

double CExternalDevice::Volts(double t, double laggedOutput) const
{
    switch (m_state) {
    case State::Following:
        return m_spec.gain * laggedOutput;
    case State::Dropped:
        return 0;
    case State::Holding: {
        const double cycles = m_heldCycles + m_heldFrequency * (t - m_dropTime) - m_spec.lagDegrees / 360.0;
        return m_spec.gain * m_heldLevel * kSqrt2 * std::sin(2 * kPi * cycles);
    }
    }
    return 0;
}
