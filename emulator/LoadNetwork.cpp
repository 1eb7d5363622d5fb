/*
 * Turns the source voltage into terminal voltage and current for the configured load. Parse and
 * Describe handle the load text. Configure sets the series impedance. Step advances the inductor
 * current or capacitor voltage over dt with vs held. Evaluate then reads terminal values from that
 * state. The caller alternates Step and Evaluate in steps of at most kMaxStep. RmsLimitFactor
 * gives the scaling a resistive load needs for an RMS current limit.
 */
#include "LoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Format.h"
#include "platform/Text.h"

bool LoadConfig::Parse(const std::string& text)
{
    const std::vector<std::string> parts = SplitAny(ToUpperAscii(text), ":");
    if (parts.empty())
        return false;
    auto number = [](const std::string& piece, double& value) {
        char* end = nullptr;
        value = std::strtod(piece.c_str(), &end);
        // A piece is a number only when strtod consumes all of it and the result is finite.
        return end != piece.c_str() && *end == '\0' && std::isfinite(value);
    };
    // Parsing starts from defaults, not from *this, so diodeOhms and any field the text does not
    // give return to their default values.
    LoadConfig parsed;
    if (parts[0] == "NONE" || parts[0] == "OPEN") {
        if (parts.size() != 1)
            return false;
        parsed.kind = Kind::Open;
    } else if (parts[0] == "RESISTIVE" || parts[0] == "R") {
        if (parts.size() != 2 || !number(parts[1], parsed.ohms) || parsed.ohms <= 0)
            return false;
        parsed.kind = Kind::Resistive;
    } else if (parts[0] == "RECTIFIER" || parts[0] == "RECT") {
        if (parts.size() != 3 || !number(parts[1], parsed.ohms) || !number(parts[2], parsed.farads) || parsed.ohms <= 0 ||
            parsed.farads <= 0)
            return false;
        parsed.kind = Kind::Rectifier;
    } else {
        // A bare number is a resistor: "47" is the same as "resistive:47".
        if (parts.size() != 1 || !number(parts[0], parsed.ohms) || parsed.ohms <= 0)
            return false;
        parsed.kind = Kind::Resistive;
    }
    *this = parsed;
    return true;
}

std::string LoadConfig::Describe() const
{
    switch (kind) {
    case Kind::Open:
        return "open circuit";
    case Kind::Resistive:
        return Format("resistive %g ohms", ohms);
    case Kind::Rectifier:
        return Format("rectifier, %g F smoothing, %g ohms DC load", farads, ohms);
    }
    return {};
}

void CLoadNetwork::Configure(const LoadConfig& load, double seriesOhms, double seriesHenries)
{
    // Only a change of load kind clears the state; a new resistance or capacitance keeps the
    // present inductor current and capacitor voltage.
    const bool changed = load.kind != m_load.kind;
    m_load = load;
    m_seriesOhms = std::max(0.0, seriesOhms);
    m_seriesHenries = std::max(0.0, seriesHenries);
    if (changed)
        Reset();
}

bool CLoadNetwork::HasState() const
{
    return m_load.kind == LoadConfig::Kind::Rectifier || (m_load.kind == LoadConfig::Kind::Resistive && m_seriesHenries > 0);
}

double CLoadNetwork::SettleTime() const
{
    double timeConstant = 0;
    // Rectifier: 50 ohms and 1000 uF give tau 0.05 s, so 0.5 s. Series RL: 0.01 H over 100 ohms
    // gives 1e-4 s, so 1 ms.
    if (m_load.kind == LoadConfig::Kind::Rectifier)
        timeConstant = m_load.ohms * m_load.farads;
    else if (m_load.kind == LoadConfig::Kind::Resistive && m_seriesHenries > 0)
        timeConstant = m_seriesHenries / (m_seriesOhms + m_load.ohms);
    return 10 * timeConstant;
}

void CLoadNetwork::Reset()
{
    m_inductorAmps = 0;
    m_capacitorVolts = 0;
}

double CLoadNetwork::ClipCurrent(double amps) const { return std::clamp(amps, -m_peakLimit, m_peakLimit); }

void CLoadNetwork::Step(double vs, double dt)
{
    if (dt <= 0)
        return;
    switch (m_load.kind) {
    case LoadConfig::Kind::Open:
        return;
    case LoadConfig::Kind::Resistive: {
        if (m_seriesHenries <= 0)
            return;
        const double total = m_seriesOhms + m_load.ohms;
        // Exact solution of L di/dt = vs - R i with vs held: the current moves towards vs / R by
        // the factor 1 - e^(-dt R / L).
        const double decay = std::exp(-dt * total / m_seriesHenries);
        m_inductorAmps = ClipCurrent(m_inductorAmps * decay + vs / total * (1 - decay));
        return;
    }
    case LoadConfig::Kind::Rectifier: {
        const double c = m_load.farads / dt;
        const double g = 1.0 / m_load.ohms;
        const double rs = m_load.diodeOhms + m_seriesOhms;
        const double magnitude = std::fabs(vs);
        // Implicit Euler for C dv/dt = (|vs| - v) / rs - v / R, solved for the new v; the bridge
        // makes both polarities charge alike.
        double next = (c * m_capacitorVolts + magnitude / rs) / (c + 1.0 / rs + g);
        // If the solution reaches |vs|, or the capacitor already holds at least |vs|, the diodes
        // do not conduct.
        if (next >= magnitude || magnitude <= m_capacitorVolts) {
            next = c * m_capacitorVolts / (c + g); // diodes off: the load discharges the capacitor
        } else if ((magnitude - next) / rs > m_peakLimit) {
            next = (c * m_capacitorVolts + m_peakLimit) / (c + g);
        }
        m_capacitorVolts = std::max(0.0, next);
        return;
    }
    }
}

TerminalSample CLoadNetwork::Evaluate(double vs) const
{
    TerminalSample sample;
    switch (m_load.kind) {
    case LoadConfig::Kind::Open:
        sample.volts = vs;
        return sample;
    case LoadConfig::Kind::Resistive:
        // With inductance the current comes from the state (clipped in Step); without it, Ohm's
        // law gives it on the spot.
        sample.amps = m_seriesHenries > 0 ? m_inductorAmps : ClipCurrent(vs / (m_seriesOhms + m_load.ohms));
        sample.volts = sample.amps * m_load.ohms;
        return sample;
    case LoadConfig::Kind::Rectifier: {
        const double rs = m_load.diodeOhms + m_seriesOhms;
        const double drive = std::fabs(vs) - m_capacitorVolts;
        // Current flows only while |vs| exceeds the capacitor voltage, capped at the peak limit,
        // and takes vs's sign because the bridge draws from either polarity.
        const double amps = drive > 0 ? std::min(drive / rs, m_peakLimit) : 0.0;
        sample.amps = vs < 0 ? -amps : amps;
        sample.volts = vs - m_seriesOhms * sample.amps;
        return sample;
    }
    }
    return sample;
}

double CLoadNetwork::RmsLimitFactor(double rmsVolts, double limit) const
{
    if (m_load.kind != LoadConfig::Kind::Resistive || rmsVolts <= 0)
        return 1.0;
    const double amps = rmsVolts / (m_seriesOhms + m_load.ohms);
    // For example 230 V rms into 100 ohms draws 2.3 A; a 1 A limit gives a factor of about 0.435.
    // A negative limit gives 0.
    return amps > limit ? std::max(0.0, limit) / amps : 1.0;
}
