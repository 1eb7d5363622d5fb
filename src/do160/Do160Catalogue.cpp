/*
 * Holds the fixed tables for DO-160 power tests: the AC and DC test items, the modulation steps,
 * the interruption and surge records with their step ends, and the printed step descriptions.
 * Small helpers read these tables: they classify item numbers as runnable tests, derive the
 * frequency-modulation step ends from the rates, decide which interruption records apply to a
 * category, compute the engine-starting voltage at a step, and map items to report notes.
 * ReportNotes and NoteNumber share one numbering, so the number NoteNumber gives an item is the
 * "*n)" label of its note.
 */
#include "do160/Do160Catalogue.h"

#include <cmath>

namespace do160 {

// clang-format off
const std::array<AcItem, kAcItemCount> kAcItems = {{
    {"Normal Operating Conditions (AC)", "Normal Operating Conditions (AC)", 0, 115, 400, "Normal Operating Conditions"},
    {"Maximum Voltage & Frequency", "Maximum Voltage & Frequency", 1802, 122, 420, "AC 122V rms @420Hz for 30 minutes"},
    {"Emergency Maximum Voltage & Frequency", "Emergency Maximum Vltage & Frequence", 1802, 122, 440, "AC 122V rms @440Hz for 30 minutes"},
    {"Minimum Voltage & Frequency", "Minimum Voltage & Frequency", 1802, 104, 380, "AC 104V rms @380Hz for 30 minutes"},
    {"Emergency Minimum Voltage & Frequency", "Emergency Minimum Voltage & Frequence", 1802, 104, 360, "AC 104V rms @360Hz for 30 minutes"},
    {"Voltage Modulation", "Voltage Modlation", 122, 115, 400, "amplitude modulation at 115V rms @400Hz *"},
    {"Frequency Modulation", "Frequency Modlation", 176, 115, 400, "frequency modulation at 115V rms @400Hz *"},
    {"Momentary Power Interruption", "Momentary Power Interruption", 25, 115, 400, "tests 15 items, depending on applied Power Category *"},
    {"Normal Surge Voltage", "Normal Surge Voltage", 332, 115, 400, "max. & min. voltages for 115 V rms @400Hz *"},
    {"Abnormal Operation Conditions (AC)", "ABNORMAL_OPERATION_CONDITIONS", 0, 0, 0, "ABNORMAL_OPERATION_CONDITIONS"},
    {"Maximum Voltage Steady State", "Maximum Voltage Steady State", 302, 134, 400, "AC 134V rms @400Hz for 5 minutes"},
    {"Minimum Voltage Steady State", "Minimum Voltage Steady State", 302, 97, 400, "AC 97V rms @400Hz for 5 minutes"},
    {"Momentary Under Voltage", "Momentary Under Voltage", 129, 115, 400, "tests undervoltage condition for 7 seconds *"},
    {"Abnormal Surge Voltage", "Abnormal Surge Voltage", 124, 115, 400, "surge w/ two voltages for 100 msec or 1 second  *"},
}};

// Each DC row carries one level per category group, matching its description (29.5 for A and Z,
// 30.3 for B in the second row); row 0 is left out by IsDcTest, which accepts 1 to 6.
const std::array<DcItem, kDcItemCount> kDcItems = {{
    {"Normal Operating Conditions (DC)", 0, 0, 0, "Normal Operating Conditions"},
    {"Maximum Voltage", 1802, 29.5, 30.3, "DC 29.5V(A&Z) or 30.3V(B) for 30 minutes"},
    {"Minimum Voltage", 1802, 22.0, 24.8, "DC 22.0V(A&Z) or 24.8V(B) for 30 minutes"},
    {"Emergency Operation", 1802, 18.0, 20.0, "DC 18.0V(A&Z) or 20.0V(B) for 30 minutes"},
    {"Momentary Power Interruption", 126, 27.5, 27.5, "interrupt to zero voltage for three times *"},
    {"Normal Surge Voltage", 392, 27.5, 27.5, "surge max. & min. voltages for three times *"},
    {"Engine Starting Under Voltage", 112, 27.5, 27.5, "move to 10 volts and increase to normal voltage *"},
}};

// The pairs follow kVoltageModulationSteps in order: the first is 0.18 at 1 Hz, the third 1.24 at
// 10 Hz.
const std::array<ModulationPair, 6> kVoltageModulation = {{
    {0.18, 1}, {0.18, 1.7}, {1.24, 10}, {1.24, 25}, {0.18, 70}, {0.18, 200},
}};

// Pairs of amplitude and repetition rate in the order of kFrequencyModulationSteps (±4.9 Hz at
// 0.014 Hz first); FrequencyModulationEnds derives the step lengths from the rates.
const std::array<ModulationPair, 14> kFrequencyModulation = {{
    {4.9, 0.014}, {4.0, 0.017}, {4.0, 0.05}, {4.0, 0.1}, {4.0, 0.2}, {4.0, 0.5}, {4.0, 1.0},
    {4.0, 1.7}, {3.2, 2.0}, {1.4, 5}, {0.8, 10}, {0.4, 20}, {0.25, 50}, {0.2, 100},
}};

//                                                  T1     T2      T3     VMIN  B      A, E
const std::array<InterruptionRecord, 16> kInterruptionRecords = {{
    {0, 0, 0, 0, false, false},
    {0.002, 0.0009, 0.009, 0, true, true},
    {0.01, 0.02, 0.005, 50, true, true},
    {0.025, 0.02, 0.005, 15, true, true},
    {0.05, 0.02, 0.005, 10, true, true},
    {0.075, 0.02, 0.005, 5, false, true},
    {0.1, 0.02, 0.005, 0, false, true},
    {0.2, 0.02, 0.005, 0, false, true},
    {1.0, 0.02, 0.005, 0, false, false},
    {0.01, 0.05, 0.02, 20, true, true},
    {0.025, 0.05, 0.02, 50, true, true},
    {0.05, 0.05, 0.02, 0, true, true},
    {0.075, 0.05, 0.02, 15, false, true},
    {0.1, 0.05, 0.02, 5, false, true},
    {0.2, 0.05, 0.02, 0, false, true},
    {1.0, 0.05, 0.02, 0, false, false},
}};
const std::array<int, 17> kInterruptionEnds = {4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 21, 25};

const std::array<int, 8> kNormalSurgeEnds = {300, 305, 310, 315, 320, 325, 330, 390};
// The ends rise monotonically and pair index for index with these eight records.
const std::array<SurgeRecord, 8> kNormalSurge = {{
    {300, 115}, {0.03, 160}, {0.03, 60}, {0.03, 160}, {0.03, 60}, {0.03, 160}, {0.03, 60}, {60, 115},
}};

// Each end list has as many entries as its level list (three here, four for the abnormal surge),
// one end per level record.
const std::array<int, 3> kUnderVoltageEnds = {61, 68, 129};
const std::array<LevelRecord, 3> kUnderVoltage = {{{115, 400, 0}, {60, 400, 0}, {115, 400, 0}}};
const std::array<int, 4> kAbnormalSurgeEnds = {61, 62, 63, 124};
const std::array<LevelRecord, 4> kAbnormalSurge = {{{115, 400, 60}, {180, 400, 0.1}, {148, 400, 1.0}, {115, 400, 60}}};

// The DC sequences have end lists only, with no level tables here; EngineStartingLevel computes
// the levels for kEngineStartingEnds.
const std::array<int, 3> kDcInterruptionEnds = {61, 65, 126};
const std::array<int, 13> kDcSurgeEnds = {301, 302, 306, 307, 311, 312, 316, 317, 321, 322, 326, 327, 331};
// The ramp segment runs from end 21 to end 51, thirty units, matching the 30 seconds at 0.15 V per
// second in the Step3 description.
const std::array<int, 4> kEngineStartingEnds = {6, 21, 51, 112};
// clang-format on

bool IsAcTest(int item) { return item >= 1 && item <= 13 && item != AC_ABNORMAL_HEADING; }
// Accepts DC items 1 to 6, every row of kDcItems but the first; unlike IsAcTest there is no
// heading to skip inside the range.
bool IsDcTest(int item) { return item >= 1 && item <= 6; }

// Each step lasts trunc(1/rate) units, at least one, added to a running total; the first and last
// steps get one extra. Example: rate 0.014 gives trunc(71.43)=71, so ends[0]=72; rate 0.017 gives
// 58, so ends[1]=130; rate 100 gives 0, raised to 1, and as the last step it adds 2 to ends[12].
std::array<int, 14> FrequencyModulationEnds()
{
    std::array<int, 14> ends{};
    for (size_t k = 0; k < ends.size(); ++k) {
        const int n = std::max(1, static_cast<int>(std::trunc(1.0 / kFrequencyModulation[k].rate)));
        if (k == 0)
            ends[k] = n + 1;
        else if (k == 13)
            ends[k] = ends[k - 1] + n + 1;
        else
            ends[k] = ends[k - 1] + n;
    }
    return ends;
}

// Record 0 (the blank first row) and anything above 15 never run. Category Z runs every record
// from 1 to 15, B uses the B column and any other category the A,E column; for example record 5
// runs for A, E and Z but not B, and record 8 runs only for Z.
bool InterruptionRunsFor(int record, int category)
{
    if (record < 1 || record > 15)
        return false;
    const InterruptionRecord& r = kInterruptionRecords[static_cast<size_t>(record)];
    switch (category) {
    case CategoryB:
        return r.forB;
    case CategoryZ:
        return true;
    default:
        return r.forAE;
    }
}

// Picks a level by the segment index FirstEndAfter returns for e against kEngineStartingEnds:
// nominal in segments 0 and 3, 10 V in segment 1, and in segment 2 a ramp of 0.15 per unit from
// 10, so e=21 gives 10.0 and e=51 gives 14.5; any other index gives 0.
double EngineStartingLevel(int e)
{
    switch (FirstEndAfter(kEngineStartingEnds, e)) {
    case 0:
    case 3:
        return kDcNominalVolts;
    case 1:
        return 10.0;
    case 2:
        return 10.0 + 0.15 * (e - 21);
    default:
        return 0;
    }
}

namespace {

// clang-format off
const std::vector<std::string> kVoltageModulationSteps = {
    "Step1 : @ 1Hz 0.18 Vrms 20 seconds,   Step4 : @  25Hz 1.24 Vrms 20 seconds",
    "Step2 : @ 1.7Hz 0.18 Vrms 20 seconds,Step5 : @  70Hz 0.18 Vrms 20 seconds",
    "Step3 : @ 10Hz 1.24 Vrms 20 seconds, Step6 : @ 200Hz 0.18 Vrms 20 seconds"};
const std::vector<std::string> kFrequencyModulationSteps = {
    "Step1: 0.014 Repetition Rate hz (71 sec) +-4.9 Amplitude Hz, Step8:    1.7 Repetition Rate hz (1 sec) +-4.0 Amplitude Hz",
    "Step2: 0.017 Repetition Rate hz (58 sec) +-4.0 Amplitude Hz, Step9:    2.0 Repetition Rate hz (1 sec) +-3.2 Amplitude Hz",
    "Step3: 0.05  Repetition Rate hz (20 sec) +-4.0 Amplitude Hz, Step10:   5.0 Repetition Rate hz (1 sec) +-1.4 Amplitude Hz",
    "Step4: 0.1   Repetition Rate hz (10 sec) +-4.0 Amplitude Hz, Step11:  10.0 Repetition Rate hz (1 sec) +-0.8 Amplitude Hz",
    "Step5: 0.2   Repetition Rate hz ( 5 sec) +-4.0 Amplitude Hz,  Step12:  20.0 Repetition Rate hz (1 sec) +-0.4 Amplitude Hz",
    "Step6: 0.5   Repetition Rate hz ( 2 sec) +-4.0 Amplitude Hz,  Step13:  50.0 Repetition Rate hz (1 sec) +-0.25 Amplitude Hz",
    "Step7: 1.0   Repetition Rate hz ( 1 sec) +-4.0 Amplitude Hz,  Step14: 100.0 Repetition Rate hz (1 sec) +-0.2 Amplitude Hz"};
const std::vector<std::string> kInterruptionSteps = {
    "Please see the DO-160D documentation Table 16-1 has test condition for equipment with digital circuits"};
const std::vector<std::string> kNormalSurgeSteps = {
    "Step1: AC 115V rms @400Hz for 5 minutes, Step8:  AC  60V rms @400Hz for 30 msec",
    "Step2: AC 160V rms @400Hz for 30 msec,   Step9:  AC 115V rms @400Hz for 5 seconds",
    "Step3: AC 115V rms @400Hz for 5 seconds, Step10: AC 160V rms @400Hz for 30 msec",
    "Step4: AC   60V rms @400Hz for 30 msec,    Step11: AC 115V rms @400Hz for 5 seconds",
    "Step5: AC 115V rms @400Hz for 5 seconds, Step12: AC  60V rms @400Hz for 30 msec",
    "Step6: AC 160V rms @400Hz for 30 msec,   Step13: AC 115V rms @400Hz for 5 seconds",
    "Step7: AC 115V rms @400Hz for 5 seconds"};
const std::vector<std::string> kUnderVoltageSteps = {
    "Step1: AC 115V rms @400Hz for 1 minute", "Step2: AC   60V rms @400Hz for 7 seconds",
    "Step3: AC 115V rms @400Hz for 1 minute"};
const std::vector<std::string> kAbnormalSurgeSteps = {
    "Step1: AC 115V rms @400Hz for 1 minute", "Step2: AC 180V rms @400Hz for 100 msec",
    "Step3: AC 115V rms @400Hz for 1 second", "Step4: AC 148V rms @400Hz for 1 second",
    "Step5: AC 115V rms @400Hz for 1 minute"};
// The three DC interruption texts differ only in how long the zero-volt step lasts; ReportNotes
// chooses among them by category.
const std::vector<std::string> kDcInterruptionStepsA = {
    "Step1: DC 27.5V for 1 minute", "Step2: DC 0V for 200 msec", "Step3: DC 27.5V for 50 msec",
    "Step4: repeat step2~3 three times", "Step5: DC 27.5V for 1 minute"};
const std::vector<std::string> kDcInterruptionStepsB = {
    "Step1: DC 27.5V for 1 minute", "Step2: DC 0V for 50 msec", "Step3: DC 27.5V for 50 msec",
    "Step4: repeat step  2~3 three times", "Step5: DC 27.5V for 1 minute"};
const std::vector<std::string> kDcInterruptionStepsZ = {
    "Step1: DC 27.5V for 1 minute", "Step2: DC 0V for 1 second", "Step3: DC 27.5V for 50 msec",
    "Step4: repeat step  2~3 three times", "Step5: DC 27.5V for 1 minute"};
const std::vector<std::string> kDcSurgeStepsAB = {
    "Step1: DC 27.5V for 5 minutes", "Step2: DC 40.0V for 30 msecs", "Step3: DC 27.5V for 5 seconds",
    "Step4: DC 15.0V for 30 msec", "Step5: DC 27.5V for 5 seconds", "Step6: repeat step 2~5 three times",
    "Step7: DC 27.5V for 1 minute"};
// The last two step numbers are swapped in the printed layout, as operators know it.
const std::vector<std::string> kDcSurgeStepsZ = {
    "Step1: DC 27.5V for 5 minutes", "Step2: DC 50.0V for 50 msecs", "Step3: DC 27.5V for 5 seconds",
    "Step4: DC 12.0V for 30 msec", "Step5: DC 27.5V for 5 seconds", "Step7: repeat step 2~5 three times",
    "Step6: DC 27.5V for 1 minute"};
const std::vector<std::string> kEngineStartingSteps = {
    "Step1: DC 27.5V for 5 seconds", "Step2: DC 10.0V for 15 seconds",
    "Step3: increase the 0.15V/Sec ratio for 30 seconds", "Step4: DC 27.5V for 1 minute"};
// clang-format on

} // namespace

// AC reports get the same six notes whatever the category; DC reports pick the interruption text
// by category (B, Z, else A) and the surge text as Z or A/B, so category B gets
// kDcInterruptionStepsB and kDcSurgeStepsAB.
std::vector<ReportNote> ReportNotes(int powerType, int category)
{
    if (powerType == AcPower)
        return {
            {"*1) Voltage Modulation description", kVoltageModulationSteps},
            {"*2) Frequency Modulation description", kFrequencyModulationSteps},
            {"*3) Momentary Power Interruption description", kInterruptionSteps},
            {"*4) Normal Surge Voltage description", kNormalSurgeSteps},
            {"*5) Momentary Under Voltage description", kUnderVoltageSteps},
            {"*6) Abnormal Surge Voltage description", kAbnormalSurgeSteps},
        };
    const auto& interruption = category == CategoryB   ? kDcInterruptionStepsB
                               : category == CategoryZ ? kDcInterruptionStepsZ
                                                       : kDcInterruptionStepsA;
    return {
        {"*1) Momentary Power Interruption description", interruption},
        {"*2) Normal Surge Voltage description", category == CategoryZ ? kDcSurgeStepsZ : kDcSurgeStepsAB},
        {"*3) Engine Starting Undervoltage description", kEngineStartingSteps},
    };
}

// Returns the n of the "*n)" note that ReportNotes lists for the item, or 0 for an item without a
// note; AC_NORMAL_SURGE gives 4 because the normal-surge note is fourth in the AC list, so the two
// functions must change together.
int NoteNumber(int powerType, int item)
{
    if (powerType == AcPower) {
        switch (item) {
        case AC_VOLTAGE_MODULATION: return 1;
        case AC_FREQUENCY_MODULATION: return 2;
        case AC_POWER_INTERRUPTION: return 3;
        case AC_NORMAL_SURGE: return 4;
        case AC_UNDER_VOLTAGE: return 5;
        case AC_ABNORMAL_SURGE: return 6;
        default: return 0;
        }
    }
    switch (item) {
    case DC_POWER_INTERRUPTION: return 1;
    case DC_NORMAL_SURGE: return 2;
    case DC_ENGINE_STARTING: return 3;
    default: return 0;
    }
}

} // namespace do160
