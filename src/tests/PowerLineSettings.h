#pragma once
// The last values of the modulation, transfer time and phase difference
// tools in the application profile: sections "Modulation", "Xfertime" and
// "VPhase". The dialogs and the command line read and write the same keys,
// with the same defaults and formats.

#include "tests/ModulationStep.h"

class Profile;

// "Modulation": one step, read when the dialog opens, written at each Run.
ModulationStep LoadModulationStep(Profile& profile);
void SaveModulationStep(Profile& profile, const ModulationStep& step);

struct TransferTimeSettings {
    double duration = 0.5;   // s, "Duration"
    double level = 0;        // V, "Level"
    double angle = 0;        // degrees, "Angle"
    double threshold = 100;  // V, "VThreshold"
    double minPulseWidth = 0; // s, not kept: 0 at every start

    static TransferTimeSettings Load(Profile& profile);
    // The four kept values as "%8.4g" texts.
    void Save(Profile& profile) const;
};

struct PhaseDifferenceSettings {
    double internalThreshold = 25; // V, "IntThreshold"
    double externalThreshold = 25; // V, "ExtThreshold"

    static PhaseDifferenceSettings Load(Profile& profile);
    // Both as "%6.4g" texts.
    void Save(Profile& profile) const;
};
