#pragma once
// Driver of a programmable AC power source. Every output setting is one
// operation that checks the value against the limits the driver holds and
// sends one SCPI command; getters query the source.
//
// Setters return a status and never throw: 0, SRC_OUT_OF_LIMITS (100) when
// the value was refused before anything was sent, or the session's status.
// They never read the error queue; callers do that with ReadErrorQueue.
// Getters throw CAcSrcException on a failed transfer.

#include <string>
#include <vector>

#include "instrument/Capabilities.h"
#include "instrument/Instrument.h"

class CACPowerSource : public CInstrument {
public:
    // Setters.
    virtual int SetCurrentLimit(double amps);
    virtual int SetFrequency(double hertz, bool triggered = false);
    virtual int SetPeakCurrentLimit(double amps, bool triggered = false);
    virtual int SetVoltage(double volts, bool triggered = false);
    virtual int SetDcOffset(double volts, bool triggered = false);
    virtual int SetShape(const std::string& name, bool triggered = false);
    virtual int SetVoltageSlew(double voltsPerSecond);
    virtual int SetFrequencySlew(double hertzPerSecond);
    virtual int SetDcOffsetSlew(double voltsPerSecond);
    virtual int SetDcCoupling(bool dc);
    virtual int SetClippedSine(double level, bool thd);
    virtual int SetTriggerOffsetPoints(int points);
    virtual int SetSampleInterval(double seconds);
    virtual int SetPowerOnState(bool recall);
    virtual int SetVoltageRange(int volts);
    virtual int SelectOutput(int output);
    virtual int SetCoupleAllOutputs(bool all);
    virtual int SetPhase(double degrees);
    virtual int SetNumberOfOutputs(int outputs);
    int SetFmFrequency(double hertz);
    int SetFmDeviation(double hertz);
    int SetFmState(double state);

    // Waveform store.
    virtual int DefineWaveform(const std::string& name);
    virtual int DeleteWaveform(const std::string& name);
    virtual int DownloadWaveform(const std::string& name, const double* points, int count);
    virtual int GetWaveformCatalog(std::vector<std::string>& names);
    int RefreshWaveformList() override;
    virtual int GetShape(std::string& name);
    static bool IsBuiltInShape(const std::string& name);
    const std::vector<std::string>& GetWaveformNames() const { return m_waveformNames; }

    // Getters.
    virtual double GetVoltage();
    virtual double GetCurrentLimit();
    virtual double GetFrequency();
    virtual double GetPhase();
    virtual double GetPeakCurrentLimit();
    virtual double GetVoltageRange();
    virtual double GetVoltageSlew();
    virtual double GetFrequencySlew();
    virtual double GetDcOffset();
    virtual double GetDcOffsetSlew();
    virtual double GetClippedSine();
    virtual int GetTriggerOffsetPoints();
    virtual double GetSampleInterval();
    virtual bool GetPowerOnState();
    virtual int GetNumberOfOutputs();
    virtual bool IsCoupledAll();
    virtual bool IsDcCoupled();
    double GetFmFrequency();
    double GetFmDeviation();
    int GetFmState();

    // Reads the source's setting limits; the first failing query ends the
    // sequence and its status is returned.
    virtual int ReadLimits();

    // Limits and identification results, without I/O.
    double GetVoltageMax() const { return m_voltageMax; }
    double GetVoltageMin() const { return m_voltageMin; }
    double GetCurrentMax() const { return m_currentMax; }
    double GetCurrentMin() const { return m_currentMin; }
    double GetPeakCurrentMax() const { return m_peakCurrentMax; }
    double GetPeakCurrentMin() const { return m_peakCurrentMin; }
    double GetFrequencyMax() const { return m_frequencyMax; }
    double GetFrequencyMin() const { return m_frequencyMin; }
    double GetDcOffsetMax() const { return m_dcOffsetMax; }
    double GetDcOffsetMin() const { return m_dcOffsetMin; }
    double GetPhaseMax() const { return m_phaseMax; }
    double GetPhaseMin() const { return m_phaseMin; }
    int GetCapabilities() const { return m_capabilities; }
    int GetOutputCount() const { return m_outputCount; }

protected:
    // Sends Format(format, value) when min <= value <= max (NaN is refused).
    int SendWithinLimits(const char* format, double value, double min, double max);
    // Sends Format(format, value) when value >= 0.
    int SendNonNegative(const char* format, double value);
    double QueryNumber(const char* query);

    double m_voltageMax = 300.517;
    double m_voltageMin = 0;
    double m_currentMax = 13.13;
    double m_currentMin = 0;
    double m_peakCurrentMax = 80.8;
    double m_peakCurrentMin = 0;
    double m_frequencyMax = 1000;
    double m_frequencyMin = 0.001;
    double m_dcOffsetMax = 425;
    double m_dcOffsetMin = -425;
    double m_phaseMin = -360;
    double m_phaseMax = 360;
    int m_outputCount = 1;
    std::vector<std::string> m_waveformNames;
    int m_capabilities = CAP_DEFAULT;
};
