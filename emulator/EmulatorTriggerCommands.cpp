// The trigger subsystems (1: the transient sequencer, 3: the digitiser), the
// acquisition settings and the data format of arrays.

#include <algorithm>
#include <cmath>

#include "EmulatorCommands.h"
#include "platform/Format.h"

namespace {

// The digitiser interval must be a whole multiple of this step, from 1 to 10 steps.
constexpr double kSampleStep = 25e-6;

// The transient sequencer accepts BUS or IMMEDIATE; the acquisition table below adds TTLTRG.
const Keyword kTransientSources[] = {{"BUS", "BUS", static_cast<int>(TriggerSource::Bus)},
                                     {"IMM", "IMMEDIATE", static_cast<int>(TriggerSource::Immediate)}};
const Keyword kAcquisitionSources[] = {{"BUS", "BUS", static_cast<int>(TriggerSource::Bus)},
                                       {"IMM", "IMMEDIATE", static_cast<int>(TriggerSource::Immediate)},
                                       {"TTLT", "TTLTRG", static_cast<int>(TriggerSource::Ttlt)}};

} // namespace

int CAcSourceEmulator::CmdInitiate(Call& call, int sequence)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    // Sequence 3 starts the digitiser, which reports no error; any other value starts the
    // transient system and returns its result.
    if (sequence == 3) {
        m_model->InitiateAcquisition();
        return ERR_NONE;
    }
    return m_model->InitiateTransient();
}

int CAcSourceEmulator::CmdInitContinuous(Call& call, int)
{
    TransientSettings& transient = m_model->Transient();
    return setting::Bool(call, transient.continuous, [&](bool on) -> int {
        transient.continuous = on;
        // Turning continuous mode on while the transient system is idle starts it at once; turning
        // it off does not abort a running transient.
        if (on && m_model->TransientState() == CTransientSystem::State::Idle)
            return m_model->InitiateTransient();
        return ERR_NONE;
    });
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
    // The reference picks the acquisition or the transient field once, so the shared apply lambda
    // writes the right one before TriggerSourceChanged.
    TriggerSource& source = sequence == 3 ? m_model->Acquisition().source : m_model->Transient().source;
    auto apply = [&](int value) {
        source = static_cast<TriggerSource>(value);
        m_model->TriggerSourceChanged();
        return ERR_NONE;
    };
    if (sequence == 3)
        return setting::Choice(call, kAcquisitionSources, static_cast<int>(source), apply);
    return setting::Choice(call, kTransientSources, static_cast<int>(source), apply);
}

int CAcSourceEmulator::CmdTriggerDelay(Call& call, int)
{
    double& delay = m_model->Transient().delay;
    return setting::Number(call, {0, 1e6, 0, Unit::Second}, delay, [&](double value) {
        delay = value;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdSyncSource(Call& call, int)
{
    static const Keyword kSync[] = {{"PHAS", "PHASE", 1}, {"IMM", "IMMEDIATE", 0}};
    bool& sync = m_model->Transient().syncToPhase;
    return setting::Choice(call, kSync, sync ? 1 : 0, [&](int phase) {
        sync = phase == 1;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdSyncPhase(Call& call, int)
{
    double& angle = m_model->Transient().syncAngle;
    return setting::Number(call, {-360, 360, 0, Unit::Degree}, angle, [&](double value) {
        angle = value;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdAbort(Call& call, int)
{
    if (const int error = ExpectParams(call, 0))
        return error;
    m_model->Abort();
    return ERR_NONE;
}

int CAcSourceEmulator::CmdSampleInterval(Call& call, int)
{
    double& interval = m_model->Acquisition().interval;
    // The value is rounded to the nearest step and clamped to 1 to 10 steps, so 60e-6 s becomes 2
    // steps, which is 50e-6 s.
    return setting::Number(call, {kSampleStep, 10 * kSampleStep, kSampleStep, Unit::Second}, interval,
                           [&](double value) {
                               // The digitiser's clock runs in steps of 25 us.
                               interval = std::clamp(std::round(value / kSampleStep), 1.0, 10.0) * kSampleStep;
                               return ERR_NONE;
                           });
}

int CAcSourceEmulator::CmdOffsetPoints(Call& call, int)
{
    int& offset = m_model->Acquisition().offsetPoints;
    return setting::Number(call, {-4096, 2000000000, 0, Unit::None}, offset, [&](double value) {
        // The field is an int, so the parsed double is rounded to the nearest whole number.
        offset = static_cast<int>(std::lround(value));
        return ERR_NONE;
    });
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
    // ToInteger writes the input number, 1 or 2, straight into the acquisition setting.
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
    // An optional second argument gives the bit width, and only REAL with 32 bits is accepted;
    // ASCII with any width fails.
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
    // Binary transfer needs either the binary-data or the configuration feature; without one, REAL
    // is refused even though the keyword parsed.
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
    // Only the m_swapped flag changes; the query answers with the matching short keyword.
    m_swapped = order == 1;
    return ERR_NONE;
}
