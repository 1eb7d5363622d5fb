#pragma once
// The fixed catalogue of the aircraft power-input tests: the AC and the DC
// items with their names, status names, durations, levels and descriptions,
// and the records of the tests that step through a timed program.
//
// The status names are the texts of the status line and of the manual
// question; two of them are misspelt ("Vltage", "Frequence", "Modlation")
// and stay so, because operators and their saved screenshots know them.

#include <array>
#include <string>
#include <vector>

namespace do160 {

enum PowerType { AcPower = 0, DcPower = 1 };
enum Category { CategoryA = 0, CategoryB = 1, CategoryE = 2, CategoryZ = 3 };
enum ItemState { ItemOff = 0, ItemPending = 1, ItemDone = 2 };

constexpr int kAcItemCount = 14; // 0 to 13; 14 stands for none
constexpr int kDcItemCount = 7;  // 0 to 6; 7 stands for none

constexpr double kAcNominalVolts = 115.0;
constexpr double kAcNominalHertz = 400.0;
constexpr double kDcNominalVolts = 27.5;
// The not-measured value, also the slew rate of an immediate change.
constexpr double kImmediate = 9.9e37;

struct AcItem {
    const char* name;        // tree and report
    const char* statusName;  // status line and manual question
    int duration;            // seconds; 0 for a heading
    double volts;            // test level
    double hertz;
    const char* description;
};

struct DcItem {
    const char* name; // also the status name
    int duration;
    double levelAZ; // category A and Z
    double levelB;
    const char* description;
};

extern const std::array<AcItem, kAcItemCount> kAcItems;
extern const std::array<DcItem, kDcItemCount> kDcItems;

// Item numbers of the tests that follow a timed program.
enum AcTest {
    AC_VOLTAGE_MODULATION = 5,
    AC_FREQUENCY_MODULATION = 6,
    AC_POWER_INTERRUPTION = 7,
    AC_NORMAL_SURGE = 8,
    AC_ABNORMAL_HEADING = 9,
    AC_UNDER_VOLTAGE = 12,
    AC_ABNORMAL_SURGE = 13,
};
enum DcTest { DC_POWER_INTERRUPTION = 4, DC_NORMAL_SURGE = 5, DC_ENGINE_STARTING = 6 };

bool IsAcTest(int item);
bool IsDcTest(int item);

// Voltage modulation: (depth V rms, rate Hz).
struct ModulationPair {
    double depth;
    double rate;
};
extern const std::array<ModulationPair, 6> kVoltageModulation;
// Frequency modulation: (deviation Hz, rate Hz); the end values follow from
// the rates (FrequencyModulationEnds).
extern const std::array<ModulationPair, 14> kFrequencyModulation;
// n = trunc(1 / rate), at least 1; end 0 = n + 1, end k = end (k - 1) + n,
// end 13 = end 12 + n + 1.
std::array<int, 14> FrequencyModulationEnds();

// Momentary power interruption, records 1 to 15 (index 0 unused).
struct InterruptionRecord {
    double t1;   // interruption time, s
    double t2;   // fall time, s
    double t3;   // rise time, s
    int vmin;    // remaining voltage, percent of 115 V
    bool forB;   // runs for category B
    bool forAE;  // runs for categories A and E (Z runs every record)
};
extern const std::array<InterruptionRecord, 16> kInterruptionRecords;
extern const std::array<int, 17> kInterruptionEnds;
bool InterruptionRunsFor(int record, int category);

struct SurgeRecord {
    double duration; // s
    double volts;
};
extern const std::array<int, 8> kNormalSurgeEnds;
extern const std::array<SurgeRecord, 8> kNormalSurge;

struct LevelRecord {
    double volts;
    double hertz;
    double duration; // s (abnormal surge only)
};
extern const std::array<int, 3> kUnderVoltageEnds;
extern const std::array<LevelRecord, 3> kUnderVoltage;
extern const std::array<int, 4> kAbnormalSurgeEnds;
extern const std::array<LevelRecord, 4> kAbnormalSurge;

extern const std::array<int, 3> kDcInterruptionEnds;
extern const std::array<int, 13> kDcSurgeEnds;
extern const std::array<int, 4> kEngineStartingEnds;
// The engine-starting level at e seconds into the test; 0 from e = 112 on.
double EngineStartingLevel(int e);

// The first index whose end value is greater than e, or -1 when e has passed
// every end value.
template <size_t N>
int FirstEndAfter(const std::array<int, N>& ends, int e)
{
    for (size_t k = 0; k < N; ++k)
        if (ends[k] > e)
            return static_cast<int>(k);
    return -1;
}

// The report's notes: a title and its step texts, per power type (and for
// DC 4 and DC 5 per category).
struct ReportNote {
    std::string title;
    std::vector<std::string> steps;
};
std::vector<ReportNote> ReportNotes(int powerType, int category);
// The note number appended to an item's description in the detail table
// ("%s1)"), 0 for items without a note.
int NoteNumber(int powerType, int item);

} // namespace do160
