#pragma once
// Driver of a programmable AC power source. Every output setting is one
// operation that checks the value against the limits the driver holds and
// sends one SCPI command; getters query the source.
//
// Setters return a status and never throw: 0, SRC_OUT_OF_LIMITS (100) when
// the value was refused before anything was sent, or the session's status.
// They never read the error queue; callers do that with ReadErrorQueue.
// Getters throw CAcSrcException on a failed transfer.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/Capabilities.h"
#include "instrument/Instrument.h"

class CACPowerSource : public CInstrument {
public:
    // The eight array fetches, each with its query and failure report.
    enum class ArrayFetch {
        VoltageWaveform,
        CurrentWaveform,
        VoltageHarmonics,
        VoltageHarmonicPhases,
        CurrentHarmonics,
        CurrentHarmonicPhases,
        NeutralCurrentHarmonics,
        NeutralCurrentHarmonicPhases,
    };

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

    // Serial bulk transfer: writes the command, then reads chunkCount chunks
    // (each ending at one of the terminators, at most maxChunk bytes) into
    // reply while the "Please Wait" window shows the progress. Throws.
    virtual void QuerySerialBlock(const std::string& command, std::string& reply, const std::string& terminators,
                                  int chunkCount, int maxChunk);

    // Array fetches: store up to n values and return how many; 0 means the
    // fetch failed, which they have reported themselves. They never throw.
    virtual short FetchVoltageWaveform(double* values, short n);
    virtual short FetchCurrentWaveform(double* values, short n);
    virtual short FetchVoltageHarmonics(double* values, short n);
    virtual short FetchVoltageHarmonicPhases(double* values, short n);
    virtual short FetchCurrentHarmonics(double* values, short n);
    virtual short FetchCurrentHarmonicPhases(double* values, short n);
    virtual short FetchNeutralCurrentHarmonics(double* values, short n);
    virtual short FetchNeutralCurrentHarmonicPhases(double* values, short n);

    // Scalar measurements: "Fetch" reads the last acquisition, "Measure"
    // starts a new one. They throw CAcSrcException on a failed transfer.
    virtual double FetchVoltageAc();
    virtual double FetchVoltageAcDc();
    virtual double FetchVoltageThd();
    virtual double FetchCurrentAc();
    virtual double FetchCurrentAcDc();
    virtual double FetchCurrentThd();
    virtual double FetchPowerAc();
    virtual double FetchApparentPower();
    virtual double FetchPowerFactor();
    virtual double FetchPeakCurrent();
    virtual double FetchFrequency();
    virtual double FetchTotalPower();
    virtual double FetchReactivePower();
    virtual double FetchPower();
    virtual double FetchCrestFactor();
    virtual double FetchVoltageDc();
    virtual double FetchCurrentDc();
    virtual double FetchVoltageRank(double rankPercent);
    virtual double MeasureVoltageAc();
    virtual double MeasureVoltageAcDc();
    virtual double MeasureVoltageThd();
    virtual double MeasureCurrentAc();
    virtual double MeasureCurrentAcDc();
    virtual double MeasureCurrentThd();
    virtual double MeasurePowerAc();
    virtual double MeasureApparentPower();
    virtual double MeasurePowerFactor();

    // Splits reply at every character of delimiters (empty pieces are
    // skipped), converts each piece like TextToDouble into consecutive
    // slots, stops after max values and returns the number stored.
    static short ParseValueList(std::string_view reply, double* values, short max, std::string_view delimiters);
    // Converts the first n samples of an IEEE-488.2 definite-length block
    // ("#", the digit count d, d digits of byte count, then 32-bit floats,
    // least significant byte first). False, with nothing stored, when the
    // header is malformed or the header or the data hold fewer than 4n bytes.
    static bool ParseBinaryBlock(const uint8_t* block, size_t size, double* values, short n);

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

    // Identification: "*IDN?" and "*opt?", then the capability word, the
    // model text and the number of outputs from the model table. Returns the
    // reply unchanged; an empty reply changes nothing. Throws.
    std::string Identify() override;
    // Whether an identification reply names a source this program serves
    // (used by the auto-detection of the I/O configuration).
    static bool IsSupportedIdentity(const std::string& idn);
    // The question when the source connected to is not one of those.
    static constexpr const char* MSG_NOT_SUPPORTED = "You did connect a none of Quorvan AC Sources. Are you continue?";
    // Steps the session's scan until a supported source answers: 0 with the
    // connection left open to it, otherwise the scan's end value.
    int AutoDetect(std::string& interfaceName, int& address, bool restart, double timeoutMs);

    // Starts, changes or stops a modulation program (ModulationProgram.h):
    // kind 1 modulates the voltage around volts, kind 2 the frequency around
    // hertz, by depth at rate Hz; kind 0 (or any other) returns the output to
    // fixed volts and hertz. Command statuses are not checked.
    void RunModulation(int kind, double volts, double hertz, double depth, double rate, bool forceSetup,
                       bool twoDecimals);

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
    double QueryNumber(const std::string& query) { return QueryNumber(query.c_str()); }

    // Reports a failed array fetch the way that fetch does (a message box)
    // and returns 0.
    static short ReportArrayFailure(ArrayFetch fetch, std::exception_ptr failure);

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

private:
    short FetchArray(ArrayFetch fetch, double* values, short n);
    short FetchBinaryWaveform(const char* query, double* values, short n);
    // How many values a text fetch of wanted values reads from the reply.
    int ValuesToRead(ArrayFetch fetch, int wanted);
};
