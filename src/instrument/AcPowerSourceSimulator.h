#pragma once
// The simulated AC source: lets the whole program run without an instrument.
//
// Its session is of the Simulation type, so every command the inherited
// operations send still reaches the command log while nothing leaves the
// computer and every query answers empty text. The simulator remembers the
// settings it is given and answers the getters from that memory; it plays
// recorded waveforms and spectra back from files (RecordingFiles.h) scaled to
// the set voltage, the recordings being taken at 120 V rms; and it computes
// the scalar measurements from simple formulas.
//
// Operations not overridden here are the inherited ones over the simulated
// session: their queries read 0 (so GetNumberOfOutputs gives 0 and
// FetchVoltageRank 0), and the inherited setters still refuse values outside
// the limits.

#include <random>
#include <string>
#include <vector>

#include "instrument/AcPowerSource.h"

class CACPowerSourceSimulator : public CACPowerSource {
public:
    CACPowerSourceSimulator();

    int OpenGpib(int ioType, const std::string& name, int address, int timeoutMs) override;
    int Reset() override;
    short ReadErrorQueue() override;
    std::string Identify() override;
    void SetOutputState(bool on) override;
    int GetOutputState() override;
    int RefreshWaveformList() override;

    // These remember the value as given (no limit test) and send it through
    // the inherited setter untriggered (which may refuse it silently).
    int SetCurrentLimit(double amps) override;
    int SetFrequency(double hertz, bool triggered = false) override;
    int SetPeakCurrentLimit(double amps, bool triggered = false) override;
    int SetVoltage(double volts, bool triggered = false) override;
    int SetDcOffset(double volts, bool triggered = false) override;
    int SetShape(const std::string& name, bool triggered = false) override;
    // These only remember the value.
    int SetVoltageSlew(double voltsPerSecond) override;
    int SetFrequencySlew(double hertzPerSecond) override;
    int SetDcOffsetSlew(double voltsPerSecond) override;
    int SetDcCoupling(bool dc) override;
    int SetPhase(double degrees) override;

    int DefineWaveform(const std::string& name) override;
    int DeleteWaveform(const std::string& name) override; // 1 when no name matched
    int DownloadWaveform(const std::string& name, const double* points, int count) override;
    int GetWaveformCatalog(std::vector<std::string>& names) override; // appends; does not empty names
    int GetShape(std::string& name) override;

    double GetVoltage() override { return m_voltage; }
    double GetCurrentLimit() override { return m_currentLimit; }
    double GetFrequency() override { return m_frequency; }
    double GetPhase() override { return m_phase; }
    double GetPeakCurrentLimit() override { return m_peakCurrentLimit; }
    double GetVoltageRange() override { return m_voltageRange; }
    double GetVoltageSlew() override { return m_voltageSlew; }
    double GetFrequencySlew() override { return m_frequencySlew; }
    double GetDcOffset() override { return m_dcOffset; }
    double GetDcOffsetSlew() override { return m_dcOffsetSlew; }
    double GetClippedSine() override { return m_clippedSine; }
    bool IsDcCoupled() override { return m_dcCoupling != 0; }
    int ReadLimits() override;
    int GetTriggerOffsetPoints() override;
    double GetSampleInterval() override;

    short FetchVoltageWaveform(double* values, short n) override;
    short FetchCurrentWaveform(double* values, short n) override;
    short FetchVoltageHarmonics(double* values, short n) override;
    short FetchVoltageHarmonicPhases(double* values, short n) override;
    short FetchCurrentHarmonics(double* values, short n) override;
    short FetchCurrentHarmonicPhases(double* values, short n) override;
    short FetchNeutralCurrentHarmonics(double* values, short n) override;
    short FetchNeutralCurrentHarmonicPhases(double* values, short n) override;

    double FetchVoltageAc() override;
    double FetchVoltageAcDc() override;
    double FetchVoltageThd() override;
    double FetchCurrentAc() override;
    double FetchCurrentAcDc() override;
    double FetchCurrentThd() override;
    double FetchPowerAc() override;
    double FetchApparentPower() override;
    double FetchPowerFactor() override;
    double FetchPeakCurrent() override;
    double FetchFrequency() override;
    double FetchTotalPower() override;
    double FetchReactivePower() override;
    double FetchPower() override;
    double FetchCrestFactor() override;
    double FetchVoltageDc() override;
    double FetchCurrentDc() override;
    double MeasureVoltageAc() override;
    double MeasureVoltageAcDc() override;
    double MeasureVoltageThd() override;
    double MeasureCurrentAc() override;
    double MeasureCurrentAcDc() override;
    double MeasureCurrentThd() override;
    double MeasurePowerAc() override;
    double MeasureApparentPower() override;
    double MeasurePowerFactor() override;

private:
    // The quantities of the scalar measurements.
    enum class Quantity {
        VoltageAc,
        VoltageAcDc,
        VoltageThd,
        CurrentAc,
        CurrentAcDc,
        CurrentThd,
        PowerAc,
        ApparentPower,
        PowerFactor,
        PeakCurrent,
        Frequency,
        CrestFactor,
        Zero, // DC and total, reactive and plain power: nothing changes the simulated DC quantities
    };
    // How played-back values become the fetch's values.
    enum class Playback {
        Waveform,  // on: v * V / 120 + offset; off: noise 0..1
        Spectrum,  // on: h * V / 120; off: noise 0..0.1
        AsRead,    // phases
    };

    void RestoreSettings(); // the values after construction, but voltage 0 and output off
    double Simulated(Quantity quantity);
    double AfterQuery(double discardedReply, Quantity quantity);
    short PlayBack(ArrayFetch fetch, const char* file, Playback playback, double offset, double* values, short n);
    int NoiseDraw(); // 0 to 32767, drawn anew for every value
    std::string ShapePrefix() const;

    double m_dcOffset = 0;
    double m_voltage = 120;
    double m_currentLimit = 13.13;
    double m_frequency = 60;
    double m_peakCurrentLimit = 26;
    double m_phase = 0;
    double m_voltageRange = 300.517;
    double m_voltageSlew = 9.9e37;
    double m_frequencySlew = 9.9e37;
    double m_dcOffsetSlew = 9.9e37;
    double m_clippedSine = 100;
    int m_dcCoupling = 1;
    std::string m_shape = "SIN ";
    int m_outputOn = 1;
    std::minstd_rand m_noise{1};
};
