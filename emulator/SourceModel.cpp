/*
 * Simulates the AC source on one time line in seconds, tying the settings to the output engine,
 * load networks, external device, transient sequencer and digitiser. Setting changes reach the
 * output through SettingsChanged, which reconfigures the networks and recomputes engine targets,
 * or through ProgramChanged, which also lets the sequencer re-evaluate and fire. AdvanceTo walks
 * time in intervals cut at sequencer and device events, interleaving load-network steps with
 * digitiser samples and firing sequencer events at each cut. Long idle stretches are skipped with
 * JumpTo when CanJump allows, and analysis results are cached per record serial and channel in
 * mutable members.
 */
#include "SourceModel.h"

#include <algorithm>
#include <cmath>

#include "ScpiErrors.h"

namespace {

// These are the reset phases per output index in degrees: output 0 at 0, output 1 at 240 and
// output 2 at 120.
constexpr std::array<double, 3> kDefaultPhases = {0.0, 240.0, 120.0};
// Without this gap, a continuous program whose run takes no time would restart at the very instant
// it ended, again and again.
constexpr double kZeroRunGap = 1e-3; // s between repeats of a transient that takes no time

} // namespace

// Order matters here. ApplyDefaults fills m_settings before every saved slot is filled with it, so
// recalling a slot that was never saved gives the reset state. The networks are then configured
// from those defaults, and the engine is settled at time 0 on the computed targets.
CSourceModel::CSourceModel(const ModelInfo& model, const LoadConfig& load, const ExternalDeviceConfig& device,
                           CErrorQueue& errors)
    : m_model(model), m_errors(errors), m_outputs(model.outputs), m_load(load)
{
    m_device.Configure(device);
    ApplyDefaults();
    m_saved.fill(m_settings);
    ConfigureNetworks();
    m_engine.Settle(0, ComputeTargets());
}

// A three-output model run as one output gets three times the per-output rating. Example:
// currentMax 10 A with a range scale of 1 gives 30 A with one output and 10 A with three.
double CSourceModel::CurrentMax(double range) const
{
    const double combined = (m_model.outputs == 3 && m_outputs == 1) ? 3.0 : 1.0;
    return m_model.currentMax * RatingsForRange(range).currentScale * combined;
}

double CSourceModel::PeakCurrentMax(double range) const
{
    const double combined = (m_model.outputs == 3 && m_outputs == 1) ? 3.0 : 1.0;
    return m_model.peakCurrentMax * RatingsForRange(range).currentScale * combined;
}

// Puts every field back to its reset value but neither applies it to the engine nor touches
// m_outputs, the saved slots or the power-on choice, so callers follow with SettingsChanged and
// ProgramChanged. Both current limits below are taken for range 300, matching the range set here.
void CSourceModel::ApplyDefaults()
{
    m_settings = SourceSettings{};
    m_settings.range = 300;
    m_settings.dcCoupled = m_model.Has(FEATURE_DC_OFFSET);
    for (int output = 0; output < SourceSettings::kMaxOutputs; ++output) {
        OutputSettings& out = m_settings.outputs[output];
        // Immediate and triggered values start out equal, so a step or pulse program with no
        // triggered value set changes nothing.
        auto set = [&](int param, double value) {
            out.params[param].immediate = value;
            out.params[param].triggered = value;
        };
        set(PARAM_VOLT, 0);
        set(PARAM_VOLT_SLEW, kImmediateSlew);
        set(PARAM_OFFSET, 0);
        set(PARAM_OFFSET_SLEW, kImmediateSlew);
        set(PARAM_PHASE, kDefaultPhases[output]);
        set(PARAM_PEAK_CURRENT, PeakCurrentMax(300));
        set(PARAM_SHAPE, CWaveformStore::kSine);
        set(PARAM_FREQ, 60);
        set(PARAM_FREQ_SLEW, kImmediateSlew);
        out.currentLimit = CurrentMax(300);
    }
    m_transient.ResetSettings();
    m_acquisitionSettings = AcquisitionSettings{};
    m_store.ResetSettings();
}

// Both subsystems are aborted before the defaults replace the settings they run from. The two
// change calls then push the defaults to the networks, the sequencer and the engine.
void CSourceModel::Reset()
{
    m_transient.Abort();
    m_acquisition.Abort();
    ApplyDefaults();
    SettingsChanged();
    ProgramChanged();
}

void CSourceModel::PowerOn()
{
    Reset();
    if (m_powerOnRecall)
        RecallState(0);
}

// Only 1 or the model's own output count is accepted: a three-output model takes 1 or 3, and a
// single-output model takes only 1. The reset follows because the current ratings depend on the
// output count.
int CSourceModel::SetOutputs(int outputs)
{
    if (outputs != 1 && outputs != m_model.outputs)
        return ERR_DATA_OUT_OF_RANGE;
    m_outputs = outputs;
    Reset();
    return ERR_NONE;
}

int CSourceModel::SaveState(int slot)
{
    if (slot < 0 || slot >= kSavedStates)
        return ERR_DATA_OUT_OF_RANGE;
    m_saved[static_cast<size_t>(slot)] = m_settings;
    return ERR_NONE;
}

// The transient is aborted before the settings it runs from are replaced.
int CSourceModel::RecallState(int slot)
{
    if (slot < 0 || slot >= kSavedStates)
        return ERR_DATA_OUT_OF_RANGE;
    m_transient.Abort();
    m_settings = m_saved[static_cast<size_t>(slot)];
    // A state saved with another number of outputs may exceed today's current ratings.
    for (OutputSettings& out : m_settings.outputs) {
        // Example: on a three-output model, a state saved with one output may hold a 30 A limit,
        // which becomes 10 A when recalled with three outputs. Both the immediate and the
        // triggered peak-current values are clamped the same way.
        out.currentLimit = std::min(out.currentLimit, CurrentMax(m_settings.range));
        for (double* peak : {&out.params[PARAM_PEAK_CURRENT].immediate, &out.params[PARAM_PEAK_CURRENT].triggered})
            *peak = std::min(*peak, PeakCurrentMax(m_settings.range));
    }
    SettingsChanged();
    ProgramChanged();
    return ERR_NONE;
}

CSourceModel::Levels CSourceModel::PresentLevels(int output) const
{
    Levels levels;
    levels.volt = m_settings.Param(output, PARAM_VOLT).immediate;
    levels.offset = m_settings.Param(output, PARAM_OFFSET).immediate;
    levels.freq = m_settings.Param(output, PARAM_FREQ).immediate;
    levels.shape = static_cast<int>(m_settings.Param(output, PARAM_SHAPE).immediate);
    levels.range = m_settings.range;
    levels.dcCoupled = m_settings.dcCoupled;
    return levels;
}

// Three checks run in order. The shape must hold data. The peak voltage, which is the level times
// the shape's crest factor plus the offset magnitude, must stay within the range's peak rating; a
// relative tolerance of 1e-9 lets an exact limit pass, and crest 1.5 at 100 V with offset 10 gives
// 160 V. A transformer-coupled output (AC coupling, or a model without DC offset) allows no offset
// and limits volts per hertz.
int CSourceModel::CheckLevels(const Levels& levels) const
{
    if (!m_store.HasData(levels.shape))
        return ERR_WAVEFORM_NOT_DEFINED;
    const RangeRatings ratings = RatingsForRange(levels.range);
    if (levels.volt * m_store.Crest(levels.shape) + std::fabs(levels.offset) > ratings.peakVoltage * (1 + 1e-9))
        return ERR_PEAK_VOLTAGE;
    const bool transformer = !levels.dcCoupled || !m_model.Has(FEATURE_DC_OFFSET);
    if (transformer && levels.offset != 0)
        return ERR_SETTINGS_CONFLICT;
    // The limit is voltageMax / 40 volts per hertz, which is 7.5 on a 300 V range, so 80 V at 10
    // Hz (8) is refused. A zero frequency skips this test and avoids the division.
    if (transformer && levels.freq > 0 && levels.volt / levels.freq > ratings.voltageMax / kVoltSecondDivisor)
        return ERR_VOLT_SECOND;
    return ERR_NONE;
}

// Validates the whole transient program before it runs. Each list must have length 1 or the step
// count from ListSteps; the dwell list must always fit, and the TTL list only when present. On one
// output, voltage, voltage slew and shape may not mix LIST with STEP or PULSE. Then every step's
// levels go through CheckLevels: fixed parameters use their immediate value, step and pulse use
// their triggered value, and lists use that step's entry.
int CSourceModel::CheckProgram() const
{
    const TransientSettings& transient = m_transient.Settings();
    const size_t steps = CTransientSystem::ListSteps(m_settings, transient, m_outputs);
    auto fits = [steps](size_t length) { return length == 1 || length == steps; };
    if (steps == 0 && CTransientSystem::AnyListMode(m_settings, m_outputs))
        return ERR_LIST_LENGTHS; // a parameter in LIST mode without any list
    if (steps > 0) {
        if (!fits(transient.dwell.size()))
            return ERR_LIST_LENGTHS;
        if (!transient.ttltList.empty() && !fits(transient.ttltList.size()))
            return ERR_LIST_LENGTHS;
    }
    for (int output = 0; output < m_outputs; ++output) {
        bool list = false;
        bool stepOrPulse = false;
        for (int param : {PARAM_VOLT, PARAM_VOLT_SLEW, PARAM_SHAPE}) {
            const TransientMode mode = m_settings.Param(output, param).mode;
            list = list || mode == TransientMode::List;
            stepOrPulse = stepOrPulse || mode == TransientMode::Step || mode == TransientMode::Pulse;
        }
        if (list && stepOrPulse)
            return ERR_MODES_INCOMPATIBLE;
        for (int param = 0; param < PARAM_COUNT; ++param) {
            const ParamState& state = m_settings.Param(output, param);
            if (state.mode == TransientMode::List && !fits(state.list.size()))
                return ERR_LIST_LENGTHS;
        }
    }
    // Every level combination the program will put on an output must be possible.
    for (int output = 0; output < m_outputs; ++output) {
        // There is at least one pass, so a program without lists still has its levels checked.
        const size_t combinations = std::max<size_t>(steps, 1);
        for (size_t step = 0; step < combinations; ++step) {
            auto value = [&](int param) {
                const ParamState& state = m_settings.Param(output, param);
                switch (state.mode) {
                case TransientMode::Fixed:
                    return state.immediate;
                case TransientMode::Step:
                case TransientMode::Pulse:
                    return state.triggered;
                case TransientMode::List:
                    return state.list.empty() ? state.immediate : ListValue(state.list, step);
                }
                return state.immediate;
            };
            Levels levels = PresentLevels(output);
            levels.volt = value(PARAM_VOLT);
            levels.offset = value(PARAM_OFFSET);
            levels.freq = value(PARAM_FREQ);
            levels.shape = static_cast<int>(value(PARAM_SHAPE));
            if (const int error = CheckLevels(levels))
                return error;
        }
    }
    return ERR_NONE;
}

// Each target is the sequencer's value for that parameter at the present time, and outputs past
// m_outputs keep the EngineTargets defaults. Frequency and its slew are read from output 0 only,
// since EngineTargets holds a single frequency.
EngineTargets CSourceModel::ComputeTargets() const
{
    EngineTargets targets;
    for (int output = 0; output < SourceSettings::kMaxOutputs; ++output) {
        if (output >= m_outputs)
            continue;
        auto target = [&](int param) { return m_transient.Target(m_settings, output, param, m_time); };
        targets.volt[output] = target(PARAM_VOLT);
        targets.voltSlew[output] = target(PARAM_VOLT_SLEW);
        targets.offset[output] = target(PARAM_OFFSET);
        targets.offsetSlew[output] = target(PARAM_OFFSET_SLEW);
        targets.phase[output] = target(PARAM_PHASE);
        targets.peakCurrent[output] = target(PARAM_PEAK_CURRENT);
        targets.shape[output] = static_cast<int>(target(PARAM_SHAPE));
    }
    targets.freq = m_transient.Target(m_settings, 0, PARAM_FREQ, m_time);
    targets.freqSlew = m_transient.Target(m_settings, 0, PARAM_FREQ_SLEW, m_time);
    targets.fmOn = m_settings.fmOn;
    targets.fmFrequency = m_settings.fmFrequency;
    targets.fmDeviation = m_settings.fmDeviation;
    return targets;
}

// Peak limits go to every network, including those of unused outputs. The device is observed after
// the engine has its new targets, so it sees the level from this moment on.
void CSourceModel::RefreshTargets()
{
    const EngineTargets targets = ComputeTargets();
    m_engine.SetTargets(targets);
    for (int output = 0; output < SourceSettings::kMaxOutputs; ++output)
        m_networks[output].SetPeakLimit(targets.peakCurrent[output]);
    ObserveDevice(m_time);
}

// With impedance programming off, the networks get zero real and zero reactive source impedance.
void CSourceModel::ConfigureNetworks()
{
    for (CLoadNetwork& network : m_networks)
        network.Configure(m_load, m_settings.impedanceOn ? m_settings.impedanceReal : 0.0,
                          m_settings.impedanceOn ? m_settings.impedanceReactive : 0.0);
}

void CSourceModel::SettingsChanged()
{
    ConfigureNetworks();
    RefreshTargets();
}

void CSourceModel::ProgramChanged()
{
    m_transient.ProgramChanged(m_time, m_settings, m_outputs);
    HandleEvents(m_transient.Fire(m_time, m_settings, m_outputs));
    RefreshTargets();
}

// --- transient ------------------------------------------------------------------

int CSourceModel::InitiateTransient()
{
    // A sequencer that is not idle is left alone, and the call still returns 0. The program is
    // checked before the sequencer leaves idle, so a bad program leaves it idle and returns the
    // check's error.
    if (m_transient.GetState() != CTransientSystem::State::Idle)
        return ERR_NONE;
    if (const int error = CheckProgram())
        return error;
    // With an IMMediate source, the trigger follows at once after initiation.
    m_transient.Initiate();
    m_transient.ProgramChanged(m_time, m_settings, m_outputs);
    if (m_transient.Settings().source == TriggerSource::Immediate && m_transient.Trigger(m_time))
        StartTransientAt(m_time);
    return ERR_NONE;
}

void CSourceModel::StartTransientAt(double earliest)
{
    // The start is the later of earliest and now, plus a delay clamped at zero; now 5 s with delay
    // 0.2 s gives 5.2 s. With phase sync, the engine then moves the start to the time of
    // syncAngle.
    double start = std::max(earliest, m_time) + std::max(0.0, m_transient.Settings().delay);
    if (m_transient.Settings().syncToPhase)
        start = m_engine.TimeOfPhase(start, m_transient.Settings().syncAngle);
    m_transient.ScheduleStart(start);
    // A start due now is fired at once, while later starts wait for the time line to reach them.
    if (start <= m_time) {
        HandleEvents(m_transient.Fire(m_time, m_settings, m_outputs));
        RefreshTargets();
    }
}

void CSourceModel::TriggerTransient(bool fromBus)
{
    // Bus triggers count only when the source is BUS, whereas TRIG:IMM (fromBus false) works with
    // any source.
    if (fromBus && m_transient.Settings().source != TriggerSource::Bus)
        return;
    if (m_transient.Trigger(m_time)) {
        StartTransientAt(m_time);
    } else {
        HandleEvents(m_transient.Fire(m_time, m_settings, m_outputs));
        RefreshTargets();
    }
}

void CSourceModel::Abort()
{
    // A continuous sequencer re-initiates at once after the abort.
    m_transient.Abort();
    m_acquisition.Abort();
    RefreshTargets();
    if (m_transient.Settings().continuous)
        InitiateTransient();
}

void CSourceModel::TriggerSourceChanged()
{
    // A sequencer already waiting for its trigger starts now. The digitiser trigger is ignored by
    // TriggerAcquisition unless the digitiser is armed.
    if (m_transient.Settings().source == TriggerSource::Immediate && m_transient.Trigger(m_time))
        StartTransientAt(m_time);
    if (m_acquisitionSettings.source == TriggerSource::Immediate)
        TriggerAcquisition(false);
}

// Acts on what the sequencer reports after a fire. A started run notes its start time, and a TTL
// trigger may trigger the digitiser. An ended continuous run re-initiates unless the program no
// longer passes its check; in that case it stays idle and no error is queued.
void CSourceModel::HandleEvents(const CTransientSystem::Events& events)
{
    if (events.started)
        m_runStart = m_time;
    if (events.ttlt)
        Ttlt();
    if (events.ended && m_transient.Settings().continuous) {
        // A run that ended at the instant it started would restart at that same instant, so it is
        // pushed kZeroRunGap later instead.
        const bool tookNoTime = m_runStart >= m_time;
        if (CheckProgram() != ERR_NONE)
            return;
        m_transient.Initiate();
        if (m_transient.Settings().source == TriggerSource::Immediate && m_transient.Trigger(m_time))
            StartTransientAt(tookNoTime ? m_time + kZeroRunGap : m_time);
    }
}

// --- acquisition ----------------------------------------------------------------

void CSourceModel::Ttlt()
{
    // Only an armed digitiser waiting for a TTLT source reacts.
    if (m_acquisition.GetState() == CAcquisition::State::Armed && m_acquisitionSettings.source == TriggerSource::Ttlt)
        TriggerAcquisition(false);
}

void CSourceModel::InitiateAcquisition()
{
    // The digitiser is armed with the configured offsetPoints, and an IMMediate source then
    // triggers it straight away.
    m_acquisition.Arm(m_time, m_acquisitionSettings.interval, m_acquisitionSettings.offsetPoints);
    if (m_acquisitionSettings.source == TriggerSource::Immediate)
        TriggerAcquisition(false);
}

void CSourceModel::TriggerAcquisition(bool fromBus)
{
    if (fromBus && m_acquisitionSettings.source != TriggerSource::Bus)
        return;
    // Triggers while the digitiser is not armed are ignored. A digitiser error goes to the error
    // queue, because this call returns nothing.
    if (m_acquisition.GetState() != CAcquisition::State::Armed)
        return;
    if (const int error = m_acquisition.Trigger(m_time, m_engine.Frequency(m_time), m_outputs))
        m_errors.Push(error);
}

// Runs at most eight rounds, each advancing to the sequencer's next TTL time within kMaxFetchWait,
// since that time is only an estimate before a run starts. If the digitiser is still armed exactly
// at the pulse time, the clock moves one representable step further so the pulse due then is
// processed. A triggered record is then run to half an interval past its completion. A digitiser
// still armed, or no record at all, gives ERR_DATA_STALE.
int CSourceModel::WaitForRecord()
{
    // Wait for a TTL trigger the running program is about to give (a few
    // tries: the end of a transient that has not started yet is an estimate).
    const double deadline = m_time + kMaxFetchWait;
    for (int tries = 0; tries < 8 && m_acquisition.GetState() == CAcquisition::State::Armed &&
                        m_acquisitionSettings.source == TriggerSource::Ttlt;
         ++tries) {
        const double ttlt = m_transient.NextTtltTime(m_time);
        if (!std::isfinite(ttlt) || ttlt > deadline)
            break;
        AdvanceTo(std::max(ttlt, m_time));
        if (m_acquisition.GetState() == CAcquisition::State::Armed && ttlt <= m_time)
            AdvanceTo(std::nextafter(m_time, deadline)); // the pulse is due at this very instant
    }
    if (m_acquisition.GetState() == CAcquisition::State::Triggered)
        AdvanceTo(m_acquisition.CompletionTime() + 0.5 * m_acquisitionSettings.interval);
    if (m_acquisition.GetState() == CAcquisition::State::Armed || !m_acquisition.HasRecord())
        return ERR_DATA_STALE;
    return ERR_NONE;
}

// Arms with an offset of 0 points, triggers at once and advances the time line half a sample
// interval past the completion time.
void CSourceModel::MeasureNow()
{
    m_acquisition.Arm(m_time, m_acquisitionSettings.interval, 0);
    m_acquisition.Trigger(m_time, m_engine.Frequency(m_time), m_outputs);
    AdvanceTo(m_acquisition.CompletionTime() + 0.5 * m_acquisitionSettings.interval);
}

// Returns an empty vector when there is no record. NeutralAmps sums every output's current in each
// frame, whatever the input; input 2 reads the external device, and any other input reads output
// `output`.
std::vector<double> CSourceModel::Channel(Quantity quantity, int input, int output) const
{
    std::vector<double> samples;
    const AcquisitionRecord* record = Record();
    if (record == nullptr)
        return samples;
    samples.reserve(record->frames.size());
    for (const AcquisitionFrame& frame : record->frames) {
        double value = 0;
        if (quantity == Quantity::NeutralAmps) {
            for (int o = 0; o < record->outputs; ++o)
                value += frame.amps[o];
        } else if (input == 2) {
            value = quantity == Quantity::Volts ? frame.extVolts : frame.extAmps;
        } else {
            value = quantity == Quantity::Volts ? frame.volts[output] : frame.amps[output];
        }
        samples.push_back(value);
    }
    return samples;
}

ScalarResults CSourceModel::Results(int input, int output) const
{
    const AcquisitionRecord* record = Record();
    if (record == nullptr)
        return {};
    // Scalars are recomputed only when the record serial, input or output differs from the last
    // call.
    const CacheKey key{record->serial, input, output, 0};
    if (!(key == m_scalarKey)) {
        m_scalars = CRecordAnalysis::Scalars(Channel(Quantity::Volts, input, output),
                                             Channel(Quantity::Amps, input, output), record->interval,
                                             record->frequency);
        m_scalarKey = key;
    }
    return m_scalars;
}

HarmonicSpectrum CSourceModel::Spectrum(Quantity quantity, int input, int output) const
{
    const AcquisitionRecord* record = Record();
    if (record == nullptr)
        return CRecordAnalysis::Harmonics({}, 1, 0);
    // Adding 1 to quantity keeps spectrum keys away from the default key's quantity 0 and
    // separates the three quantities of one channel.
    const CacheKey key{record->serial, input, output, static_cast<int>(quantity) + 1};
    if (!(key == m_spectrumKey)) {
        m_spectrum = CRecordAnalysis::Harmonics(Channel(quantity, input, output), record->interval, record->frequency);
        m_spectrumKey = key;
    }
    return m_spectrum;
}

std::vector<double> CSourceModel::SpectrumPhases(Quantity quantity, int input, int output) const
{
    // Spectrum returns copies, so the reference survives the second call replacing the cache.
    // Index 1 of its phases is taken as the voltage fundamental.
    const HarmonicSpectrum reference = Spectrum(Quantity::Volts, input, output);
    const HarmonicSpectrum spectrum = Spectrum(quantity, input, output);
    return CRecordAnalysis::RelativePhases(spectrum, reference.phase[1]);
}

// --- the time line ----------------------------------------------------------------

bool CSourceModel::CanJump() const
{
    // Skipping is refused while a record is being taken and while an armed TTLT digitiser has a
    // coming TTL pulse. It is also refused while the device has a pending recovery, since a
    // RecoveryTime below 0 means none.
    if (m_acquisition.GetState() == CAcquisition::State::Triggered)
        return false;
    if (m_acquisition.GetState() == CAcquisition::State::Armed && m_acquisitionSettings.source == TriggerSource::Ttlt &&
        std::isfinite(m_transient.NextTtltTime(m_time)))
        return false;
    return m_device.RecoveryTime() < 0;
}

// The engine jumps to t, then the events due by then fire and the targets follow.
void CSourceModel::JumpTo(double t)
{
    m_engine.JumpTo(t);
    m_time = t;
    HandleEvents(m_transient.Fire(m_time, m_settings, m_outputs));
    RefreshTargets();
}

void CSourceModel::AdvanceTo(double t)
{
    while (m_time < t) {
        // Gaps longer than kDetailSpan are jumped when CanJump allows, leaving a detailed tail of
        // max(1 s, record length plus 0.1 s). Example: a 1 s record (kLength times the interval)
        // leaves 1.1 s, so advancing from 0 to 10 jumps to 8.9 s.
        if (t - m_time > kDetailSpan && CanJump()) {
            const double tail = std::max(1.0, CAcquisition::kLength * m_acquisitionSettings.interval + 0.1);
            JumpTo(t - tail);
            continue;
        }
        // Each detailed step ends at t, at the next sequencer event, or at an earlier device
        // event. When there is no device event, NextDeviceEvent returns -1, which fails the test
        // below.
        double next = std::min(t, m_transient.NextEventTime(m_time));
        const double device = NextDeviceEvent(next);
        if (device > m_time && device < next)
            next = device;
        // Samples and networks are computed over the interval before the engine and clock move to
        // its end, and only then do the events at the end fire.
        ProcessInterval(m_time, next);
        m_engine.AdvanceTo(next);
        m_time = next;
        HandleEvents(m_transient.Fire(m_time, m_settings, m_outputs));
        RefreshTargets();
    }
}

// Network steps are interleaved with sample times so each sample is taken on networks stepped up
// to it, and the cursor never moves backwards. A final step covers the rest of the interval.
void CSourceModel::ProcessInterval(double t0, double t1)
{
    double cursor = t0;
    int64_t index = 0;
    double time = 0;
    while (m_acquisition.NextSample(t1, index, time)) {
        StepNetworks(cursor, time);
        cursor = std::max(cursor, time);
        m_acquisition.Store(index, Sample(time));
    }
    StepNetworks(cursor, t1);
}

void CSourceModel::StepNetworks(double from, double to)
{
    bool any = false;
    double settle = 0;
    for (int output = 0; output < m_outputs; ++output) {
        any = any || m_networks[output].HasState();
        settle = std::max(settle, m_networks[output].SettleTime());
    }
    // There is nothing to do when no output network carries state or the span is empty.
    if (!any || to <= from)
        return;
    // Further back than the networks remember there is nothing to simulate.
    from = std::max(from, to - std::min(settle, kNetworkWarmUp));
    // Example: going from 0 to 10 s with a settle time of 0.2 s simulates only 9.8 to 10 s. Longer
    // settle times are capped at kNetworkWarmUp.
    const double span = to - from;
    // The span is cut into equal steps no longer than kMaxStep, each driven by the source voltage
    // at its midpoint; a span of 2.5 kMaxStep gives 3 steps.
    const int steps = std::max(1, static_cast<int>(std::ceil(span / CLoadNetwork::kMaxStep)));
    const double h = span / steps;
    for (int k = 0; k < steps; ++k) {
        const double t = from + (k + 0.5) * h;
        for (int output = 0; output < m_outputs; ++output)
            if (m_networks[output].HasState())
                m_networks[output].Step(SourceVolts(output, t), h);
    }
}

double CSourceModel::SourceVolts(int output, double t) const
{
    // An output that is off drives 0 V. Otherwise the engine's instantaneous value is scaled by
    // the network's factor for the present level and the output's current limit.
    if (!m_settings.outputOn)
        return 0;
    const double volts = m_engine.Instantaneous(m_store, output, t);
    return volts * m_networks[output].RmsLimitFactor(m_engine.Volt(output, t), m_settings.outputs[output].currentLimit);
}

AcquisitionFrame CSourceModel::Sample(double t)
{
    AcquisitionFrame frame;
    for (int output = 0; output < m_outputs; ++output) {
        const TerminalSample terminal = m_networks[output].Evaluate(SourceVolts(output, t));
        frame.volts[output] = static_cast<float>(terminal.volts);
        frame.amps[output] = static_cast<float>(terminal.amps);
    }
    if (!m_model.Has(FEATURE_EXT_INPUT))
        return frame; // no external input to sample
    // With a drop-out level set, the device is observed at every sample time, not only when
    // targets are refreshed.
    if (m_device.Config().dropoutBelow > 0)
        ObserveDevice(t);
    // The device sees output 0 shifted by its configured lag in degrees, or 0 V when the output is
    // off.
    const double lagged =
        m_settings.outputOn ? m_engine.InstantaneousShifted(m_store, 0, t, m_device.Config().lagDegrees) : 0.0;
    const double device = m_device.Volts(t, lagged);
    frame.extVolts = static_cast<float>(device);
    frame.extAmps = static_cast<float>(m_device.Amps(device));
    return frame;
}

void CSourceModel::ObserveDevice(double t)
{
    // The device gets output 0's level, the frequency and a position in cycles. That position is
    // the engine's cycle count plus output 0's phase target as a fraction of a turn; for example,
    // 240 degrees adds 0.667.
    const double level = m_settings.outputOn ? m_engine.Volt(0, t) : 0.0;
    m_device.Observe(t, level, m_engine.Frequency(t), m_engine.Cycles(t) + m_engine.Targets().phase[0] / 360.0);
}

double CSourceModel::NextDeviceEvent(double until) const
{
    // Returns -1 when there is no event, and a pending recovery after now is one candidate.
    double next = -1;
    const double recovery = m_device.RecoveryTime();
    if (recovery > m_time)
        next = recovery;
    if (m_device.GetState() == CExternalDevice::State::Following && m_settings.outputOn &&
        m_device.Config().dropoutBelow > 0) {
        // Just past the crossing, so the level is below the drop-out level there.
        const double fall = m_engine.TimeLevelFallsBelow(0, m_device.Config().dropoutBelow, until);
        // The drop-out crossing, nudged 1e-9 s past, replaces the recovery when it comes earlier
        // or when no recovery is pending.
        if (fall >= m_time && (next < 0 || fall + 1e-9 < next))
            next = fall + 1e-9;
    }
    return next;
}
