#pragma once
// The emulated AC source without its SCPI front end: settings, ratings,
// waveform store, transient sequencer, the analog engine, the load networks,
// the external device and the digitiser, all on one time line in seconds.
//
// The owner moves the time line forward with AdvanceTo (to the host's clock,
// or further when a query has to wait for a record) and changes settings
// between steps; after a change it calls SettingsChanged or ProgramChanged so
// the output follows from that moment on.
//
// Long idle stretches are skipped: when more than kDetailSpan seconds pass
// with nothing that needs watching (no triggered record, no pending device
// recovery), the model jumps to kDetailTail before the end as if every level
// had settled, and simulates only the tail in detail.

#include <array>
#include <memory>
#include <vector>

#include "Acquisition.h"
#include "ErrorQueue.h"
#include "ExternalDevice.h"
#include "LoadNetwork.h"
#include "ModelTable.h"
#include "OutputEngine.h"
#include "RecordAnalysis.h"
#include "SourceSettings.h"
#include "TransientSystem.h"
#include "WaveformStore.h"

class CSourceModel {
public:
    static constexpr int kSavedStates = 16;
    static constexpr double kDetailSpan = 2.0;         // s
    static constexpr double kNetworkWarmUp = 0.5;      // s of load simulation at most before it matters
    static constexpr double kMaxFetchWait = 60.0;      // s a fetch waits for a coming trigger
    static constexpr double kVoltSecondDivisor = 40.0; // transformer: V rms / Hz up to range max / 40

    CSourceModel(const ModelInfo& model, const LoadConfig& load, const ExternalDeviceConfig& device, CErrorQueue& errors);

    const ModelInfo& Model() const { return m_model; }
    double Now() const { return m_time; }
    void AdvanceTo(double t);

    // --- settings ------------------------------------------------------------
    SourceSettings& Settings() { return m_settings; }
    const SourceSettings& Settings() const { return m_settings; }
    TransientSettings& Transient() { return m_transient.Settings(); }
    AcquisitionSettings& Acquisition() { return m_acquisitionSettings; }
    const AcquisitionSettings& Acquisition() const { return m_acquisitionSettings; }
    CWaveformStore& Store() { return m_store; }
    const CWaveformStore& Store() const { return m_store; }
    CTransientSystem::State TransientState() const { return m_transient.GetState(); }
    CAcquisition::State AcquisitionState() const { return m_acquisition.GetState(); }

    int Outputs() const { return m_outputs; }
    // Reconfigures the number of outputs (1 or 3 on three-output models);
    // the source restarts with its reset settings. Returns 0 or an error.
    int SetOutputs(int outputs);

    RangeRatings Ratings() const { return RatingsForRange(m_settings.range); }
    RangeRatings RatingsFor(double range) const { return RatingsForRange(range); }
    double CurrentMax(double range) const;
    double PeakCurrentMax(double range) const;

    // Levels to check before they are applied to one output.
    struct Levels {
        double volt = 0;
        double offset = 0;
        double freq = 60;
        int shape = CWaveformStore::kSine;
        double range = 300;
        bool dcCoupled = true;
    };
    Levels PresentLevels(int output) const;
    // 0, or 606 (shape without data), 601 (peak), -221 (offset while AC
    // coupled), 602 (volt-seconds while AC coupled).
    int CheckLevels(const Levels& levels) const;

    // The output follows changed immediate values from now on.
    void SettingsChanged();
    // Lists, modes or pulse settings changed.
    void ProgramChanged();
    // *RST: settings, transient and acquisition to their defaults.
    void Reset();
    int SaveState(int slot);
    int RecallState(int slot);
    // Power-on: reset, or recall state 0 when that was chosen with OUTP:PON.
    void PowerOn();
    bool& PowerOnRecall() { return m_powerOnRecall; }

    // --- transient ---------------------------------------------------------
    // 0, or 600, 601, 606 or 607 when the program cannot run.
    int InitiateTransient();
    // A trigger from the bus (*TRG: only with source BUS) or an immediate one
    // (TRIG:IMM, any source).
    void TriggerTransient(bool fromBus);
    void Abort();
    // A waiting sequencer or digitiser starts at once when its trigger source becomes IMMediate.
    void TriggerSourceChanged();

    // --- acquisition --------------------------------------------------------
    void InitiateAcquisition();
    void TriggerAcquisition(bool fromBus);
    // Makes sure the record a fetch reads is complete, waiting on the time
    // line when a trigger is due. 0, or -230 when there is no record.
    int WaitForRecord();
    // Takes a new record now (MEAS).
    void MeasureNow();
    const AcquisitionRecord* Record() const { return m_acquisition.HasRecord() ? &m_acquisition.Record() : nullptr; }

    // Samples of one channel of the record: input 1 is output `output`, input
    // 2 the external device; what 4 selects is the neutral (sum of currents).
    enum class Quantity { Volts, Amps, NeutralAmps };
    std::vector<double> Channel(Quantity quantity, int input, int output) const;
    ScalarResults Results(int input, int output) const;
    HarmonicSpectrum Spectrum(Quantity quantity, int input, int output) const;
    // Harmonic phases relative to the voltage fundamental of the same channel.
    std::vector<double> SpectrumPhases(Quantity quantity, int input, int output) const;

    // --- diagnostics ----------------------------------------------------------
    // RMS level and offset the output has right now (after slews and transients).
    double PresentVolt(int output) const { return m_engine.Volt(output, m_time); }
    double PresentOffset(int output) const { return m_engine.Offset(output, m_time); }
    double PresentFrequency() const { return m_engine.Frequency(m_time); }

private:
    void ApplyDefaults();
    EngineTargets ComputeTargets() const;
    void RefreshTargets();
    void ConfigureNetworks();
    void HandleEvents(const CTransientSystem::Events& events);
    void StartTransientAt(double earliest);
    void Ttlt();
    bool CanJump() const;
    void JumpTo(double t);
    void ProcessInterval(double t0, double t1);
    void StepNetworks(double from, double to);
    double SourceVolts(int output, double t) const;
    AcquisitionFrame Sample(double t);
    void ObserveDevice(double t);
    double NextDeviceEvent(double until) const;
    int CheckProgram() const;

    ModelInfo m_model;
    CErrorQueue& m_errors;
    SourceSettings m_settings;
    std::array<SourceSettings, kSavedStates> m_saved;
    bool m_powerOnRecall = false;
    int m_outputs = 1;
    CWaveformStore m_store;
    CTransientSystem m_transient;
    AcquisitionSettings m_acquisitionSettings;
    CAcquisition m_acquisition;
    COutputEngine m_engine;
    std::array<CLoadNetwork, SourceSettings::kMaxOutputs> m_networks;
    LoadConfig m_load;
    CExternalDevice m_device;
    double m_time = 0;
    double m_runStart = 0;

    // Results are computed once per record and channel.
    struct CacheKey {
        uint64_t serial = 0;
        int input = 0;
        int output = 0;
        int quantity = 0;
        bool operator==(const CacheKey&) const = default;
    };
    mutable CacheKey m_scalarKey;
    mutable ScalarResults m_scalars;
    mutable CacheKey m_spectrumKey;
    mutable HarmonicSpectrum m_spectrum;
};
