#pragma once
// What an output drives: the programmable output impedance (a resistance and
// an inductance in series with the ideal source) and the load, either a
// resistor or a full-wave bridge rectifier charging a smoothing capacitor
// that feeds a resistor. The network turns the source voltage into the
// voltage at the terminals and the current the source delivers; the peak
// current limit clips the current.
//
// A resistive load without inductance is algebraic. An inductance or a
// rectifier has state, advanced in small steps: the inductor current exactly
// (first-order exponential), the capacitor voltage by implicit Euler. The
// inductance acts on resistive loads only; a rectifier sees the output
// resistance alone.

#include <string>

struct LoadConfig {
    enum class Kind { Open, Resistive, Rectifier };
    Kind kind = Kind::Resistive;
    double ohms = 100;    // the resistor (for a rectifier: the DC load)
    double farads = 0;    // the rectifier's smoothing capacitor
    double diodeOhms = 0.1;

    // "none", "resistive:OHMS" (or just OHMS), "rectifier:OHMS:FARADS".
    // Returns false (and leaves the load unchanged) for text it cannot read.
    bool Parse(const std::string& text);
    std::string Describe() const;
};

struct TerminalSample {
    double volts = 0;
    double amps = 0;
};

class CLoadNetwork {
public:
    static constexpr double kMaxStep = 10e-6; // s

    void Configure(const LoadConfig& load, double seriesOhms, double seriesHenries);
    void SetPeakLimit(double amps) { m_peakLimit = amps; }
    const LoadConfig& Load() const { return m_load; }
    bool HasState() const;
    // How long the state takes to forget its past (ten time constants).
    double SettleTime() const;
    void Reset();

    // Advances the state by dt seconds with the source voltage vs held.
    void Step(double vs, double dt);
    // Terminal voltage and current for the source voltage vs now.
    TerminalSample Evaluate(double vs) const;
    // The factor by which the source must lower its voltage so a resistive
    // load draws no more than limit amps rms at rms volts (1 when it does not
    // have to, or the load is not resistive).
    double RmsLimitFactor(double rmsVolts, double limit) const;

private:
    double ClipCurrent(double amps) const;

    LoadConfig m_load;
    double m_seriesOhms = 0;
    double m_seriesHenries = 0;
    double m_peakLimit = 1e30;
    double m_inductorAmps = 0;
    double m_capacitorVolts = 0;
};
