// The outputs as a whole: output state and coupling, power-on state, TTL
// trigger output, impedance, FM generator, output selection.

#include <algorithm>

#include "EmulatorCommands.h"
#include "platform/Format.h"

int CAcSourceEmulator::CmdFm(Call& call, int which)
{
    SourceSettings& settings = m_model->Settings();
    // The generator may not swing the output frequency through zero.
    auto apply = [&](bool on, double frequency, double deviation) {
        // The check runs only while the generator is on. The deviation is compared with output 0's
        // immediate frequency, so a 60 Hz output refuses a 60 Hz deviation. Switching off always
        // passes.
        if (on && deviation >= settings.Param(0, PARAM_FREQ).immediate)
            return static_cast<int>(ERR_SETTINGS_CONFLICT);
        // All three FM values are written together, and only after the check passed.
        settings.fmOn = on;
        settings.fmFrequency = frequency;
        settings.fmDeviation = deviation;
        m_model->SettingsChanged();
        return static_cast<int>(ERR_NONE);
    };
    // which selects the on/off state (0), the modulation frequency (1) or, for any other value,
    // the deviation.
    switch (which) {
    case 0:
        return setting::Bool(call, settings.fmOn,
                             [&](bool on) { return apply(on, settings.fmFrequency, settings.fmDeviation); });
    case 1:
        return setting::Number(call, {0, 1000, 1, Unit::Hertz}, settings.fmFrequency,
                               [&](double value) { return apply(settings.fmOn, value, settings.fmDeviation); });
    default:
        return setting::Number(call, {0, 1000, 0, Unit::Hertz}, settings.fmDeviation,
                               [&](double value) { return apply(settings.fmOn, settings.fmFrequency, value); });
    }
}

int CAcSourceEmulator::CmdInstrumentSelect(Call& call, int)
{
    if (call.unit.query) {
        if (const int error = ExpectParams(call, 0))
            return error;
        // Outputs are numbered from 1 in commands and from 0 in m_selected.
        call.reply = Format("%d", m_selected + 1);
        return ERR_NONE;
    }
    if (const int error = ExpectParams(call, 1))
        return error;
    int output = 0;
    // The parse accepts 1 to 3. A number above the model's output count is then refused as a
    // settings conflict.
    if (const int error = ToInteger(call.Params()[0], {1, 3, 1, Unit::None}, output))
        return error;
    if (output > m_model->Outputs())
        return ERR_SETTINGS_CONFLICT;
    // Only the selection changes, so no change signal is sent.
    m_selected = output - 1;
    return ERR_NONE;
}

int CAcSourceEmulator::CmdInstrumentCouple(Call& call, int)
{
    static const Keyword kCoupling[] = {{"ALL", "ALL", 1}, {"NONE", "NONE", 0}};
    // ALL maps to 1 and NONE to 0. Only the m_coupled flag is updated.
    return setting::Choice(call, kCoupling, m_coupled ? 1 : 0, [&](int all) {
        m_coupled = all == 1;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdOutputState(Call& call, int)
{
    return setting::Bool(call, m_model->Settings().outputOn, [&](bool on) {
        m_model->Settings().outputOn = on;
        m_model->SettingsChanged();
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdOutputCoupling(Call& call, int)
{
    static const Keyword kCoupling[] = {{"AC", "AC", 0}, {"DC", "DC", 1}};
    // The new AC or DC coupling is tried against every output's present levels first. Any failure
    // returns before the setting changes.
    return setting::Choice(call, kCoupling, m_model->Settings().dcCoupled ? 1 : 0, [&](int dc) -> int {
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
    // RST maps to false and RCL0 to true. The value is written through the reference PowerOnRecall
    // returns.
    return setting::Choice(call, kStates, m_model->PowerOnRecall() ? 1 : 0, [&](int recall) {
        m_model->PowerOnRecall() = recall == 1;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdTtltState(Call& call, int)
{
    // Neither TTLT handler sends a settings-change or program-change signal after writing.
    return setting::Bool(call, m_model->Transient().ttltOn, [&](bool on) {
        m_model->Transient().ttltOn = on;
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdTtltSource(Call& call, int)
{
    static const Keyword kSources[] = {{"BOT", "BOT", static_cast<int>(TtltSource::BeginOfTransient)},
                                       {"EOT", "EOT", static_cast<int>(TtltSource::EndOfTransient)},
                                       {"LIST", "LIST", static_cast<int>(TtltSource::List)}};
    return setting::Choice(call, kSources, static_cast<int>(m_model->Transient().ttltSource), [&](int source) {
        m_model->Transient().ttltSource = static_cast<TtltSource>(source);
        return ERR_NONE;
    });
}

int CAcSourceEmulator::CmdImpedance(Call& call, int which)
{
    SourceSettings& settings = m_model->Settings();
    auto changed = [&] {
        m_model->SettingsChanged();
        return ERR_NONE;
    };
    // which selects the on/off state (0), the resistance in ohms from 0 to 1 (1) or, for any other
    // value, the inductance in henries from 2e-5 to 1e-3.
    switch (which) {
    case 0:
        return setting::Bool(call, settings.impedanceOn, [&](bool on) {
            settings.impedanceOn = on;
            return changed();
        });
    case 1:
        return setting::Number(call, {0, 1, 0, Unit::Ohm}, settings.impedanceReal, [&](double ohms) {
            settings.impedanceReal = ohms;
            return changed();
        });
    default:
        return setting::Number(call, {2e-5, 1e-3, 2e-5, Unit::Henry}, settings.impedanceReactive, [&](double henries) {
            settings.impedanceReactive = henries;
            return changed();
        });
    }
}
