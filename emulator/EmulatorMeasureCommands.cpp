// The trigger subsystems, the acquisition settings and every FETCh and
// MEASure query.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "EmulatorCommands.h"
#include "ScpiErrors.h"
#include "platform/Format.h"

namespace {

constexpr double kSampleStep = 25e-6;

const Keyword kTransientSources[] = {{"BUS", "BUS", static_cast<int>(TriggerSource::Bus)},
                                     {"IMM", "IMMEDIATE", static_cast<int>(TriggerSource::Immediate)}};
const Keyword kAcquisitionSources[] = {{"BUS", "BUS", static_cast<int>(TriggerSource::Bus)},
                                       {"IMM", "IMMEDIATE", static_cast<int>(TriggerSource::Immediate)},
                                       {"TTLT", "TTLTRG", static_cast<int>(TriggerSource::Ttlt)}};

const char* SourceName(TriggerSource source)
{
    switch (source) {
    case TriggerSource::Bus:
        return "BUS";
    case TriggerSource::Immediate:
        return "IMM";
    case TriggerSource::Ttlt:
        return "TTLT";
    }
    return "";
}

bool IsMeasure(int arg) { return arg >= kMeasureFlag; }
int Quantity(int arg) { return arg % kMeasureFlag; }

} // namespace

// --- trigger system -----------------------------------------------------------------------

int CAcSourceEmulator::CmdInitiate(Call& call, int sequence)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    if (sequence == 3) {
        m_model->InitiateAcquisition();
        return ERR_NONE;
    }
    return m_model->InitiateTransient();
}

int CAcSourceEmulator::CmdInitContinuous(Call& call, int)
{
    TransientSettings& transient = m_model->Transient();
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = transient.continuous ? "1" : "0";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    bool on = false;
    if (const int error = ToBool(call.Params()[0], on))
        return error;
    transient.continuous = on;
    if (on && m_model->TransientState() == CTransientSystem::State::Idle)
        return m_model->InitiateTransient();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdTrigger(Call& call, int sequence)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    if (sequence == 3)
        m_model->TriggerAcquisition(false);
    else
        m_model->TriggerTransient(false);
    return ERR_NONE;
}

int CAcSourceEmulator::CmdTriggerSource(Call& call, int sequence)
{
    TriggerSource& source = sequence == 3 ? m_model->Acquisition().source : m_model->Transient().source;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = SourceName(source);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int value = 0;
    const int error = sequence == 3 ? ToKeyword(call.Params()[0], kAcquisitionSources, value)
                                    : ToKeyword(call.Params()[0], kTransientSources, value);
    if (error != ERR_NONE)
        return error;
    source = static_cast<TriggerSource>(value);
    m_model->TriggerSourceChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdTriggerDelay(Call& call, int)
{
    double& delay = m_model->Transient().delay;
    const NumericRange range{0, 1e6, 0, Unit::Second};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = delay;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    return ToNumber(call.Params()[0], range, delay);
}

int CAcSourceEmulator::CmdSyncSource(Call& call, int)
{
    static const Keyword kSync[] = {{"PHAS", "PHASE", 1}, {"IMM", "IMMEDIATE", 0}};
    bool& sync = m_model->Transient().syncToPhase;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = sync ? "PHAS" : "IMM";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int value = 0;
    if (const int error = ToKeyword(call.Params()[0], kSync, value))
        return error;
    sync = value == 1;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdSyncPhase(Call& call, int)
{
    double& angle = m_model->Transient().syncAngle;
    const NumericRange range{-360, 360, 0, Unit::Degree};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = angle;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    return ToNumber(call.Params()[0], range, angle);
}

int CAcSourceEmulator::CmdAbort(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    m_model->Abort();
    return ERR_NONE;
}

// --- acquisition settings -------------------------------------------------------------------

int CAcSourceEmulator::CmdSampleInterval(Call& call, int)
{
    double& interval = m_model->Acquisition().interval;
    const NumericRange range{kSampleStep, 10 * kSampleStep, kSampleStep, Unit::Second};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = interval;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    double value = 0;
    if (const int error = ToNumber(call.Params()[0], range, value))
        return error;
    // The digitiser's clock runs in steps of 25 us.
    interval = std::clamp(std::round(value / kSampleStep), 1.0, 10.0) * kSampleStep;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdOffsetPoints(Call& call, int)
{
    int& offset = m_model->Acquisition().offsetPoints;
    const NumericRange range{-4096, 2000000000, 0, Unit::None};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = offset;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    return ToInteger(call.Params()[0], range, offset);
}

int CAcSourceEmulator::CmdInputSelect(Call& call, int)
{
    int& input = m_model->Acquisition().input;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = Format("%d", input);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    return ToInteger(call.Params()[0], {1, 2, 1, Unit::None}, input);
}

int CAcSourceEmulator::CmdFormat(Call& call, int)
{
    static const Keyword kFormats[] = {{"ASC", "ASCII", 0}, {"REAL", "REAL", 1}};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = m_binary ? "REAL,32" : "ASC";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1, 2))
        return error;
    int format = 0;
    if (const int error = ToKeyword(call.Params()[0], kFormats, format))
        return error;
    if (call.Params().size() == 2) {
        int bits = 0;
        if (const int error = ToInteger(call.Params()[1], {0, 64, 32, Unit::None}, bits))
            return error;
        if (format == 0 || bits != 32)
            return ERR_ILLEGAL_PARAMETER;
    }
    const bool binaryModel = m_model->Model().Has(FEATURE_BINARY_DATA) || m_model->Model().Has(FEATURE_SYST_CONF);
    if (format == 1 && !binaryModel)
        return ERR_ILLEGAL_PARAMETER;
    m_binary = format == 1;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdByteOrder(Call& call, int)
{
    static const Keyword kOrders[] = {{"NORM", "NORMAL", 0}, {"SWAP", "SWAPPED", 1}};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = m_swapped ? "SWAP" : "NORM";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int order = 0;
    if (const int error = ToKeyword(call.Params()[0], kOrders, order))
        return error;
    m_swapped = order == 1;
    return ERR_NONE;
}

// --- measurements -------------------------------------------------------------------------

// Gets the record a query reads: a new one for MEASure, the last one for
// FETCh (waiting for it when it is on its way). Without a record the query
// reports -230 and answers with not-a-number values.
int CAcSourceEmulator::PrepareRecord(int arg)
{
    if (IsMeasure(arg)) {
        m_model->MeasureNow();
        return ERR_NONE;
    }
    return m_model->WaitForRecord();
}

int CAcSourceEmulator::CmdScalar(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    CSourceModel& model = *m_model;
    const int quantity = Quantity(arg);
    if (quantity == SCALAR_NEUTRAL_AC && model.Outputs() < 3)
        return ERR_SETTINGS_CONFLICT;
    const int error = PrepareRecord(arg);
    const int input = model.Acquisition().input;
    if (error != ERR_NONE) {
        call.reply = Number(kNotANumber);
        return error;
    }
    const ScalarResults r = model.Results(input, m_selected);
    double value = kNotANumber;
    switch (quantity) {
    case SCALAR_VOLTS_AC:
        value = r.voltsAc;
        break;
    case SCALAR_VOLTS_ACDC:
        value = r.voltsAcDc;
        break;
    case SCALAR_VOLTS_DC:
        value = r.voltsDc;
        break;
    case SCALAR_VOLTS_THD:
        value = model.Spectrum(CSourceModel::Quantity::Volts, input, m_selected).thd;
        break;
    case SCALAR_AMPS_AC:
        value = r.ampsAc;
        break;
    case SCALAR_AMPS_ACDC:
        value = r.ampsAcDc;
        break;
    case SCALAR_AMPS_DC:
        value = r.ampsDc;
        break;
    case SCALAR_AMPS_THD:
        value = model.Spectrum(CSourceModel::Quantity::Amps, input, m_selected).thd;
        break;
    case SCALAR_AMPS_PEAK:
        value = r.peakAmps;
        break;
    case SCALAR_AMPS_CREST:
        value = r.crestFactor;
        break;
    case SCALAR_NEUTRAL_AC: {
        const std::vector<double> neutral = model.Channel(CSourceModel::Quantity::NeutralAmps, input, m_selected);
        value = CRecordAnalysis::Scalars(neutral, neutral, model.Record()->interval, model.Record()->frequency).voltsAc;
        break;
    }
    case SCALAR_POWER:
        value = r.power;
        break;
    case SCALAR_APPARENT:
        value = r.apparent;
        break;
    case SCALAR_REACTIVE:
        value = r.reactive;
        break;
    case SCALAR_POWER_FACTOR:
        value = r.powerFactor;
        break;
    case SCALAR_TOTAL_POWER:
        if (input == 2) {
            value = r.power;
        } else {
            value = 0;
            for (int output = 0; output < model.Record()->outputs; ++output)
                value += model.Results(1, output).power;
        }
        break;
    case SCALAR_DC_POWER:
        value = r.dcPower;
        break;
    case SCALAR_FREQUENCY:
        value = r.frequency;
        break;
    default:
        break;
    }
    call.reply = Number(value);
    return ERR_NONE;
}

std::vector<double> CAcSourceEmulator::ArrayValues(int quantity, int input)
{
    using Q = CSourceModel::Quantity;
    const CSourceModel& model = *m_model;
    switch (quantity) {
    case ARRAY_VOLTS:
        return model.Channel(Q::Volts, input, m_selected);
    case ARRAY_AMPS:
        return model.Channel(Q::Amps, input, m_selected);
    case ARRAY_NEUTRAL:
        return model.Channel(Q::NeutralAmps, input, m_selected);
    case ARRAY_VOLTS_HARMONICS:
        return model.Spectrum(Q::Volts, input, m_selected).magnitude;
    case ARRAY_VOLTS_PHASES:
        return model.SpectrumPhases(Q::Volts, input, m_selected);
    case ARRAY_AMPS_HARMONICS:
        return model.Spectrum(Q::Amps, input, m_selected).magnitude;
    case ARRAY_AMPS_PHASES:
        return model.SpectrumPhases(Q::Amps, input, m_selected);
    case ARRAY_NEUTRAL_HARMONICS:
        return model.Spectrum(Q::NeutralAmps, input, m_selected).magnitude;
    case ARRAY_NEUTRAL_PHASES:
        return model.SpectrumPhases(Q::NeutralAmps, input, m_selected);
    default:
        return {};
    }
}

namespace {

bool IsNeutral(int quantity)
{
    return quantity == ARRAY_NEUTRAL || quantity == ARRAY_NEUTRAL_HARMONICS || quantity == ARRAY_NEUTRAL_PHASES;
}

} // namespace

int CAcSourceEmulator::CmdHarmonicScalar(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 1))
        return error;
    int harmonic = 0;
    if (const int error = ToInteger(call.Params()[0], {0, HarmonicSpectrum::kCount - 1, 1, Unit::None}, harmonic))
        return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = Number(kNotANumber);
        return error;
    }
    const std::vector<double> values = ArrayValues(Quantity(arg), m_model->Acquisition().input);
    call.reply = Number(values[static_cast<size_t>(harmonic)]);
    return ERR_NONE;
}

int CAcSourceEmulator::CmdRank(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 1))
        return error;
    double percent = 0;
    if (const int error = ToNumber(call.Params()[0], {0, 100, 50, Unit::Percent}, percent))
        return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = Number(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    call.reply = Number(CRecordAnalysis::Rank(volts, percent));
    return ERR_NONE;
}

int CAcSourceEmulator::CmdCrossing(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 2))
        return error;
    double threshold = 0;
    int number = 0;
    if (const int error = ToNumber(call.Params()[0], {-1e4, 1e4, 0, Unit::Volt}, threshold))
        return error;
    if (const int error = ToInteger(call.Params()[1], {1, 1000000, 1, Unit::None}, number))
        return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = Number(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    call.reply = Number(CRecordAnalysis::CrossingTime(volts, m_model->Record()->interval, threshold, number));
    return ERR_NONE;
}

int CAcSourceEmulator::CmdAbsoluteCrossing(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 2, 3))
        return error;
    double threshold = 0;
    double start = 0;
    double width = 0;
    if (const int error = ToNumber(call.Params()[0], {0, 1e4, 0, Unit::Volt}, threshold))
        return error;
    if (const int error = ToNumber(call.Params()[1], {0, 1e6, 0, Unit::Second}, start))
        return error;
    if (call.Params().size() == 3)
        if (const int error = ToNumber(call.Params()[2], {0, 1e6, 0, Unit::Second}, width))
            return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = Number(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    call.reply =
        Number(CRecordAnalysis::AbsoluteCrossingTime(volts, m_model->Record()->interval, threshold, start, width));
    return ERR_NONE;
}

void CAcSourceEmulator::AppendArray(Call& call, const std::vector<double>& values) const
{
    if (!m_binary) {
        call.reply.reserve(values.size() * 12);
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                call.reply += ',';
            call.reply += FormatReal(values[i], 6);
        }
        return;
    }
    // IEEE 488.2 definite-length block: #, the digit count, the byte count, the bytes.
    const std::string count = Format("%zu", values.size() * sizeof(float));
    call.reply = Format("#%zu", count.size()) + count;
    call.binary = true;
    for (double value : values) {
        const float sample = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            const int shift = m_swapped ? 8 * byte : 8 * (3 - byte);
            call.reply += static_cast<char>((bits >> shift) & 0xFF);
        }
    }
}

int CAcSourceEmulator::CmdArray(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    const int quantity = Quantity(arg);
    if (IsNeutral(quantity) && m_model->Outputs() < 3)
        return ERR_SETTINGS_CONFLICT;
    const int error = PrepareRecord(arg);
    const bool waveform = quantity == ARRAY_VOLTS || quantity == ARRAY_AMPS || quantity == ARRAY_NEUTRAL;
    if (error != ERR_NONE) {
        const size_t count = waveform ? static_cast<size_t>(CAcquisition::kLength) : HarmonicSpectrum::kCount;
        AppendArray(call, std::vector<double>(count, kNotANumber));
        return error;
    }
    AppendArray(call, ArrayValues(quantity, m_model->Acquisition().input));
    return ERR_NONE;
}
