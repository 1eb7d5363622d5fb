// Levels, their triggered values, transient modes, lists and pulses.

#include <algorithm>
#include <cmath>
#include <limits>

#include "EmulatorCommands.h"
#include "platform/Format.h"

namespace {

// Keyword table that ToKeyword matches a mode parameter against. Each entry pairs a short form and
// a long form with a TransientMode value, and the matched value is written back as that mode.
const Keyword kModes[] = {
    {"FIX", "FIXED", static_cast<int>(TransientMode::Fixed)},
    {"STEP", "STEP", static_cast<int>(TransientMode::Step)},
    {"PULS", "PULSE", static_cast<int>(TransientMode::Pulse)},
    {"LIST", "LIST", static_cast<int>(TransientMode::List)},
};
// CmdMode indexes this array with a mode's integer value to build its query reply. Its order must
// therefore follow TransientMode's numbering.
const char* kModeNames[] = {"FIX", "STEP", "PULS", "LIST"};

// Slew ranges use this value both as their upper bound and as their third field. CmdListCount and
// CmdPulse compare against the same constant.
constexpr double kMaxSlew = kImmediateSlew;
// Upper limit on the number of parameters the list, dwell and TTLT list commands accept.
constexpr size_t kMaxListPoints = 1024;

} // namespace

// Builds the range that LevelCommand and CmdList parse and query values against. Voltage and
// offset bounds come from the model's ratings. Peak current comes from the present range setting.
// Frequency limits come from the model description. Any other parameter, PARAM_SHAPE included,
// gets a default-constructed range.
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
        // The peak-current bound depends on the present range. For that reason CmdRange checks the
        // stored peak current against the new range before switching.
        const double max = model.PeakCurrentMax(model.Settings().range);
        return {0, max, max, Unit::Amp};
    }
    case PARAM_FREQ:
        return {model.Model().frequencyMin, model.Model().frequencyMax, 60, Unit::Hertz};
    case PARAM_FREQ_SLEW:
        return {0, kMaxSlew, kMaxSlew, Unit::HertzPerSecond};
    default:
        return {};
    }
}

// Shape ids share the double-valued slots of ParamState, so the id is truncated back to int before
// the name lookup.
std::string CAcSourceEmulator::ShapeName(double id) const { return m_model->Store().QueryName(static_cast<int>(id)); }

// Shapes can only be given by name. A numeric parameter is refused, and so is a name the store
// cannot find. On either error, id is left untouched.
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
    // Start from the outputs the present setting addresses. Shared parameters replace that list
    // with every output, whatever output is selected.
    std::vector<int> outputs = SettingOutputs();
    if (IsSharedParam(param)) {
        outputs.clear();
        for (int output = 0; output < model.Outputs(); ++output)
            outputs.push_back(output);
    }
    // PARAM_SHAPE keeps the waveform id in the same double slot other parameters use for their
    // value.
    const double stored = param == PARAM_SHAPE ? static_cast<double>(shape) : value;
    // Only immediate voltage, offset, frequency and shape changes are tried against each output's
    // present levels. Triggered values and other parameters skip CheckLevels. The first output
    // that fails returns before anything is written, so no output is left half-changed.
    if (!triggered && (param == PARAM_VOLT || param == PARAM_OFFSET || param == PARAM_FREQ || param == PARAM_SHAPE)) {
        for (int output : outputs) {
            CSourceModel::Levels levels = model.PresentLevels(output);
            if (param == PARAM_VOLT)
                levels.volt = value;
            else if (param == PARAM_OFFSET)
                levels.offset = value;
            else if (param == PARAM_FREQ)
                levels.freq = value;
            else
                levels.shape = shape;
            if (const int error = model.CheckLevels(levels))
                return error;
        }
    }
    // With the FM generator on, the frequency may not drop to its deviation.
    if (param == PARAM_FREQ && model.Settings().fmOn && value <= model.Settings().fmDeviation)
        return ERR_SETTINGS_CONFLICT;
    // A triggered shape must already have waveform data in the store. This check runs for
    // triggered shapes only.
    if (param == PARAM_SHAPE && triggered && !model.Store().HasData(shape))
        return ERR_WAVEFORM_NOT_DEFINED;
    // Writes happen only after every check has passed. The value goes to the triggered slot or the
    // immediate slot of each chosen output.
    for (int output : outputs) {
        ParamState& state = model.Settings().Param(output, param);
        (triggered ? state.triggered : state.immediate) = stored;
    }
    // Reached only on success. Rejected commands never signal a settings change.
    model.SettingsChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdLevel(Call& call, int param) { return LevelCommand(call, param, false); }

int CAcSourceEmulator::CmdTriggered(Call& call, int param) { return LevelCommand(call, param, true); }

// Serves both the immediate and the triggered forms of a level command. Queries read the selected
// output's state, while a set may write to several outputs through ApplyLevel.
int CAcSourceEmulator::LevelCommand(Call& call, int param, bool triggered)
{
    const NumericRange range = RangeFor(param);
    const ParamState& state = m_model->Settings().Param(m_selected, param);
    const double present = triggered ? state.triggered : state.immediate;
    if (call.unit.query) {
        // A shape query takes no parameter and answers with the waveform name, not the stored id.
        if (param == PARAM_SHAPE) {
            if (const int error = ExpectParams(call, 0))
                return error;
            call.reply = ShapeName(present);
            return ERR_NONE;
        }
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        // Queries accept one optional parameter. QueryLimit can replace the present value with one
        // taken from the parameter's range, and errors from it are returned as they are.
        double value = present;
        if (!call.Params().empty())
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
        call.reply = FormatNumber(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    if (param == PARAM_SHAPE) {
        int shape = 0;
        if (const int error = ParseShape(call.Params()[0], shape))
            return error;
        // The numeric value argument is unused for shapes, so 0 is passed.
        return ApplyLevel(param, triggered, 0, shape);
    }
    double value = 0;
    if (const int error = ToNumber(call.Params()[0], range, value))
        return error;
    // The shape argument is ignored for non-shape parameters.
    return ApplyLevel(param, triggered, value, 0);
}

int CAcSourceEmulator::CmdMode(Call& call, int param)
{
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        // For shared parameters the set path writes the mode only to output 0's slot, while the
        // query reads the selected output's slot.
        call.reply = kModeNames[static_cast<int>(m_model->Settings().Param(m_selected, param).mode)];
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int mode = 0;
    if (const int error = ToKeyword(call.Params()[0], kModes, mode))
        return error;
    // Shared parameters keep a single mode in output 0. Other parameters get the mode on every
    // output the setting addresses.
    for (int output : IsSharedParam(param) ? std::vector<int>{0} : SettingOutputs())
        m_model->Settings().Param(output, param).mode = static_cast<TransientMode>(mode);
    // Mode and list changes signal ProgramChanged rather than SettingsChanged.
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdList(Call& call, int param)
{
    const ParamState& selected = m_model->Settings().Param(m_selected, param);
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        // Values are joined with commas. Shape lists are answered with waveform names, and an
        // empty list gives an empty reply.
        for (size_t i = 0; i < selected.list.size(); ++i) {
            if (i > 0)
                call.reply += ',';
            call.reply += param == PARAM_SHAPE ? ShapeName(selected.list[i]) : FormatNumber(selected.list[i]);
        }
        return ERR_NONE;
    }
    // A list needs between 1 and kMaxListPoints entries.
    if (const int error = ExpectParams(call, 1, kMaxListPoints))
        return error;
    std::vector<double> values;
    values.reserve(call.Params().size());
    const NumericRange range = RangeFor(param);
    // Every point is parsed before anything is stored, so one bad point returns its error and
    // leaves the old list in place.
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
    // As with modes, a shared parameter's list lives only in output 0. Other lists are copied to
    // each addressed output.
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
    // The dwell and TTLT lists belong to the transient settings as a whole. Any other param counts
    // the selected output's list for that parameter.
    if (param == kListPointsDwell)
        points = m_model->Transient().dwell.size();
    else if (param == kListPointsTtlt)
        points = m_model->Transient().ttltList.size();
    else
        points = m_model->Settings().Param(m_selected, param).list.size();
    call.reply = Format("%zu", points);
    return ERR_NONE;
}

// Dwell times form one list shared by all outputs. Each time is parsed against 0 to 1e6 seconds.
int CAcSourceEmulator::CmdDwell(Call& call, int)
{
    std::vector<double>& dwell = m_model->Transient().dwell;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        for (size_t i = 0; i < dwell.size(); ++i)
            call.reply += (i > 0 ? "," : "") + FormatNumber(dwell[i]);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1, kMaxListPoints))
        return error;
    std::vector<double> values;
    const NumericRange range{0, 1e6, 0.01, Unit::Second};
    for (const ScpiParam& p : call.Params()) {
        double value = 0;
        if (const int error = ToNumber(p, range, value))
            return error;
        values.push_back(value);
    }
    // The whole list is replaced only after every point parsed, so a failing point keeps the
    // previous dwell times.
    dwell = std::move(values);
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdListTtlt(Call& call, int)
{
    std::vector<double>& ttlt = m_model->Transient().ttltList;
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        // Entries are stored as 1.0 or 0.0, and any nonzero entry is reported as 1.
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
    // The list is replaced as a whole only after every entry parsed.
    ttlt = std::move(values);
    m_model->ProgramChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdListStep(Call& call, int)
{
    // AUTO maps to 1 and ONCE maps to 0, and stepAuto is set when the matched value is 1.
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

int CAcSourceEmulator::CmdListCount(Call& call, int)
{
    double& count = m_model->Transient().listCount;
    // Counts range from 1 up to kImmediateSlew. A value at or above that top is stored as
    // infinity. Any other value is rounded, so 2.6 becomes 3.
    return setting::Number(call, {1, kImmediateSlew, 1, Unit::None}, count, [&](double value) {
        count = value >= kImmediateSlew ? std::numeric_limits<double>::infinity() : std::round(value);
        m_model->ProgramChanged();
        return ERR_NONE;
    });
}

// which selects the pulse count (0), period (1), width (2) or, for any other value, the duty cycle
// in percent.
int CAcSourceEmulator::CmdPulse(Call& call, int which)
{
    TransientSettings& transient = m_model->Transient();
    auto changed = [&] {
        m_model->ProgramChanged();
        return ERR_NONE;
    };
    switch (which) {
    case 0:
        return setting::Number(call, {1, kImmediateSlew, 1, Unit::None}, transient.pulseCount, [&](double value) {
            // Same rule as the list count: the top of the range means infinite, and other counts
            // are rounded.
            transient.pulseCount = value >= kImmediateSlew ? std::numeric_limits<double>::infinity() : std::round(value);
            return changed();
        });
    case 1:
        return setting::Number(call, {1e-5, 1e6, 1.0 / 60.0, Unit::Second}, transient.pulsePeriod, [&](double value) {
            // Width and period are coupled: a pulse never outlasts its period.
            transient.pulsePeriod = value;
            // Shortening the period clamps the width. For example, a period set to 0.01 with a
            // width of 0.02 leaves the width at 0.01.
            transient.pulseWidth = std::min(transient.pulseWidth, value);
            return changed();
        });
    case 2:
        return setting::Number(call, {0, 1e6, 1.0 / 120.0, Unit::Second}, transient.pulseWidth, [&](double value) {
            transient.pulseWidth = value;
            // Widening the pulse stretches the period when needed. For example, a width of 0.03
            // with a period of 0.02 moves the period to 0.03.
            transient.pulsePeriod = std::max(transient.pulsePeriod, value);
            return changed();
        });
    default: {
        // The duty cycle is derived, not stored. A width of 1/120 s over a period of 1/60 s gives
        // 50. A zero period reports 0 instead of dividing by zero.
        const double dutyCycle = transient.pulsePeriod > 0 ? 100.0 * transient.pulseWidth / transient.pulsePeriod : 0.0;
        return setting::Number(call, {0, 100, 50, Unit::Percent}, dutyCycle, [&](double value) {
            // Setting the duty cycle changes only the width. A period of 0.02 s at 25 gives a
            // width of 0.005 s. Since the value is at most 100, the width never exceeds the
            // period.
            transient.pulseWidth = transient.pulsePeriod * value / 100.0;
            return changed();
        });
    }
    }
}

int CAcSourceEmulator::CmdCurrentLimit(Call& call, int)
{
    // The limit's upper bound follows the present voltage range. The query reads the selected
    // output, and a set writes each addressed output.
    const double max = m_model->CurrentMax(m_model->Settings().range);
    return setting::Number(call, {0, max, max, Unit::Amp}, m_model->Settings().outputs[m_selected].currentLimit,
                           [&](double value) {
                               for (int output : SettingOutputs())
                                   m_model->Settings().outputs[output].currentLimit = value;
                               m_model->SettingsChanged();
                               return ERR_NONE;
                           });
}

int CAcSourceEmulator::CmdRange(Call& call, int)
{
    CSourceModel& model = *m_model;
    const bool switchable = model.Model().Has(FEATURE_VOLT_RANGE);
    // A model without FEATURE_VOLT_RANGE gets a raised lower bound of 150.001, so lower requests
    // fail parsing. The upper bound is the voltage maximum of whatever range RatingsForRange picks
    // for 300.
    const NumericRange range{switchable ? 0.0 : 150.001, RatingsForRange(300).voltageMax, 300, Unit::Volt};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0, 1))
            return error;
        double value = model.Settings().range;
        if (!call.Params().empty()) {
            if (const int error = QueryLimit(call.Params()[0], range, value))
                return error;
            // A query with a limit parameter answers with the range that value maps to, not with
            // the raw limit.
            value = RatingsForRange(value).range;
        }
        call.reply = FormatNumber(value);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    double requested = 0;
    if (const int error = ToNumber(call.Params()[0], range, requested))
        return error;
    // The request is snapped to a range through RatingsForRange, and the ratings of that snapped
    // range are then used for the checks.
    const double newRange = RatingsForRange(requested).range;
    const RangeRatings ratings = RatingsForRange(newRange);
    // Every output must fit the new range before it is switched. The first conflict returns,
    // leaving the range unchanged.
    for (int output = 0; output < model.Outputs(); ++output) {
        const OutputSettings& out = model.Settings().outputs[output];
        if (out.params[PARAM_VOLT].immediate > ratings.voltageMax ||
            std::fabs(out.params[PARAM_OFFSET].immediate) > ratings.offsetMax)
            return ERR_SETTINGS_CONFLICT;
        // The tiny relative margin lets a limit set exactly at the new range's maximum pass
        // despite floating-point rounding.
        if (out.currentLimit > model.CurrentMax(newRange) * (1 + 1e-12) ||
            out.params[PARAM_PEAK_CURRENT].immediate > model.PeakCurrentMax(newRange) * (1 + 1e-12))
            return ERR_CURRENT_FOR_RANGE;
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
        call.reply = FormatNumber(store.ClipLevel());
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    const ScpiParam& p = call.Params()[0];
    // Only a numeric parameter is accepted. A string is reported as a data-type error, and any
    // other kind as an illegal parameter.
    if (p.kind != ScpiParam::Kind::Numeric)
        return p.kind == ScpiParam::Kind::String ? ERR_DATA_TYPE : ERR_ILLEGAL_PARAMETER;
    int error = ERR_NONE;
    // The suffix chooses the setter: THD goes to SetClipThd, while no suffix or PCT goes to
    // SetClipLevel. Any other suffix is refused.
    if (p.suffix == "THD")
        error = store.SetClipThd(p.number);
    else if (p.suffix.empty() || p.suffix == "PCT")
        error = store.SetClipLevel(p.number);
    else
        error = ERR_INVALID_SUFFIX;
    // The settings-change signal is sent only when the store accepted the value.
    if (error == ERR_NONE)
        m_model->SettingsChanged();
    return error;
}
