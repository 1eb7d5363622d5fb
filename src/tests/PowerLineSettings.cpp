/*
 * Keeps the last values of the modulation, transfer time and phase difference tools in three
 * profile sections. Integers go through GetInt and WriteInt. Every other value is stored as
 * formatted text and parsed back by Number, so a value keeps only the digits its format allows.
 */
#include "tests/PowerLineSettings.h"

#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace {
constexpr const char* kModulation = "Modulation";
constexpr const char* kXfertime = "Xfertime";
constexpr const char* kVPhase = "VPhase";

// Converts the entry's text; a missing key yields the fallback text's number.
double Number(Profile& profile, const char* section, const char* key, const char* fallback)
{
    return TextToDouble(profile.GetString(section, key, fallback));
}
} // namespace

ModulationStep LoadModulationStep(Profile& profile)
{
    ModulationStep step;
    // The modulation and sweep types are plain integer entries, unlike the numbers below.
    step.modulationType = profile.GetInt(kModulation, "ModType", MOD_TYPE_AM);
    step.startAmplitude = Number(profile, kModulation, "StartAmpl", "2.0");
    step.stopAmplitude = Number(profile, kModulation, "StopAmpl", "2.0");
    step.startFrequency = Number(profile, kModulation, "StartFreq", "2.0");
    step.stopFrequency = Number(profile, kModulation, "StopFreq", "2.0");
    step.sweepTime = Number(profile, kModulation, "SweepPeriod", "60.0");
    step.sweepType = profile.GetInt(kModulation, "SweepType", SWEEP_NONE);
    return step;
}

void SaveModulationStep(Profile& profile, const ModulationStep& step)
{
    profile.WriteInt(kModulation, "ModType", step.modulationType);
    // "%g" keeps six significant digits, so 1.2345678 is stored as 1.23457.
    profile.WriteString(kModulation, "StartAmpl", Format("%g", step.startAmplitude));
    profile.WriteString(kModulation, "StartFreq", Format("%g", step.startFrequency));
    profile.WriteString(kModulation, "StopAmpl", Format("%g", step.stopAmplitude));
    profile.WriteString(kModulation, "StopFreq", Format("%g", step.stopFrequency));
    profile.WriteString(kModulation, "SweepPeriod", Format("%g", step.sweepTime));
    profile.WriteInt(kModulation, "SweepType", step.sweepType);
}

TransferTimeSettings TransferTimeSettings::Load(Profile& profile)
{
    TransferTimeSettings s;
    s.duration = Number(profile, kXfertime, "Duration", "0.5");
    s.level = Number(profile, kXfertime, "Level", "0.0");
    s.angle = Number(profile, kXfertime, "Angle", "0.0");
    s.threshold = Number(profile, kXfertime, "VThreshold", "100.0");
    // The minimum pulse width has no profile entry and always starts at 0.
    s.minPulseWidth = 0;
    return s;
}

void TransferTimeSettings::Save(Profile& profile) const
{
    // Only four values are written, never minPulseWidth; "%8.4g" turns 1.23456 into 1.235,
    // right-aligned in eight characters.
    profile.WriteString(kXfertime, "Duration", Format("%8.4g", duration));
    profile.WriteString(kXfertime, "Angle", Format("%8.4g", angle));
    profile.WriteString(kXfertime, "VThreshold", Format("%8.4g", threshold));
    profile.WriteString(kXfertime, "Level", Format("%8.4g", level));
}

PhaseDifferenceSettings PhaseDifferenceSettings::Load(Profile& profile)
{
    PhaseDifferenceSettings s;
    s.internalThreshold = Number(profile, kVPhase, "IntThreshold", "25.0");
    s.externalThreshold = Number(profile, kVPhase, "ExtThreshold", "25.0");
    return s;
}

void PhaseDifferenceSettings::Save(Profile& profile) const
{
    // "%6.4g" keeps four significant digits: 25.123 is written as 25.12.
    profile.WriteString(kVPhase, "IntThreshold", Format("%6.4g", internalThreshold));
    profile.WriteString(kVPhase, "ExtThreshold", Format("%6.4g", externalThreshold));
}
