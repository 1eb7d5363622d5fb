/*
 * Turns the four power-line test settings into step lists for the transient editor and keeps each
 * setting set in its own application profile section. Each Build function fills parallel per-step
 * vectors and a 1-based measurement step. Surge/sag, dropout and inrush time their steps from the
 * output frequency f. The Confirm and Advise checks only ask through prompts, except
 * ConfirmRingGenerator, which may switch the source's coupling. The mask helpers rewrite a display
 * selection bit mask.
 */
#include "tests/PowerLineBuilders.h"

#include <cmath>

#include "instrument/AcPowerSource.h"
#include "instrument/Capabilities.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "transient/TransientListStep.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

// Slew used for steps that jump to their level instead of ramping.
constexpr double kImmediate = TRANSIENT_SLEW_IMMEDIATE;
constexpr double kShortestRamp = 1e-6; // a ramp time of 0 is taken as this
constexpr double kInrushOnTime = 3.0;  // s at the final line voltage

// The fallback is given as text, so a missing key yields the fallback's number.
double ReadDouble(Profile& profile, const char* section, const char* key, const char* fallback)
{
    return TextToDouble(profile.GetString(section, key, fallback));
}

void WriteDouble(Profile& profile, const char* section, const char* key, const char* format, double value)
{
    profile.WriteString(section, key, Format(format, value));
}

// (2 + phase/360) periods: the next step begins at that phase of the third cycle.
double PhaseDelay(double f, double phase) { return (2.0 + phase / 360.0) / f; }

} // namespace

// ---- surge/sag ----

SurgeSagParams SurgeSagParams::Load(Profile& profile)
{
    // Starts from the struct defaults; each field is then replaced by the profile entry, or by the
    // same default given as text.
    SurgeSagParams params;
    params.voltage = ReadDouble(profile, "SurgeSag", "Voltage", "60.0");
    params.t1 = ReadDouble(profile, "SurgeSag", "T1", "0.2");
    params.t2 = ReadDouble(profile, "SurgeSag", "T2", "3.0");
    params.t3 = ReadDouble(profile, "SurgeSag", "T3", "0.2");
    return params;
}

void SurgeSagParams::Save(Profile& profile) const
{
    // "%6.6g" keeps six significant digits, so 0.1234567 is stored and later reread as 0.123457.
    WriteDouble(profile, "SurgeSag", "Voltage", "%6.6g", voltage);
    WriteDouble(profile, "SurgeSag", "T1", "%6.6g", t1);
    WriteDouble(profile, "SurgeSag", "T2", "%6.6g", t2);
    WriteDouble(profile, "SurgeSag", "T3", "%6.6g", t3);
}

GeneratedTransient BuildSurgeSag(double v, double f, const SurgeSagParams& params)
{
    const double period = 1.0 / f;
    // A zero or negative ramp time becomes kShortestRamp, so the slew divisions below never divide
    // by zero.
    const double t1 = params.t1 > 0 ? params.t1 : kShortestRamp;
    const double t3 = params.t3 > 0 ? params.t3 : kShortestRamp;
    // Example: V=120, f=60, Vs=60, T1=T3=0.2, T2=3 gives a 60 V swing, 300 V/s both ways, and
    // durations 0.0333, 3.2 and 3.0333 s.
    const double swing = std::fabs(v - params.voltage);
    GeneratedTransient list;
    list.volts = {v, params.voltage, v};
    list.slews = {kImmediate, swing / t1, swing / t3};
    // The last step holds for T2 after two periods: its length does not
    // depend on T3.
    list.durations = {2 * period, t1 + params.t2, 2 * period + params.t2};
    list.measurementStep = 2;
    return list;
}

// ---- dropout ----

DropoutParams DropoutParams::Load(Profile& profile)
{
    DropoutParams params;
    params.cycles = ReadDouble(profile, "Dropout", "Cycles", "1.0");
    params.voltage = ReadDouble(profile, "Dropout", "Voltage", "0.0");
    params.phase = ReadDouble(profile, "Dropout", "Phase", "90.0");
    // The trigger is never read from the profile, so every Load resets it to START.
    params.trigger = DROPOUT_TRIGGER_START;
    return params;
}

void DropoutParams::Save(Profile& profile) const
{
    WriteDouble(profile, "Dropout", "Cycles", "%6.6g", cycles);
    WriteDouble(profile, "Dropout", "Voltage", "%6.6g", voltage);
    WriteDouble(profile, "Dropout", "Phase", "%6.6g", phase);
}

GeneratedTransient BuildDropout(double v, double f, const DropoutParams& params)
{
    // Example: f=50 and phase 90 give (2+0.25)/50 = 0.045 s; with N=1 the durations are 0.045,
    // 0.02 and 0.045 s.
    const double delay = PhaseDelay(f, params.phase);
    GeneratedTransient list;
    list.volts = {v, params.voltage, v};
    list.slews = {kImmediate, kImmediate, kImmediate};
    list.durations = {delay, params.cycles / f, delay};
    // NONE or any other value gives -1, which leaves the measurement off.
    list.measurementStep = params.trigger == DROPOUT_TRIGGER_START ? 2
                           : params.trigger == DROPOUT_TRIGGER_END ? 3
                                                                   : -1;
    return list;
}

// ---- inrush ----

InrushParams InrushParams::Load(Profile& profile)
{
    InrushParams params;
    // Integer entries, so a fractional value comes back truncated; 120.7 V is saved and reread as
    // 120.
    params.voltage = profile.GetInt("Inrush", "Voltage", 120);
    params.phase = profile.GetInt("Inrush", "Phase", 90);
    return params;
}

void InrushParams::Save(Profile& profile) const
{
    profile.WriteInt("Inrush", "Voltage", TruncateToInt(voltage));
    profile.WriteInt("Inrush", "Phase", TruncateToInt(phase));
}

GeneratedTransient BuildInrush(double f, const InrushParams& params)
{
    GeneratedTransient list;
    // Example: f=60 and phase 90 hold 0 V for 0.0375 s, then apply Vf for kInrushOnTime.
    list.volts = {0, params.voltage};
    list.slews = {kImmediate, kImmediate};
    list.durations = {PhaseDelay(f, params.phase), kInrushOnTime};
    list.measurementStep = 2;
    return list;
}

// ---- ring generator ----

RingGeneratorParams RingGeneratorParams::Load(Profile& profile)
{
    RingGeneratorParams params;
    params.ringVoltage = profile.GetInt("RingGen", "RingV", 80);
    params.frequency = profile.GetInt("RingGen", "Freq", 20);
    params.dcLevel = profile.GetInt("RingGen", "DCLev", 48);
    params.onTime = ReadDouble(profile, "RingGen", "Ton", "0.01");
    params.offTime = ReadDouble(profile, "RingGen", "Toff", "0.01");
    return params;
}

void RingGeneratorParams::Save(Profile& profile) const
{
    profile.WriteInt("RingGen", "RingV", TruncateToInt(ringVoltage));
    profile.WriteInt("RingGen", "Freq", TruncateToInt(frequency));
    profile.WriteInt("RingGen", "DCLev", TruncateToInt(dcLevel));
    WriteDouble(profile, "RingGen", "Ton", "%8.4g", onTime);
    WriteDouble(profile, "RingGen", "Toff", "%8.4g", offTime);
}

GeneratedTransient BuildRingGenerator(const RingGeneratorParams& params)
{
    GeneratedTransient list;
    // Ignores the main screen's V and f: both steps carry their own frequency and dc offset, so
    // step 1 is 0 V rms on the dc level.
    list.volts = {0, params.ringVoltage};
    list.slews = {kImmediate, kImmediate};
    list.dc = {params.dcLevel, params.dcLevel};
    list.freqs = {params.frequency, params.frequency};
    list.durations = {params.offTime, params.onTime};
    list.measurementStep = 1;
    return list;
}

// ---- checks ----

bool ConfirmNominalVoltage(double v)
{
    // Only strictly above 1 V passes without a prompt; exactly 1 V asks.
    if (v > 1)
        return true;
    return ShowPrompt(MSG_OUTPUT_BELOW_1V, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void AdviseInrushVoltage(double v)
{
    // From exactly 1 V up the advice appears; nothing is returned, so it cannot stop the test.
    if (v >= 1)
        ShowPrompt(MSG_INRUSH_SET_ZERO, PromptIcon::Information, PromptButtons::Ok);
}

bool ConfirmRingGenerator(CACPowerSource& source)
{
    // Without dc offset the answer alone decides; Yes returns true without touching the coupling.
    if (!(source.GetCapabilities() & CAP_DC_OFFSET))
        return ShowPrompt(MSG_NO_DC_OFFSET, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
    try {
        if (!source.IsDcCoupled() &&
            ShowPrompt(MSG_AC_ONLY_MODE, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
            source.SetDcCoupling(true);
    } catch (...) {
        // The list is built all the same; the editor's download reports a
        // source that cannot play it.
    }
    // With dc offset the result is true even if the switch was declined or a coupling call threw.
    return true;
}

// ---- display selection ----

int WaveformOnlyMask(int mask) { return (mask | MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM) & ~MM_HARMONIC_MASK; }

// THD is cleared last, so it ends up off even when the incoming mask had it on.
int InrushMask(int mask) { return (WaveformOnlyMask(mask) | MM_CURR_PEAK) & ~MM_CURR_THD; }
