// RunModulation: starts, changes or stops a synthesized modulation program
// (see ModulationProgram.h). Every command goes out whatever the previous
// one gave; a closed session simply refuses them all.

#include "instrument/AcPowerSource.h"
#include "instrument/ModulationProgram.h"
#include "platform/Format.h"

namespace {

using P = CModulationProgram;

// Whether the source runs a list program that this program set up. Shared by
// every source object: a list program left running on the instrument is
// re-used by the next call, so only the list and its dwell are sent again.
bool g_listProgramArmed = false;

enum Kind { Stop = 0, Amplitude = 1, Frequency = 2 };

// Commands shared by the list programs: one quantity steps through the list,
// the other stays fixed, both at immediate slew.
void SetUpList(CACPowerSource& source, const char* listMode, const char* fixedMode, const char* voltTrig,
               const char* freqTrig, double volts, double hertz)
{
    source.WriteLong(listMode);
    source.WriteLong(fixedMode);
    source.SendValue("VOLT", volts);
    source.SendValue(voltTrig, volts);
    source.SendValue("FREQ", hertz);
    source.SendValue(freqTrig, hertz);
    source.WriteLong("LIST:COUN MAX");
    source.WriteLong("TRIG:TRAN:SOUR BUS;:LIST:STEP AUTO");
    source.WriteLong("TRIG:TRAN:DEL 0");
}

void StartList(CACPowerSource& source, const std::string& list, const P::Timing& timing)
{
    source.WriteLong(list);
    source.WriteLong(Format("LIST:DWELL %g;:INIT:SEQ1;:TRIG:IMM", timing.dwell));
    g_listProgramArmed = true;
}

// The pulse swings between level -/+ k; the slew makes it sine-like.
double PulseSlew(double depth, const P::Timing& timing)
{
    return depth * P::kSlewFactor / (timing.period * P::kSlewTimeFactor);
}

} // namespace

void CACPowerSource::RunModulation(int kind, double volts, double hertz, double depth, double rate, bool forceSetup,
                                   bool twoDecimals)
{
    if (kind != Amplitude && kind != Frequency) {
        WriteLong("ABORT");
        WriteLong("LIST:COUNT 1;:VOLT:MODE FIX");
        WriteLong("FREQ:MODE FIX");
        SendValue("VOLT", volts);
        SendValue("FREQ", hertz);
        return;
    }
    const auto timing = P::Quantize(rate);
    if (!timing)
        return;
    const double k = depth * P::kPulseLevelFactor;

    if (kind == Amplitude && timing->pulse) {
        if (forceSetup || g_listProgramArmed) {
            WriteLong("abort;:Puls:count max");
            WriteLong("freq:mode fix;:volt:mode puls;:trig:sour bus;:init:imm:seq1");
        }
        SendValue("Volt", volts - k);
        SendValue("Freq", hertz);
        SendValue("Volt:Trig ", volts + k);
        SendValue("Volt:Slew ", PulseSlew(depth, *timing));
        SendValue("Puls:period", timing->period);
        SendValue("Puls:width", timing->period * 0.5);
        Trigger();
        g_listProgramArmed = false;
    } else if (kind == Amplitude) {
        if (forceSetup || !g_listProgramArmed)
            SetUpList(*this, "VOLT:MODE LIST;:VOLT:SLEW MAX", "FREQ:MODE FIX;:FREQ:SLEW MAX", "VOLT:Trig", "FREQ:Trig",
                      volts, hertz);
        StartList(*this, P::VoltageList(volts, depth, timing->points), *timing);
    } else if (timing->pulse) {
        SendValue("Volt", volts);
        SendValue("Freq", hertz - k);
        SendValue("Freq:Trig ", hertz + k);
        SendValue("Freq:Slew ", PulseSlew(depth, *timing));
        SendValue("Puls:period", timing->period);
        SendValue("Puls:width", timing->period * 0.5);
        if (forceSetup) {
            WriteLong("Puls:count max");
            WriteLong("volt:mode fix;:Freq:mode puls;:trig:sour bus;:init:imm:seq1");
            Trigger();
        }
    } else {
        if (forceSetup || !g_listProgramArmed)
            SetUpList(*this, "FREQ:MODE LIST;:FREQ:SLEW MAX", "VOLT:MODE FIX;:VOLT:SLEW MAX", "VOLT:TRIG", "FREQ:TRIG",
                      volts, hertz);
        const double floor = (m_capabilities & CAP_DC_OFFSET) ? P::kDcFrequencyFloor : P::kAcFrequencyFloor;
        StartList(*this, P::FrequencyList(hertz, depth, timing->points, floor, twoDecimals), *timing);
    }
}
