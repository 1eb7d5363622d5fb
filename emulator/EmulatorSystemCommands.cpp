// SYSTem commands and the waveform store (TRACe / DATA).

#include <algorithm>
#include <cmath>

#include "EmulatorCommands.h"
#include "ScpiErrors.h"
#include "platform/Format.h"

namespace {

// A waveform name as character data or a quoted string.
int ToName(const ScpiParam& param, std::string& name)
{
    // Numeric data is refused; the name is taken as given, with no check that it exists.
    if (param.kind == ScpiParam::Kind::Numeric)
        return ERR_NUMERIC_NOT_ALLOWED;
    name = param.text;
    return ERR_NONE;
}

} // namespace

int CAcSourceEmulator::CmdSystemError(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    // The reply to each error query comes from m_errors.PopReply.
    call.reply = m_errors.PopReply();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdSystemVersion(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    call.reply = "1999.0";
    return ERR_NONE;
}

// Only the normal (stand-alone) configuration is emulated.
int CAcSourceEmulator::CmdSystemConfig(Call& call, int)
{
    // NORM is the only keyword, so a valid set changes nothing; the result of ToKeyword is the
    // whole outcome.
    static const Keyword kConfigurations[] = {{"NORM", "NORMAL", 0}};
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = "NORM";
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int value = 0;
    return ToKeyword(call.Params()[0], kConfigurations, value);
}

int CAcSourceEmulator::CmdOutputCount(Call& call, int)
{
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        call.reply = Format("%d", m_model->Outputs());
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int outputs = 0;
    // The count is limited to 1 to 3 before the model is asked to change it.
    if (const int error = ToInteger(call.Params()[0], {1, 3, 1, Unit::None}, outputs))
        return error;
    if (const int error = m_model->SetOutputs(outputs))
        return error;
    // The selection and coupling are reset only after SetOutputs succeeds, so m_selected cannot
    // point past the new output count.
    m_selected = 0;
    m_coupled = false;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdRemote(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    // The command is valid only on a serial host interface; on any other interface it returns
    // ERR_RS232_ONLY.
    return m_config.interface == HostInterface::Serial ? ERR_NONE : ERR_RS232_ONLY;
}

// Scans all kMaxOutputs slots, not only the configured outputs, looking at the immediate value,
// the triggered value and every list entry; stored doubles are cast to int before the comparison.
bool CAcSourceEmulator::ShapeInUse(int id) const
{
    const SourceSettings& settings = m_model->Settings();
    for (int output = 0; output < SourceSettings::kMaxOutputs; ++output) {
        const ParamState& shape = settings.Param(output, PARAM_SHAPE);
        if (static_cast<int>(shape.immediate) == id || static_cast<int>(shape.triggered) == id)
            return true;
        if (std::any_of(shape.list.begin(), shape.list.end(), [id](double v) { return static_cast<int>(v) == id; }))
            return true;
    }
    return false;
}

int CAcSourceEmulator::CmdTraceData(Call& call, int)
{
    CWaveformStore& store = m_model->Store();
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 1))
            return error;
        std::string name;
        if (const int error = ToName(call.Params()[0], name))
            return error;
        const std::vector<double>* points = store.Points(name);
        if (points == nullptr)
            return ERR_ILLEGAL_PARAMETER;
        // Points are written as comma-separated reals with six digits, and an unknown name yields
        // ERR_ILLEGAL_PARAMETER.
        for (size_t i = 0; i < points->size(); ++i)
            call.reply += (i > 0 ? "," : "") + FormatReal((*points)[i], 6);
        return ERR_NONE;
    }
    // Too many arguments are reported as ERR_PARAMETER_NOT_ALLOWED before ExpectParams runs;
    // ExpectParams then requires the name plus at least one point.
    if (call.Params().size() > CWaveformStore::kMaxPoints + 1)
        return ERR_PARAMETER_NOT_ALLOWED;
    if (const int error = ExpectParams(call, 2, CWaveformStore::kMaxPoints + 1))
        return error;
    std::string name;
    if (const int error = ToName(call.Params()[0], name))
        return error;
    const std::optional<int> id = store.Find(name);
    // Only a waveform that already exists and is not built in may receive points, so the name must
    // have been defined first.
    if (!id || store.IsBuiltIn(*id))
        return ERR_ILLEGAL_PARAMETER;
    std::vector<double> points;
    points.reserve(call.Params().size() - 1);
    for (size_t i = 1; i < call.Params().size(); ++i) {
        double value = 0;
        if (const int error = ToNumber(call.Params()[i], {-1e30, 1e30, 0, Unit::None}, value))
            return error;
        points.push_back(value);
    }
    // New points must still fit the peak rating of every output that uses them.
    const double crest = CWaveformStore::CrestOfPoints(points);
    const RangeRatings ratings = m_model->Ratings();
    for (int output = 0; output < m_model->Outputs(); ++output) {
        const CSourceModel::Levels levels = m_model->PresentLevels(output);
        // For example, 100 V with a crest of 1.5 and a 10 V offset gives 160 V to compare with
        // peakVoltage; only outputs whose present shape is this waveform are checked.
        if (levels.shape == *id && levels.volt * crest + std::fabs(levels.offset) > ratings.peakVoltage * (1 + 1e-9))
            return ERR_PEAK_VOLTAGE;
    }
    // The store is written only after every point has parsed and every peak check has passed.
    if (const int error = store.SetPoints(name, points))
        return error;
    m_model->SettingsChanged();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdTraceDefine(Call& call, int)
{
    if (const int error = ExpectParams(call, 1))
        return error;
    std::string name;
    if (const int error = ToName(call.Params()[0], name))
        return error;
    return m_model->Store().Define(name);
}

int CAcSourceEmulator::CmdTraceDelete(Call& call, int)
{
    if (const int error = ExpectParams(call, 1))
        return error;
    std::string name;
    if (const int error = ToName(call.Params()[0], name))
        return error;
    CWaveformStore& store = m_model->Store();
    const std::optional<int> id = store.Find(name);
    if (!id || store.IsBuiltIn(*id))
        return ERR_ILLEGAL_PARAMETER;
    // A waveform still referenced by any output's immediate, triggered or list shape cannot be
    // removed.
    if (ShapeInUse(*id))
        return ERR_SETTINGS_CONFLICT;
    return store.Remove(name);
}

int CAcSourceEmulator::CmdTraceCatalog(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    call.reply = m_model->Store().CatalogReply();
    return ERR_NONE;
}
