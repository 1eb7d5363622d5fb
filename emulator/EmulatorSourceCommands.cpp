// Output settings: levels, triggered levels, transient modes and lists,
// pulses, range, current limit, coupling, impedance, FM, output selection.

#include <algorithm>
#include <cmath>
#include <limits>

#include "EmulatorCommands.h"
#include "ScpiErrors.h"
#include "platform/Format.h"

namespace {

// Each entry pairs the keyword spellings of a transient mode with its TransientMode value; CmdMode
// hands this table to ToKeyword to turn a parameter into that value.
const Keyword kModes[] = {
    {"FIX", "FIXED", static_cast<int>(TransientMode::Fixed)},
    {"STEP", "STEP", static_cast<int>(TransientMode::Step)},
    {"PULS", "PULSE", static_cast<int>(TransientMode::Pulse)},
    {"LIST", "LIST", static_cast<int>(TransientMode::List)},
};
// CmdMode's query indexes this array with the mode cast to int, so the order here must follow the
// numeric TransientMode values used in kModes.
const char* kModeNames[] = {"FIX", "STEP", "PULS", "LIST"};

// Serves as both the upper bound and the third range value of every slew parameter in RangeFor, so
// slew can be set as high as kImmediateSlew but no higher.
constexpr double kMaxSlew = kImmediateSlew;
// Highest number of values CmdList, CmdDwell and CmdListTtlt accept in one command; ExpectParams
// enforces it before any value is parsed.
constexpr size_t kMaxListPoints = 1024;

} // namespace

// Returns the bounds, third value and unit used by ToNumber and QueryLimit for a level parameter;
// the voltage, offset and peak-current bounds come from the present range, so they move whenever
// CmdRange changes it.
NumericRange CAcSourceEmulator::RangeFor(int param) const
{
    const CSourceModel& model = *m_model;
    const RangeRatings ratings = model.Ratings();
    switch (param) {
    case PARAM_VOLT:
        return {0, ratings.voltageMax, 0, Unit::Volt};
    case PARAM_VOLT_SLEW:
    case PARAM_OFFSET_SLEW:
        return {0, kMaxSlew, kMaxSlew, Unit::VoltPerSecond};
    case PARAM_OFFSET:
        return {-ratings.offsetMax, ratings.offsetMax, 0, Unit::Volt};
    case PARAM_PHASE:
        return {-360, 360, 0, Unit::Degree};
    case PARAM_PEAK_CURRENT: {
        // The peak-current ceiling depends on the range now in force, so the same request can pass
        // on one range and fail on another.
        const double max = model.PeakCurrentMax(model.Settings().range);
        return {0, max, max, Unit::Amp};
    }
    case PARAM_FREQ:
        return {model.Model().frequencyMin, model.Model().frequencyMax, 60, Unit::Hertz};
    case PARAM_FREQ_SLEW:
        return {0, kMaxSlew, kMaxSlew, Unit::HertzPerSecond};
    // Parameters without a case, PARAM_SHAPE among them, get a value-initialised range; shape
    // values are parsed by ParseShape and never checked against it.
    default:
        return {};
    }
}

// Shape ids are kept in the double slots of ParamState, so they are cast back to int before the
// store is asked for the name.
std::string CAcSourceEmulator::ShapeName(double id) const { return m_model->Store().QueryName(static_cast<int>(id)); }

// Only non-numeric text is accepted and it must name a waveform the store already knows; id is
// written only on success and is left untouched on error.
int CAcSourceEmulator::ParseShape(const ScpiParam& param, int& id) const
{
    if (param.kind == ScpiParam::Kind::Numeric)
        return ERR_NUMERIC_NOT_ALLOWED;
    const std::optional<int> found = m_model->Store().Find(param.text);
    if (!found)
        return ERR_ILLEGAL_PARAMETER;
    id = *found;
    return ERR_NONE;
}

// Applies a level to the outputs the setting addresses, after checking that
// every output can produce it.
int CAcSourceEmulator::ApplyLevel(int param, bool triggered, double value, int shape)
{
    CSourceModel& model = *m_model;
    // The outputs that the present selection addresses; shared parameters replace this with every
    // configured output.
    std::vector<int> outputs = SettingOutputs();
    if (IsSharedParam(param)) {
        outputs.clear();
        for (int output = 0; output < model.Outputs(); ++output)
            outputs.push_back(output);
    }
    // A shape is stored as its id in the same double slot that numeric levels use, so a single
    // write loop serves both kinds.
    const double stored = param == PARAM_SHAPE ? static_cast<double>(shape) : value;
    // Only immediate changes to volt, offset, frequency or shape are checked with CheckLevels,
    // because they take effect at once; triggered values are stored without this check.
    if (!triggered && (param == PARAM_VOLT || param == PARAM_OFFSET || param == PARAM_FREQ || param == PARAM_SHAPE)) {
        for (int output : outputs) {
            // The check starts from the output's present levels with just one field replaced, so
            // CheckLevels judges the exact combination that would result.
            CSourceModel::Levels levels = model.PresentLevels(output);
            if (param == PARAM_VOLT)
                levels.volt = value;
            else if (param == PARAM_OFFSET)
                levels.offset = value;
            else if (param == PARAM_FREQ)
                levels.freq = value;
            else
                levels.shape = shape;
            // The first output that fails ends the call before anything is written, so a rejected
            // level leaves every output as it was.
            if (const int error = model.CheckLevels(levels))
                return error;
        }
    }
    // A triggered shape is not run through CheckLevels, so it must at least name a waveform that
    // already holds point data.
    if (param == PARAM_SHAPE && triggered && !model.Store().HasData(shape))
        return ERR_WAVEFORM_NOT_DEFINED;
    for (int output : outputs) {
        ParamState& state = model.Settings().Param(output, param);
        (triggered ? state.triggered : state.immediate) = stored;
    }
    // Stored values take effect only through this notification, which follows all the writes.
    model.SettingsChanged();
    return ERR_NONE;
}

// Sets or queries the immediate value of one parameter; the query reads the selected output, while
// the set goes through ApplyLevel to every addressed output. A numeric query may take one
// argument, which QueryLimit resolves against the parameter's range in place of the stored value.
int CAcSourceEmulator::CmdLevel(Call& call, int param)
{
    const NumericRange range = RangeFor(param);
    const ParamState& state = m_model->Settings().Param(m_selected, param);
    if (call.unit.query) {
        if (param == PARAM_SHAPE) {
            if (const int error = ExpectParams(call, 0))
                return error;
            // A shape query takes no argument and answers with the waveform's name rather than its
            // id.
            call.reply = ShapeName(state.immediate);
            return ERR_NONE;
        }
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = state.immediate;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    if (param == PARAM_SHAPE) {
        int shape = 0;
        if (const int error = ParseShape(call.Params()[0], shape))
            return error;
        // The numeric value is unused for shapes; ApplyLevel stores the shape id instead.
        return ApplyLevel(param, false, 0, shape);
    }
    double value = 0;
    if (const int error = ToNumber(call.Params()[0], range, value))
        return error;
    return ApplyLevel(param, false, value, 0);
}

// Mirrors CmdLevel but reads and writes the triggered slot, so ApplyLevel skips the combined-level
// check and checks only that a shape has point data.
int CAcSourceEmulator::CmdTriggered(Call& call, int param)
{
    const NumericRange range = RangeFor(param);
    const ParamState& state = m_model->Settings().Param(m_selected, param);
    if (call.unit.query) {
        if (param == PARAM_SHAPE) {
            if (const int error = ExpectParams(call, 0))
                return error;
            call.reply = ShapeName(state.triggered);
            return ERR_NONE;
        }
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = state.triggered;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    if (param == PARAM_SHAPE) {
        int shape = 0;
        if (const int error = ParseShape(call.Params()[0], shape))
            return error;
        return ApplyLevel(param, true, 0, shape);
    }
    double value = 0;
    if (const int error = ToNumber(call.Params()[0], range, value))
        return error;
    return ApplyLevel(param, true, value, 0);
}

// The query answers with the short keyword of the selected output's mode for this parameter.
int CAcSourceEmulator::CmdMode(Call& call, int param)
{
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = kModeNames[static_cast<int>(m_model->Settings().Param(m_selected, param).mode)];
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int mode = 0;
    if (const int error = ToKeyword(call.Params()[0], kModes, mode))
        return error;
    // A shared parameter keeps its mode on output 0 only; any other parameter writes it to each
    // output the selection addresses.
    for (int output : IsSharedParam(param) ? std::vector<int>{0} : SettingOutputs())
        m_model->Settings().Param(output, param).mode = static_cast<TransientMode>(mode);
    // Mode and list edits report through ProgramChanged, while level edits use SettingsChanged.
    m_model->ProgramChanged();
    return ERR_NONE;
}

// The query joins the selected output's list with commas, giving waveform names for shape lists
// and numbers for all others.
int CAcSourceEmulator::CmdList(Call& call, int param)
{
    const ParamState& selected = m_model->Settings().Param(m_selected, param);
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        for (size_t i = 0; i < selected.list.size(); ++i) {
            if (i > 0)
                call.reply += ',';
            call.reply += param == PARAM_SHAPE ? ShapeName(selected.list[i]) : Number(selected.list[i]);
        }
        return ERR_NONE;
    }
    // Between one and kMaxListPoints values are accepted.
    if (const int error = ExpectParams(call, 1, kMaxListPoints))
        return error;
    // All points are parsed into a local vector first, so one bad entry rejects the whole list and
    // the stored list stays unchanged.
    std::vector<double> values;
    values.reserve(call.Params().size());
    const NumericRange range = RangeFor(param);
    for (const ScpiParam& p : call.Params()) {
        double value = 0;
        if (param == PARAM_SHAPE) {
            int shape = 0;
            if (const int error = ParseShape(p, shape))
                return error;
            value = shape;
        } else if (const int error = ToNumber(p, range, value)) {
            return error;
        }
        values.push_back(value);
    }
    // As with modes, a shared parameter's list lives on output 0 only; otherwise each addressed
    // output receives its own copy of the list.
    for (int output : IsSharedParam(param) ? std::vector<int>{0} : SettingOutputs())
        m_model->Settings().Param(output, param).list = values;
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdListPoints(Call& call, int param)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    size_t points = 0;
    // kListPointsDwell and kListPointsTtlt select the transient-wide lists; any other value is
    // read as a parameter whose list length on the selected output is reported.
    if (param == kListPointsDwell)
        points = m_model->Transient().dwell.size();
    else if (param == kListPointsTtlt)
        points = m_model->Transient().ttltList.size();
    else
        points = m_model->Settings().Param(m_selected, param).list.size();
    call.reply = Format("%zu", points);
    return ERR_NONE;
}

// The dwell list sits in TransientSettings, so one list serves all outputs and the output
// selection plays no part.
int CAcSourceEmulator::CmdDwell(Call& call, int)
{
    std::vector<double>& dwell = m_model->Transient().dwell;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        for (size_t i = 0; i < dwell.size(); ++i)
            call.reply += (i > 0 ? "," : "") + Number(dwell[i]);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1, kMaxListPoints))
        return error;
    std::vector<double> values;
    // Each dwell time must lie between 0 and 1e6 seconds.
    const NumericRange range{0, 1e6, 0.01, Unit::Second};
    for (const ScpiParam& p : call.Params()) {
        double value = 0;
        if (const int error = ToNumber(p, range, value))
            return error;
        values.push_back(value);
    }
    // The list is replaced only after every value has parsed.
    dwell = std::move(values);
    m_model->ProgramChanged();
    return ERR_NONE;
}

// Trigger-out flags are kept as doubles, 1.0 or 0.0, so they line up with the other lists; the
// query prints any nonzero entry as 1.
int CAcSourceEmulator::CmdListTtlt(Call& call, int)
{
    std::vector<double>& ttlt = m_model->Transient().ttltList;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        for (size_t i = 0; i < ttlt.size(); ++i)
            call.reply += (i > 0 ? "," : "") + std::string(ttlt[i] != 0 ? "1" : "0");
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1, kMaxListPoints))
        return error;
    std::vector<double> values;
    for (const ScpiParam& p : call.Params()) {
        bool on = false;
        if (const int error = ToBool(p, on))
            return error;
        values.push_back(on ? 1.0 : 0.0);
    }
    ttlt = std::move(values);
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdListCount(Call& call, int)
{
    double& count = m_model->Transient().listCount;
    // The upper bound kImmediateSlew doubles as the request for endless repetition.
    const NumericRange range{1, kImmediateSlew, 1, Unit::None};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = count;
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
    // A request at the upper bound is stored as infinity; anything lower is rounded to a whole
    // count, so 2.6 becomes 3.
    count = value >= kImmediateSlew ? std::numeric_limits<double>::infinity() : std::round(value);
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdListStep(Call& call, int)
{
    // AUTO maps to 1 and ONCE to 0, and only 1 sets stepAuto.
    static const Keyword kSteps[] = {{"AUTO", "AUTO", 1}, {"ONCE", "ONCE", 0}};
    bool& automatic = m_model->Transient().stepAuto;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = automatic ? "AUTO" : "ONCE";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int value = 0;
    if (const int error = ToKeyword(call.Params()[0], kSteps, value))
        return error;
    automatic = value == 1;
    m_model->ProgramChanged();
    return ERR_NONE;
}

// which selects the pulse count (0), period (1), width (2) or, for any other value, the duty cycle
// in percent; the duty cycle has no field of its own and is derived from width and period.
int CAcSourceEmulator::CmdPulse(Call& call, int which)
{
    TransientSettings& transient = m_model->Transient();
    NumericRange range;
    double present = 0;
    switch (which) {
    case 0:
        range = {1, kImmediateSlew, 1, Unit::None};
        present = transient.pulseCount;
        break;
    case 1:
        range = {1e-5, 1e6, 1.0 / 60.0, Unit::Second};
        present = transient.pulsePeriod;
        break;
    case 2:
        range = {0, 1e6, 1.0 / 120.0, Unit::Second};
        present = transient.pulseWidth;
        break;
    default:
        range = {0, 100, 50, Unit::Percent};
        // For example, a width of 1/120 s and a period of 1/60 s report 50 %; a zero period
        // reports 0 % rather than dividing by zero.
        present = transient.pulsePeriod > 0 ? 100.0 * transient.pulseWidth / transient.pulsePeriod : 0.0;
        break;
    }
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = present;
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
    switch (which) {
    case 0:
        // As with the list count, the upper bound means endless and is stored as infinity; other
        // counts are rounded.
        transient.pulseCount = value >= kImmediateSlew ? std::numeric_limits<double>::infinity() : std::round(value);
        break;
    case 1:
        // Width and period are coupled: a pulse never outlasts its period.
        transient.pulsePeriod = value;
        // Shortening the period below the present width pulls the width down with it, so a period
        // of 0.01 s with a width of 0.02 s leaves both at 0.01 s.
        transient.pulseWidth = std::min(transient.pulseWidth, value);
        break;
    case 2:
        transient.pulseWidth = value;
        // Widening the pulse beyond the period stretches the period to match.
        transient.pulsePeriod = std::max(transient.pulsePeriod, value);
        break;
    default:
        // The duty cycle changes only the width and keeps the period; with a period of 0.02 s, 25
        // % gives a width of 0.005 s.
        transient.pulseWidth = transient.pulsePeriod * value / 100.0;
        break;
    }
    m_model->ProgramChanged();
    return ERR_NONE;
}

// which 0 switches FM on or off, 1 sets the modulation frequency and any other value sets the
// deviation; both numbers share the 0 to 1000 Hz range.
int CAcSourceEmulator::CmdFm(Call& call, int which)
{
    SourceSettings& settings = m_model->Settings();
    const NumericRange range{0, 1000, which == 1 ? 1.0 : 0.0, Unit::Hertz};
    if (call.unit.query) {
        if (which == 0) {
            if (const int error = ExpectParams(call, 0))
                return error;
            call.reply = settings.fmOn ? "1" : "0";
            return ERR_NONE;
        }
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = which == 1 ? settings.fmFrequency : settings.fmDeviation;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    // The command edits copies of all three values, so the conflict check sees the combined result
    // and nothing changes if that check fails.
    bool on = settings.fmOn;
    double frequency = settings.fmFrequency;
    double deviation = settings.fmDeviation;
    int error = ERR_NONE;
    if (which == 0)
        error = ToBool(call.Params()[0], on);
    else
        error = ToNumber(call.Params()[0], range, which == 1 ? frequency : deviation);
    if (error != ERR_NONE)
        return error;
    // The generator may not swing the output frequency through zero.
    if (on && deviation >= settings.Param(0, PARAM_FREQ).immediate)
        return ERR_SETTINGS_CONFLICT;
    // The three values are committed together, only after the check against output 0's immediate
    // frequency has passed.
    settings.fmOn = on;
    settings.fmFrequency = frequency;
    settings.fmDeviation = deviation;
    m_model->SettingsChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdCurrentLimit(Call& call, int)
{
    // The ceiling follows the present range; the query reads the selected output, and the set
    // writes each addressed output.
    const double max = m_model->CurrentMax(m_model->Settings().range);
    const NumericRange range{0, max, max, Unit::Amp};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = m_model->Settings().outputs[m_selected].currentLimit;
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
    for (int output : SettingOutputs())
        m_model->Settings().outputs[output].currentLimit = value;
    m_model->SettingsChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdRange(Call& call, int)
{
    CSourceModel& model = *m_model;
    const bool switchable = model.Model().Has(FEATURE_VOLT_RANGE);
    // Both bounds and the third value are fixed numbers, except that the lower bound drops to 0 on
    // models with FEATURE_VOLT_RANGE.
    const NumericRange range{switchable ? 0.0 : 150.001, RatingsForRange(300).voltageMax, 300, Unit::Volt};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = model.Settings().range;
        if (!call.Params().empty()) {
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
            // A query with an argument reports the range that RatingsForRange would choose for
            // that limit, not the limit itself.
            value = RatingsForRange(value).range;
        }
        call.reply = Number(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    double requested = 0;
    if (const int error = ToNumber(call.Params()[0], range, requested))
        return error;
    // The requested voltage is snapped to a range that RatingsForRange supports, and the ratings
    // for that range are then looked up again.
    const double newRange = RatingsForRange(requested).range;
    const RangeRatings ratings = RatingsForRange(newRange);
    // Every configured output is checked against the new ratings before the range is stored, so
    // one output that fails blocks the change for all of them.
    for (int output = 0; output < model.Outputs(); ++output) {
        const OutputSettings& out = model.Settings().outputs[output];
        if (out.params[PARAM_VOLT].immediate > ratings.voltageMax ||
            std::fabs(out.params[PARAM_OFFSET].immediate) > ratings.offsetMax)
            return ERR_SETTINGS_CONFLICT;
        // The 1e-12 relative margin lets a limit set exactly to the new maximum pass despite
        // floating-point rounding.
        if (out.currentLimit > model.CurrentMax(newRange) * (1 + 1e-12) ||
            out.params[PARAM_PEAK_CURRENT].immediate > model.PeakCurrentMax(newRange) * (1 + 1e-12))
            return ERR_CURRENT_FOR_RANGE;
        // Finally the full level set is checked with only the range replaced.
        CSourceModel::Levels levels = model.PresentLevels(output);
        levels.range = newRange;
        if (const int error = model.CheckLevels(levels))
            return error;
    }
    model.Settings().range = newRange;
    model.SettingsChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdClippedSine(Call& call, int)
{
    CWaveformStore& store = m_model->Store();
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = Number(store.ClipLevel());
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    const ScpiParam& p = call.Params()[0];
    // Only numeric data is accepted; a string yields ERR_DATA_TYPE and any other kind yields
    // ERR_ILLEGAL_PARAMETER.
    if (p.kind != ScpiParam::Kind::Numeric)
        return p.kind == ScpiParam::Kind::String ? ERR_DATA_TYPE : ERR_ILLEGAL_PARAMETER;
    int error = ERR_NONE;
    // The suffix chooses how the number is read: THD passes it to SetClipThd, while no suffix or
    // PCT passes it to SetClipLevel.
    if (p.suffix == "THD")
        error = store.SetClipThd(p.number);
    else if (p.suffix.empty() || p.suffix == "PCT")
        error = store.SetClipLevel(p.number);
    else
        error = ERR_INVALID_SUFFIX;
    // The change is reported only when the store accepted the value.
    if (error == ERR_NONE)
        m_model->SettingsChanged();
    return error;
}

int CAcSourceEmulator::CmdInstrumentSelect(Call& call, int)
{
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        // Outputs are numbered from 1 in commands and replies, but m_selected counts from 0.
        call.reply = Format("%d", m_selected + 1);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int output = 0;
    if (const int error = ToInteger(call.Params()[0], {1, 3, 1, Unit::None}, output))
        return error;
    // The range allows 1 to 3, but a number above the configured output count is refused, so
    // selecting output 3 with two outputs gives ERR_SETTINGS_CONFLICT.
    if (output > m_model->Outputs())
        return ERR_SETTINGS_CONFLICT;
    m_selected = output - 1;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdInstrumentCouple(Call& call, int)
{
    static const Keyword kCoupling[] = {{"ALL", "ALL", 1}, {"NONE", "NONE", 0}};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = m_coupled ? "ALL" : "NONE";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int value = 0;
    if (const int error = ToKeyword(call.Params()[0], kCoupling, value))
        return error;
    // Only the m_coupled flag changes; no model notification follows.
    m_coupled = value == 1;
    return ERR_NONE;
}

// A boolean setting with a query that answers 1 or 0.
namespace {
// Counts arguments itself rather than through ExpectParams: a query with any argument, or a set
// with none or more than one, fails before apply runs, and apply's return value becomes the
// command's result.
template <class Apply>
int BoolSetting(CAcSourceEmulator::Call& call, bool present, Apply apply)
{
    if (call.unit.query) {
        if (!call.Params().empty())
            return ERR_PARAMETER_NOT_ALLOWED;
        call.reply = present ? "1" : "0";
        return ERR_NONE;
    }
    if (call.Params().size() != 1)
        return call.Params().empty() ? ERR_MISSING_PARAMETER : ERR_PARAMETER_NOT_ALLOWED;
    bool value = false;
    if (const int error = ToBool(call.Params()[0], value))
        return error;
    return apply(value);
}

// The query answers with the short form of the first table entry whose value equals present; if
// none matches, the reply is left as it was.
template <size_t N, class Apply>
int KeywordSetting(CAcSourceEmulator::Call& call, const Keyword (&table)[N], int present, Apply apply)
{
    if (call.unit.query) {
        if (!call.Params().empty())
            return ERR_PARAMETER_NOT_ALLOWED;
        for (const Keyword& keyword : table)
            if (keyword.value == present) {
                call.reply = std::string(keyword.shortForm);
                break;
            }
        return ERR_NONE;
    }
    if (call.Params().size() != 1)
        return call.Params().empty() ? ERR_MISSING_PARAMETER : ERR_PARAMETER_NOT_ALLOWED;
    int value = 0;
    if (const int error = ToKeyword(call.Params()[0], table, value))
        return error;
    return apply(value);
}
} // namespace

int CAcSourceEmulator::CmdOutputState(Call& call, int)
{
    return BoolSetting(call, m_model->Settings().outputOn, [&](bool on) -> int {
        m_model->Settings().outputOn = on;
        m_model->SettingsChanged();
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdOutputCoupling(Call& call, int)
{
    static const Keyword kCoupling[] = {{"AC", "AC", 0}, {"DC", "DC", 1}};
    // A switch between AC and DC coupling is checked on every output with CheckLevels before it is
    // stored, so it is all-or-nothing.
    return KeywordSetting(call, kCoupling, m_model->Settings().dcCoupled ? 1 : 0, [&](int dc) -> int {
        for (int output = 0; output < m_model->Outputs(); ++output) {
            CSourceModel::Levels levels = m_model->PresentLevels(output);
            levels.dcCoupled = dc == 1;
            if (const int error = m_model->CheckLevels(levels))
                return error;
        }
        m_model->Settings().dcCoupled = dc == 1;
        m_model->SettingsChanged();
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdPowerOn(Call& call, int)
{
    static const Keyword kStates[] = {{"RST", "RST", 0}, {"RCL0", "RCL0", 1}};
    // The recall choice is stored without SettingsChanged, since it changes no output level.
    return KeywordSetting(call, kStates, m_model->PowerOnRecall() ? 1 : 0, [&](int recall) -> int {
        m_model->PowerOnRecall() = recall == 1;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdTtltState(Call& call, int)
{
    return BoolSetting(call, m_model->Transient().ttltOn, [&](bool on) -> int {
        m_model->Transient().ttltOn = on;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdTtltSource(Call& call, int)
{
    static const Keyword kSources[] = {{"BOT", "BOT", static_cast<int>(TtltSource::BeginOfTransient)},
                                       {"EOT", "EOT", static_cast<int>(TtltSource::EndOfTransient)},
                                       {"LIST", "LIST", static_cast<int>(TtltSource::List)}};
    // TtltSource values pass through int to fit the keyword table and are cast back when stored.
    return KeywordSetting(call, kSources, static_cast<int>(m_model->Transient().ttltSource), [&](int source) -> int {
        m_model->Transient().ttltSource = static_cast<TtltSource>(source);
        return ERR_NONE;
    });
}

// which 0 switches the programmed impedance on or off, 1 sets the resistive part (0 to 1 ohm) and
// any other value sets the reactive part (2e-5 to 1e-3 henry).
int CAcSourceEmulator::CmdImpedance(Call& call, int which)
{
    SourceSettings& settings = m_model->Settings();
    if (which == 0) {
        return BoolSetting(call, settings.impedanceOn, [&](bool on) -> int {
            settings.impedanceOn = on;
            m_model->SettingsChanged();
            return ERR_NONE;
        });
    }
    const NumericRange range = which == 1 ? NumericRange{0, 1, 0, Unit::Ohm} : NumericRange{2e-5, 1e-3, 2e-5, Unit::Henry};
    // The reference is bound once, so the query and the set below work on the same field.
    double& field = which == 1 ? settings.impedanceReal : settings.impedanceReactive;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = field;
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
    field = value;
    m_model->SettingsChanged();
    return ERR_NONE;
}
