#pragma once
// One step of an output transient list: the levels, slews, timing and
// waveform the source plays for that step.
//
// Every quantity is addressed by a TransientParam code; the same codes number
// the editor's table columns, select the chart axes and index the list's
// ListParams flags. Codes 1 to 10 and 12 to 14 are numbers, code 11 is the
// waveform name, code 0 only names the step-number column.

#include <array>
#include <string>

class ArchiveReader;
class ArchiveWriter;

enum class TransientParam : int {
    StepNumber = 0,
    StartTime = 1,       // from the start of step 0, s
    Duration = 2,        // s
    Voltage = 3,         // rms, V
    VoltageSlew = 4,     // V/s
    Frequency = 5,       // Hz
    FrequencySlew = 6,   // Hz/s
    DcOffset = 7,        // V
    DcOffsetSlew = 8,    // V/s
    Phase = 9,           // degrees
    PeakCurrent = 10,    // A
    Waveform = 11,       // text
    VoltageRampEnd = 12, // absolute time, s
    FrequencyRampEnd = 13,
    DcOffsetRampEnd = 14,
};

constexpr int TRANSIENT_PARAM_COUNT = 15;
// A slew of this value (the SCPI value for infinity) changes the level at once.
constexpr double TRANSIENT_SLEW_IMMEDIATE = 9.9e37;

class CTransientListStep {
public:
    // The stored value; 0 for StepNumber, Waveform and codes outside 1 to 14.
    double GetValue(TransientParam param) const;
    // The waveform name for Waveform, else "".
    std::string GetText(TransientParam param) const;
    // Stores the value. Times, durations, slews and frequency cannot be
    // negative: a negative value is stored as 0. Codes without a number are
    // ignored.
    void SetValue(TransientParam param, double value);
    // Stores the waveform name for Waveform; other codes are ignored.
    void SetText(TransientParam param, const std::string& text);

    void CopyFrom(const CTransientListStep& other) { *this = other; }

    // The step's fields in the order of the *.tls record (without the class
    // record in front, which the list writes).
    void Serialize(ArchiveWriter& archive) const;
    void Serialize(ArchiveReader& archive);

    bool operator==(const CTransientListStep&) const = default;

private:
    static bool HasValue(TransientParam param);

    std::array<double, TRANSIENT_PARAM_COUNT> m_values{};
    std::string m_waveform;
};
