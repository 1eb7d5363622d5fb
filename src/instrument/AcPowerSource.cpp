/*
 * Implements the AC source driver's setters. Each one builds a single command text with Format and
 * writes it through Session(). Some setters first run a check that refuses the value with
 * SRC_OUT_OF_LIMITS before any I/O. Level values are held to the member limit fields, slews and FM
 * values only need to be non-negative, and waveform names must pass IsValidWaveformName. The
 * status from the write is returned unchanged.
 */
#include "instrument/AcPowerSource.h"

#include "platform/Format.h"
#include "instrument/WaveformName.h"
#include "platform/Text.h"

int CACPowerSource::SendWithinLimits(const char* format, double value, double min, double max)
{
    // Both bounds are inclusive: with the default voltage limits of 0 and 300.517, a value of
    // 300.517 is sent and 300.52 is refused.
    if (value > max || !(value >= min))
        return SRC_OUT_OF_LIMITS;
    return Session().Write(Format(format, value));
}

int CACPowerSource::SendNonNegative(const char* format, double value)
{
    // The negated comparison also refuses NaN, so a NaN slew or FM value is never sent.
    if (!(value >= 0))
        return SRC_OUT_OF_LIMITS;
    return Session().Write(Format(format, value));
}

int CACPowerSource::SetCurrentLimit(double amps)
{
    return SendWithinLimits("curr:lev %9.3f", amps, m_currentMin, m_currentMax);
}

int CACPowerSource::SetFrequency(double hertz, bool triggered)
{
    return SendWithinLimits(triggered ? "freq:trig %9.3f" : "freq %9.3f", hertz, m_frequencyMin, m_frequencyMax);
}

int CACPowerSource::SetPeakCurrentLimit(double amps, bool triggered)
{
    return SendWithinLimits(triggered ? "curr:peak:trig %9.3f" : "curr:peak %9.3f", amps, m_peakCurrentMin,
                            m_peakCurrentMax);
}

int CACPowerSource::SetVoltage(double volts, bool triggered)
{
    return SendWithinLimits(triggered ? "volt:trig %9.3f" : "volt %9.3f", volts, m_voltageMin, m_voltageMax);
}

int CACPowerSource::SetDcOffset(double volts, bool triggered)
{
    return SendWithinLimits(triggered ? "volt:offs:trig %9.3f" : "volt:offset %9.3f", volts, m_dcOffsetMin,
                            m_dcOffsetMax);
}

int CACPowerSource::SetShape(const std::string& name, bool triggered)
{
    // Blanks and case are normalised before validation, so " sine " is validated and sent as SINE.
    const std::string shape = ToUpperAscii(TrimBoth(name));
    if (!IsValidWaveformName(shape))
        return SRC_OUT_OF_LIMITS;
    return Session().Write(Format("%s %s", triggered ? "Func:Trig" : "Func", shape.c_str()));
}

int CACPowerSource::SetVoltageSlew(double voltsPerSecond) { return SendNonNegative("volt:Slew %9.3g", voltsPerSecond); }

int CACPowerSource::SetFrequencySlew(double hertzPerSecond)
{
    return SendNonNegative("Freq:Slew %9.3g", hertzPerSecond);
}

int CACPowerSource::SetDcOffsetSlew(double voltsPerSecond)
{
    return SendNonNegative("Volt:Offset:Slew %9.3g", voltsPerSecond);
}

int CACPowerSource::SetDcCoupling(bool dc) { return Session().Write(dc ? "Outp:Coup dc" : "Outp:Coup ac"); }

int CACPowerSource::SetClippedSine(double level, bool thd)
{
    // The label Func:Csin fills the %s slot; with thd set, a level of 10 gives "Func:Csin 10 THD".
    return Session().Write(Format(thd ? "%s %g THD" : "%s %g", "Func:Csin", level));
}

int CACPowerSource::SetTriggerOffsetPoints(int points)
{
    if (points < -4096 || points > 2000000000)
        return SRC_OUT_OF_LIMITS;
    return Session().Write(Format("Sens:Swe:Offs:Poin %d", points));
}

int CACPowerSource::SetSampleInterval(double seconds) { return Session().Write(Format("Sens:Swe:Tint %9.3g", seconds)); }

int CACPowerSource::SetPowerOnState(bool recall)
{
    return Session().Write(std::string("OUTP:PON:STAT ") + (recall ? " RCL0" : " RST"));
}

int CACPowerSource::SetVoltageRange(int volts) { return Session().Write(Format("Volt:Rang %d", volts)); }

int CACPowerSource::SelectOutput(int output)
{
    // Only outputs 1 to 3 can be selected; any other number sends nothing and returns 1 rather
    // than SRC_OUT_OF_LIMITS.
    if (output < 1 || output > 3)
        return 1;
    return Session().Write(Format("Inst:Nsel %d", output));
}

int CACPowerSource::SetCoupleAllOutputs(bool all) { return Session().Write(all ? "Inst:Coup ALL" : "Inst:Coup NONE"); }

int CACPowerSource::SetPhase(double degrees) { return Session().Write(Format("Phase %9.3g", degrees)); }

int CACPowerSource::SetNumberOfOutputs(int outputs) { return Session().Write(Format("Syst:Conf:Nout %d", outputs)); }

int CACPowerSource::SetFmFrequency(double hertz) { return SendNonNegative("Sour:FM:Freq %9.3g", hertz); }

int CACPowerSource::SetFmDeviation(double hertz) { return SendNonNegative("Sour:FM:Dev %9.3g", hertz); }

int CACPowerSource::SetFmState(double state)
{
    if (!(state >= 0))
        return SRC_OUT_OF_LIMITS;
    // The non-negative check runs on the double before TruncateToInt makes the integer that is
    // sent.
    return Session().Write(Format("Sour:FM %d", TruncateToInt(state)));
}

// A name outside the source's syntax is refused like a value outside the
// limits: nothing is sent.
int CACPowerSource::DefineWaveform(const std::string& name)
{
    return IsValidWaveformName(name) ? Session().Write("TRAC:DEF " + name) : SRC_OUT_OF_LIMITS;
}

int CACPowerSource::DeleteWaveform(const std::string& name)
{
    return IsValidWaveformName(name) ? Session().Write("TRAC:DEL " + name) : SRC_OUT_OF_LIMITS;
}

int CACPowerSource::DownloadWaveform(const std::string& name, const double* points, int count)
{
    // Unlike SetShape, this method does not trim or upper-case the name, and neither do
    // DefineWaveform and DeleteWaveform.
    if (!IsValidWaveformName(name))
        return SRC_OUT_OF_LIMITS;
    std::string command = "TRAC " + name;
    // Ten characters are reserved per point because each ",%9.4g" piece is at least that wide; a
    // negative count reserves nothing and the loop adds no points.
    command.reserve(command.size() + static_cast<size_t>(std::max(count, 0)) * 10);
    for (int i = 0; i < count; ++i)
        command += Format(",%9.4g", points[i]);
    // The whole list goes out as one command through WriteLong; for example, three points give
    // "TRAC name" followed by three comma-led fields.
    return WriteLong(command);
}
