#pragma once
// The device that the external measurement input (SENS:NSEL 2) sees: a box
// fed by output 1, such as a transfer switch or an uninterruptible supply.
// While output 1's RMS level stays at or above its drop-out level the device
// passes the output through with a phase lag and a gain. When the level falls
// below it (or the output is switched off) the device's output collapses to
// 0 V; after its recovery delay it comes back on its own, holding the level and
// frequency it had before the drop-out, until output 1 is back. A drop-out
// level of 0 makes a plain phase-shifting follower; a negative recovery delay
// a device that stays off until its input returns.

#include <string>

struct ExternalDeviceConfig {
    double lagDegrees = 0;    // phase lag of the device's output
    double gain = 1;
    double dropoutBelow = 0;  // V rms of output 1; 0 disables drop-outs
    double recoveryDelay = 0.01; // s; negative: no recovery on its own
    double loadOhms = 100;    // what the device feeds: the external current is V / loadOhms

    // Comma-separated NAME=VALUE pairs: lag, gain, dropout, recovery, load.
    bool Parse(const std::string& text);
    std::string Describe() const;
};

class CExternalDevice {
public:
    enum class State { Following, Dropped, Holding };

    void Configure(const ExternalDeviceConfig& config) { m_config = config; }
    const ExternalDeviceConfig& Config() const { return m_config; }
    State GetState() const { return m_state; }
    void Reset() { m_state = State::Following; }

    // Output 1's RMS level at time t (0 when the output is off); frequency and
    // oscillator cycles are remembered for the held output.
    void Observe(double t, double level, double frequency, double cycles);
    // The time the device recovers on its own, or a negative number.
    double RecoveryTime() const;
    // The device's output voltage at time t, given output 1's instantaneous
    // voltage with the device's lag applied.
    double Volts(double t, double laggedOutput) const;
    double Amps(double volts) const { return m_config.loadOhms > 0 ? volts / m_config.loadOhms : 0.0; }

private:
    ExternalDeviceConfig m_config;
    State m_state = State::Following;
    double m_dropTime = 0;
    double m_heldLevel = 0;
    double m_heldFrequency = 0;
    double m_heldCycles = 0;
    double m_lastLevel = 0;
};
