// Every FETCh and MEASure query: scalars, harmonics, percentiles, crossing
// times and arrays (text or binary blocks).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EmulatorCommands.h"
#include "platform/Format.h"

namespace {

// Handler arguments add kMeasureFlag to a quantity code for MEASure forms. Anything at or above
// the flag counts as MEASure.
bool IsMeasure(int arg) { return arg >= kMeasureFlag; }
// Strips the flag with a modulo, which holds only while quantity codes stay below kMeasureFlag.
int Quantity(int arg) { return arg % kMeasureFlag; }

} // namespace

// Gets the record a query reads: a new one for MEASure, the last one for
// FETCh (waiting for it when it is on its way). Without a record the query
// reports -230 and answers with not-a-number values.
int CAcSourceEmulator::PrepareRecord(int arg)
{
    if (IsMeasure(arg)) {
        m_model->MeasureNow();
        return ERR_NONE;
    }
    // A FETCh passes through WaitForRecord's error code unchanged.
    return m_model->WaitForRecord();
}

int CAcSourceEmulator::CmdScalar(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    CSourceModel& model = *m_model;
    const int quantity = Quantity(arg);
    // The neutral-current scalar needs at least three outputs. This is checked before any record
    // is taken.
    if (quantity == SCALAR_NEUTRAL_AC && model.Outputs() < 3)
        return ERR_SETTINGS_CONFLICT;
    // On a record error the reply is still sent, as not-a-number, and the error is returned with
    // it.
    const int error = PrepareRecord(arg);
    const int input = model.Acquisition().input;
    if (error != ERR_NONE) {
        call.reply = FormatNumber(kNotANumber);
        return error;
    }
    // Scalars are read for the acquisition's input and the selected output. Any quantity not
    // matched below stays not-a-number.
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
        // THD is taken from the spectrum, not from the scalar results.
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
        // The neutral waveform is passed as both channels of Scalars, and only the voltsAc field
        // of the result is used.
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
        // With input 2 the selected output's power is reported directly. Otherwise the power of
        // input 1 is summed over every output in the record.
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
    call.reply = FormatNumber(value);
    return ERR_NONE;
}

// Maps an array code to a waveform, harmonic magnitudes or harmonic phases of the selected output.
// An unknown code gives an empty vector.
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
    // The harmonic number is bounded to 0 through HarmonicSpectrum::kCount - 1 and then used as an
    // index into the magnitude or phase array.
    if (const int error = ToInteger(call.Params()[0], {0, HarmonicSpectrum::kCount - 1, 1, Unit::None}, harmonic))
        return error;
    // The parameter is validated before any record is prepared, so a bad number never triggers a
    // new measurement.
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = FormatNumber(kNotANumber);
        return error;
    }
    const std::vector<double> values = ArrayValues(Quantity(arg), m_model->Acquisition().input);
    call.reply = FormatNumber(values[static_cast<size_t>(harmonic)]);
    return ERR_NONE;
}

int CAcSourceEmulator::CmdRank(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 1))
        return error;
    double percent = 0;
    // The percentage runs from 0 to 100 and is applied by CRecordAnalysis::Rank to the voltage
    // samples of the record.
    if (const int error = ToNumber(call.Params()[0], {0, 100, 50, Unit::Percent}, percent))
        return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = FormatNumber(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    call.reply = FormatNumber(CRecordAnalysis::Rank(volts, percent));
    return ERR_NONE;
}

int CAcSourceEmulator::CmdCrossing(Call& call, int arg)
{
    if (const int error = ExpectParams(call, 2))
        return error;
    double threshold = 0;
    int number = 0;
    // The threshold is bounded to plus or minus 1e4 volts, and the crossing number to 1 through
    // 1000000.
    if (const int error = ToNumber(call.Params()[0], {-1e4, 1e4, 0, Unit::Volt}, threshold))
        return error;
    if (const int error = ToInteger(call.Params()[1], {1, 1000000, 1, Unit::None}, number))
        return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = FormatNumber(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    // The record's sample interval is passed so the analysis can turn sample positions into a
    // time.
    call.reply = FormatNumber(CRecordAnalysis::CrossingTime(volts, m_model->Record()->interval, threshold, number));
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
    // The width parameter is optional and stays 0 when omitted.
    if (call.Params().size() == 3)
        if (const int error = ToNumber(call.Params()[2], {0, 1e6, 0, Unit::Second}, width))
            return error;
    const int error = PrepareRecord(arg);
    if (error != ERR_NONE) {
        call.reply = FormatNumber(kNotANumber);
        return error;
    }
    const std::vector<double> volts = ArrayValues(ARRAY_VOLTS, m_model->Acquisition().input);
    call.reply =
        FormatNumber(CRecordAnalysis::AbsoluteCrossingTime(volts, m_model->Record()->interval, threshold, start, width));
    return ERR_NONE;
}

void CAcSourceEmulator::AppendArray(Call& call, const std::vector<double>& values) const
{
    // Text form: values joined by commas, each formatted by FormatReal with 6 as its second
    // argument. The reserve of 12 bytes per value is only a size estimate.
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
    // For example, 100 values take 400 bytes. The count "400" has 3 digits, so the header is
    // "#3400", followed by the data bytes.
    call.reply = Format("#%zu", count.size()) + count;
    // Marks the reply as binary so it is not treated as text.
    call.binary = true;
    for (double value : values) {
        // Each value is narrowed to a 4-byte float, losing precision beyond single precision.
        const float sample = static_cast<float>(value);
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            // Without m_swapped the most significant byte goes first. With it, the least
            // significant byte leads.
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
    // Neutral arrays need at least three outputs. This is checked before any record is taken.
    if (IsNeutral(quantity) && m_model->Outputs() < 3)
        return ERR_SETTINGS_CONFLICT;
    const int error = PrepareRecord(arg);
    const bool waveform = quantity == ARRAY_VOLTS || quantity == ARRAY_AMPS || quantity == ARRAY_NEUTRAL;
    std::vector<double> values;
    // On a record error the array is filled with not-a-number values, using the waveform length or
    // the harmonic count. It is still sent, and the error is returned afterwards.
    if (error != ERR_NONE)
        values.assign(waveform ? static_cast<size_t>(CAcquisition::kLength) : HarmonicSpectrum::kCount, kNotANumber);
    else
        values = ArrayValues(quantity, m_model->Acquisition().input);
    // Harmonic and phase arrays are cut to m_config.harmonicCount when that is at least 1. For
    // example, a count of 10 keeps entries 0 through 9, while a count below 1 keeps them all.
    // Waveforms are never cut.
    if (!waveform && m_config.harmonicCount >= 1 && values.size() > static_cast<size_t>(m_config.harmonicCount))
        values.resize(static_cast<size_t>(m_config.harmonicCount));
    AppendArray(call, values);
    return error;
}
