/*
 * Implements editing, limiting and saving for the output transient list. The kRamps table ties
 * each level to its slew and its ramp end, so SetStepValue and SetLevel can reach the other two
 * codes from any one of them. Each edit runs LimitValue before storing, then RecomputeStartTimes
 * or a ramp-end rewrite on the following steps. Callers should edit through these methods rather
 * than the step objects, or start times and slews fall out of step. Steps are held by value in
 * m_steps, and PreviousOf makes InitialState the predecessor of step 0.
 */
#include "transient/TransientList.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include "io/AcSrcException.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

using P = TransientParam;

// A level with the slew and the stored ramp end that belong to it.
struct Ramp {
    // The level code. slew is the ramp rate in units per second, and rampEnd is the absolute time
    // in seconds by which the level's ramp should be done.
    P level;
    P slew;
    P rampEnd;
};

// The only parameters that ramp; for every other code the lookups below return nullptr.
constexpr Ramp kRamps[] = {
    {P::Voltage, P::VoltageSlew, P::VoltageRampEnd},
    {P::Frequency, P::FrequencySlew, P::FrequencyRampEnd},
    {P::DcOffset, P::DcOffsetSlew, P::DcOffsetRampEnd},
};

// Each lookup scans one column of kRamps. A null result is how callers tell a ramped level from
// the other parameters.
const Ramp* RampOfLevel(P param)
{
    for (const Ramp& ramp : kRamps)
        if (ramp.level == param)
            return &ramp;
    return nullptr;
}

// Used by SetStepValue to find the level whose change bounds a slew.
const Ramp* RampOfSlew(P param)
{
    for (const Ramp& ramp : kRamps)
        if (ramp.slew == param)
            return &ramp;
    return nullptr;
}

// Used by SetLevel to tell a ramp-end code from a level.
const Ramp* RampOfRampEnd(P param)
{
    for (const Ramp& ramp : kRamps)
        if (ramp.rampEnd == param)
            return &ramp;
    return nullptr;
}

// Unit and column title of one parameter, both static strings.
struct ParamText {
    const char* unit;
    const char* title;
};

// Indexed by the parameter code. The spelling of the titles is the program's.
constexpr ParamText kParamTexts[TRANSIENT_PARAM_COUNT] = {
    {"", "Step#"},
    {"s", "Elaspsed Time (s)"},
    {"s", "Step Duration (s)"},
    {"V", "Volts (V)"},
    {"V/s", "V Slew (V/s)"},
    {"Hz", "Freq (Hz)"},
    {"Hz/s", "Freq Slew (Hz/s)"},
    {"Vdc", "DC Offset (V)"},
    {"V/s", "DC Slew (V/s)"},
    {"Deg", "Phase (deg)"},
    {"A", "Peak Curr (A)"},
    {"", "Waveform"},
    {"s", ""},
    {"s", ""},
    {"s", ""},
};

// Ac peak plus dc offset stay within this many volts. The rms-to-peak factor
// is 1.414 (and its inverse 1/1.414), not the square root of 2.
constexpr double kPeakLimit = 425.0;
// The voltage limit multiplies the remaining peak by the inverse factor, and the dc limit
// subtracts the voltage times this factor.
constexpr double kPeakFactor = 1.414;
constexpr double kInversePeakFactor = 0.7072135785007072;
// Stands for a zero level change or a zero duration where one divides by it.
constexpr double kTiny = 1e-6;

// The most flags the reader accepts; it equals the size of m_listParams.
constexpr size_t kFlagCountMax = 16;
// The smallest step record: a 16-bit back-reference tag, thirteen doubles
// and an empty waveform name.
constexpr size_t kMinStepRecordSize = 2 + 13 * 8 + 1;

// Example: with lower 10 and upper 5, a value of 7 becomes 5.
void ClampToLimits(double& value, double lower, double upper)
{
    // The upper limit wins when the limits cross.
    if (value <= lower)
        value = lower;
    if (value >= upper)
        value = upper;
}

} // namespace

// Catches the two exceptions resize can throw and turns them into false.
bool CTransientList::SetStepCount(int count)
{
    if (count < 0)
        return false;
    try {
        m_steps.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// -1 is tested first because the range test below would reject it.
CTransientListStep* CTransientList::GetStep(int index)
{
    if (index == -1)
        return &m_initialState;
    if (index < 0 || index >= GetStepCount())
        return nullptr;
    return &m_steps[static_cast<size_t>(index)];
}

// Shares the non-const lookup, which only returns a pointer and writes nothing.
const CTransientListStep* CTransientList::GetStep(int index) const
{
    return const_cast<CTransientList*>(this)->GetStep(index);
}

const CTransientListStep& CTransientList::PreviousOf(int index) const
{
    // InitialState has no predecessor; it stands for itself so that its
    // level changes count as no change.
    return index >= 1 ? m_steps[static_cast<size_t>(index - 1)] : m_initialState;
}

// Same choice as the const version; for index 0 or -1, a write through the result lands in
// InitialState.
CTransientListStep& CTransientList::PreviousOf(int index)
{
    return index >= 1 ? m_steps[static_cast<size_t>(index - 1)] : m_initialState;
}

// A code outside 0 .. LIST_PARAM_COUNT-1 counts as not in the list instead of indexing past the
// array.
bool CTransientList::IsParamInList(TransientParam param) const
{
    const int code = static_cast<int>(param);
    return code >= 0 && code < LIST_PARAM_COUNT && m_listParams[static_cast<size_t>(code)] != 0;
}

// Only level codes carry their slew flag along; setting a slew code alone leaves its level's flag
// as it is. Out-of-range codes are ignored.
void CTransientList::SetParamInList(TransientParam param, bool inList)
{
    const int code = static_cast<int>(param);
    if (code < 0 || code >= LIST_PARAM_COUNT)
        return;
    m_listParams[static_cast<size_t>(code)] = inList ? 1 : 0;
    if (const Ramp* ramp = RampOfLevel(param))
        m_listParams[static_cast<size_t>(ramp->slew)] = inList ? 1 : 0;
}

// Example: a last step starting at 2.3 s and lasting 0.2 s gives 2.5 s.
double CTransientList::TotalDuration() const
{
    const CTransientListStep& last = m_steps.empty() ? m_initialState : m_steps.back();
    return last.GetValue(P::StartTime) + last.GetValue(P::Duration);
}

// A negative from is raised to 0, and a from at or past the count changes nothing. The running
// time is seeded from the predecessor's end. Example: InitialState ending at 0 and durations 0.1,
// 0.2, 0.3 give starts 0, 0.1, 0.3.
void CTransientList::RecomputeStartTimes(int from)
{
    from = std::max(from, 0); // InitialState is where time starts
    if (from >= GetStepCount())
        return;
    const CTransientListStep& previous = PreviousOf(from);
    double time = previous.GetValue(P::StartTime) + previous.GetValue(P::Duration);
    for (size_t i = static_cast<size_t>(from); i < m_steps.size(); ++i) {
        m_steps[i].SetValue(P::StartTime, time);
        time += m_steps[i].GetValue(P::Duration);
    }
}

// For -1 only the recompute from step 0 runs, because InitialState has no predecessor to stretch.
// Example: step 2 given 3.5 s while step 1 starts at 2 s makes step 1 last 1.5 s, and steps 3
// onward follow from 3.5 s.
void CTransientList::ApplyStartTime(int index)
{
    const CTransientListStep* step = GetStep(index);
    if (!step)
        return;
    if (index >= 0) {
        CTransientListStep& previous = PreviousOf(index);
        previous.SetValue(P::Duration, step->GetValue(P::StartTime) - previous.GetValue(P::StartTime));
    }
    RecomputeStartTimes(index);
}

// A zero level change, and a slew that is not positive (NaN included), are replaced by kTiny so
// the division is defined; the ramp is then cut at the step's end. Example: 100 V to 120 V at 10
// V/s needs 2 s, so a step starting at 1 s and lasting 0.5 s gives 1.5 s.
double CTransientList::RampEndTime(TransientParam level, int index) const
{
    const CTransientListStep* step = GetStep(index);
    if (!step)
        return 0;
    const Ramp* ramp = RampOfLevel(level);
    if (!ramp)
        return step->GetValue(P::StartTime);
    double change = step->GetValue(level) - PreviousOf(index).GetValue(level);
    if (change == 0)
        change = kTiny;
    double slew = step->GetValue(ramp->slew);
    if (!(slew > 0))
        slew = kTiny;
    const double rampTime = std::fabs(change) / slew;
    return step->GetValue(P::StartTime) + std::min(rampTime, step->GetValue(P::Duration));
}

void CTransientList::LimitValue(TransientParam param, const CTransientListStep& step, double& value) const
{
    switch (param) {
    // Example: with a 25 V dc offset, after the min/max limits the rms value is capped at (425 -
    // 25) * 0.7072, about 282.9 V.
    case P::Voltage:
        ClampToLimits(value, m_minLimits.GetValue(param), m_maxLimits.GetValue(param));
        value = std::min(value, (kPeakLimit - std::fabs(step.GetValue(P::DcOffset))) * kInversePeakFactor);
        break;
    // Example: at 250 V rms the margin is 425 - 353.5 = 71.5, so 100 becomes 71.5 and -100 becomes
    // -71.5; the sign is kept.
    case P::DcOffset: {
        ClampToLimits(value, m_minLimits.GetValue(param), m_maxLimits.GetValue(param));
        const double margin = kPeakLimit - kPeakFactor * step.GetValue(P::Voltage);
        if (!(std::fabs(value) < margin))
            value = value < 0 ? -margin : margin;
        break;
    }
    case P::Frequency:
    case P::Phase:
    case P::PeakCurrent:
        ClampToLimits(value, m_minLimits.GetValue(param), m_maxLimits.GetValue(param));
        break;
    // Slews have no per-parameter limits; they are only kept within 0 .. TRANSIENT_SLEW_IMMEDIATE.
    case P::VoltageSlew:
    case P::FrequencySlew:
    case P::DcOffsetSlew:
        if (value <= 0)
            value = 0;
        if (value >= TRANSIENT_SLEW_IMMEDIATE)
            value = TRANSIENT_SLEW_IMMEDIATE;
        break;
    // Times, ramp ends and the remaining codes pass unchanged.
    default:
        break;
    }
}

// Each code takes its own route: times move the following steps, levels go through SetLevel, and
// ramp ends are stored as given with no slew update.
void CTransientList::SetStepValue(TransientParam param, int index, double value)
{
    CTransientListStep* step = GetStep(index);
    if (!step)
        return;
    switch (param) {
    case P::StartTime:
        step->SetValue(param, value);
        ApplyStartTime(index);
        break;
    case P::Duration:
        step->SetValue(param, value);
        RecomputeStartTimes(index);
        break;
    case P::VoltageSlew:
    case P::FrequencySlew:
    case P::DcOffsetSlew: {
        // A slew can never be so low that its ramp outlasts the step.
        LimitValue(param, *step, value);
        // RampOfSlew cannot be null here, since only the three slew codes reach this case.
        // Example: a 20 V change in a 0.5 s step needs at least 40 V/s, so an entry of 10 becomes
        // 40.
        const P level = RampOfSlew(param)->level;
        const double change = std::fabs(step->GetValue(level) - PreviousOf(index).GetValue(level));
        const double duration = step->GetValue(P::Duration);
        value = std::max(value, change / (duration > 0 ? duration : kTiny));
        step->SetValue(param, value);
        break;
    }
    case P::Voltage:
    case P::Frequency:
    case P::DcOffset:
        SetLevel(param, index, value);
        break;
    case P::Phase:
    case P::PeakCurrent:
        LimitValue(param, *step, value);
        step->SetValue(param, value);
        break;
    case P::VoltageRampEnd:
    case P::FrequencyRampEnd:
    case P::DcOffsetRampEnd:
        step->SetValue(param, value);
        break;
    default:
        break;
    }
}

// Text is stored without checks; an index that names no step does nothing.
void CTransientList::SetStepText(TransientParam param, int index, const std::string& text)
{
    if (CTransientListStep* step = GetStep(index))
        step->SetText(param, text);
}

double CTransientList::SetLevel(TransientParam param, int index, double value)
{
    CTransientListStep* step = GetStep(index);
    if (!step)
        return TRANSIENT_SLEW_IMMEDIATE;

    if (const Ramp* ramp = RampOfLevel(param)) {
        LimitValue(param, *step, value);
        // The next step's ramp end is read before this level changes. The new level alters the
        // next step's change, and so the end its current slew implies. SetRampEnd then restores
        // that moment and recomputes the next step's slew from it. For -1 on a non-empty list the
        // next step is step 0.
        const bool last = IsLastStep(index);
        const double nextRampEnd = last ? 0 : RampEndTime(param, index + 1);
        step->SetValue(param, value);
        // For InitialState the previous step is itself, so the change is 0 and its old slew is
        // kept.
        const double change = step->GetValue(param) - PreviousOf(index).GetValue(param);
        const double rampTime = step->GetValue(ramp->rampEnd) - step->GetValue(P::StartTime);
        // Example: 100 V to 120 V with the ramp end 0.5 s after the start gives 40 V/s. A ramp end
        // at or before the start means an immediate change, and an unchanged level keeps its old
        // slew.
        double slew = TRANSIENT_SLEW_IMMEDIATE;
        if (rampTime > 0)
            slew = change != 0 ? std::fabs(change) / rampTime : step->GetValue(ramp->slew);
        slew = std::min(slew, TRANSIENT_SLEW_IMMEDIATE);
        step->SetValue(ramp->slew, slew);
        if (!last)
            SetRampEnd(param, index + 1, nextRampEnd);
        return slew;
    }

    // Reached through SetRampEnd. Example: a 20 V change with the ramp end 0.4 s after the start
    // gives 50 V/s. A ramp end at or before the start is moved to the start, and the change
    // becomes immediate.
    if (const Ramp* ramp = RampOfRampEnd(param)) {
        step->SetValue(param, value);
        double change = step->GetValue(ramp->level) - PreviousOf(index).GetValue(ramp->level);
        const double rampTime = step->GetValue(param) - step->GetValue(P::StartTime);
        double slew = TRANSIENT_SLEW_IMMEDIATE;
        if (rampTime > 0) {
            if (change == 0)
                change = kTiny;
            // A ramp a hair after the start (the next step's ramp end when
            // the step starts at 0 and changes at once) would otherwise give
            // a slew beyond the immediate value, which the source refuses.
            slew = std::min(std::fabs(change) / rampTime, TRANSIENT_SLEW_IMMEDIATE);
        } else {
            step->SetValue(param, step->GetValue(P::StartTime));
        }
        step->SetValue(ramp->slew, slew);
        return slew;
    }

    // Slews, phase and peak current given directly are limited and stored; any other code does
    // nothing.
    switch (param) {
    case P::VoltageSlew:
    case P::FrequencySlew:
    case P::DcOffsetSlew:
    case P::Phase:
    case P::PeakCurrent:
        LimitValue(param, *step, value);
        step->SetValue(param, value);
        break;
    default:
        break;
    }
    return TRANSIENT_SLEW_IMMEDIATE;
}

// Maps a level code to its ramp-end code so that SetLevel's second branch does the work; other
// codes are ignored.
void CTransientList::SetRampEnd(TransientParam level, int index, double time)
{
    if (const Ramp* ramp = RampOfLevel(level))
        SetLevel(ramp->rampEnd, index, time);
}

// Example: factor 1 and offset 0.1 over steps 0 to 2 store 0.1, 0.2, 0.3, and factor 0 stores the
// offset into every step. Only step 0 ignores the previous value, so a range that starts later
// builds on the step before it. Filled start times or durations do not move other steps.
int CTransientList::FillValues(int first, int end, TransientParam param, double offset, int factor)
{
    if (first < 0 || end < first || end > GetStepCount())
        return 1;
    for (int i = first; i < end; ++i) {
        CTransientListStep& step = m_steps[static_cast<size_t>(i)];
        if (i == 0)
            step.SetValue(param, offset);
        else
            step.SetValue(param, m_steps[static_cast<size_t>(i - 1)].GetValue(param) * factor + offset);
    }
    return 0;
}

// The range is checked before any store. When a store throws, the steps before it keep the new
// text.
int CTransientList::FillText(int first, int end, TransientParam param, const std::string& text)
{
    if (first < 0 || end < first || end > GetStepCount())
        return 1;
    try {
        for (int i = first; i < end; ++i)
            m_steps[static_cast<size_t>(i)].SetText(param, text);
    } catch (...) {
        const CAcSrcException error = ToAcSrcException(std::current_exception(), "Error while initializing transient list:");
        ShowPrompt(error.GetMessage(), PromptIcon::Error);
        return error.GetNumber();
    }
    return 0;
}

int CTransientList::ResizeWithDefaults(int count)
{
    const int oldCount = GetStepCount();
    if (!SetStepCount(count))
        return 1;
    if (oldCount >= count)
        return 0; // shrinking only deletes steps

    if (FillValues(oldCount, count, P::Duration, 0.1, 0) != 0)
        return 1;
    // Start times of all steps, old and new, are rebuilt as running sums of durations from 0.
    double time = 0;
    for (CTransientListStep& step : m_steps) {
        for (P param : {P::StartTime, P::VoltageRampEnd, P::FrequencyRampEnd, P::DcOffsetRampEnd})
            step.SetValue(param, time);
        time += step.GetValue(P::Duration);
    }

    // reference points into m_steps, which the fills below do not resize, so it stays valid. With
    // no old steps, InitialState supplies the values.
    const CTransientListStep& reference = oldCount > 0 ? m_steps[static_cast<size_t>(oldCount - 1)] : m_initialState;
    // Results are OR-ed, so one failed fill makes the call return 1, while the later fills still
    // run.
    int failed = 0;
    for (P param : {P::Voltage, P::Frequency, P::Phase, P::DcOffset})
        failed |= FillValues(oldCount, count, param, reference.GetValue(param), 0);
    for (P param : {P::VoltageRampEnd, P::FrequencyRampEnd, P::DcOffsetRampEnd})
        failed |= FillValues(oldCount, count, param, 0, 0);
    for (P param : {P::VoltageSlew, P::FrequencySlew, P::DcOffsetSlew, P::PeakCurrent})
        failed |= FillValues(oldCount, count, param, reference.GetValue(param), 0);
    if (failed || FillText(oldCount, count, P::Waveform, "SINUSOID") != 0)
        return 1;
    return 0;
}

int CTransientList::InsertStep(int index)
{
    // An empty list has no step to repeat; the editor always keeps one.
    if (m_steps.empty() || index < 0 || index > GetStepCount())
        return 1;
    try {
        // The step is copied before insert, because inserting may reallocate and leave a reference
        // into the vector dangling. The copy keeps its old start time until the recompute rewrites
        // it.
        const CTransientListStep copy = m_steps[static_cast<size_t>(index == 0 ? 0 : index - 1)];
        m_steps.insert(m_steps.begin() + index, copy);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    RecomputeStartTimes(index);
    return 0;
}

int CTransientList::DeleteStep(int index)
{
    if (index < 0 || index >= GetStepCount())
        return 1;
    m_steps.erase(m_steps.begin() + index);
    // After deleting the last step the recompute finds nothing left to do.
    RecomputeStartTimes(index);
    return 0;
}

// Codes outside the table give an empty string.
std::string CTransientList::ParamTitle(TransientParam param)
{
    const int code = static_cast<int>(param);
    return code >= 0 && code < TRANSIENT_PARAM_COUNT ? kParamTexts[code].title : "";
}

std::string CTransientList::ParamUnit(TransientParam param)
{
    const int code = static_cast<int>(param);
    return code >= 0 && code < TRANSIENT_PARAM_COUNT ? kParamTexts[code].unit : "";
}

void CTransientList::Serialize(ArchiveWriter& archive) const
{
    // Each step is preceded by its class tag with STEP_SCHEMA, and the flag count written is
    // LIST_PARAM_COUNT.
    archive.WriteCount(static_cast<uint32_t>(m_steps.size()));
    for (const CTransientListStep& step : m_steps) {
        archive.WriteObjectTag(STEP_CLASS_NAME, STEP_SCHEMA);
        step.Serialize(archive);
    }
    archive.WriteInt32(LIST_PARAM_COUNT);
    for (int32_t flag : m_listParams)
        archive.WriteInt32(flag);
    archive.WriteInt32(m_repeatCount);
}

void CTransientList::Serialize(ArchiveReader& archive)
{
    const size_t countPosition = archive.Position();
    const uint32_t count = archive.ReadCount();
    // A count the remaining bytes cannot hold is refused before allocating. Example: with 1000
    // bytes left, at most 9 records of 107 bytes fit.
    if (count > archive.Remaining() / kMinStepRecordSize)
        throw ArchiveError(Format("The step count %u at byte %zu is larger than the file can hold.", count,
                                  countPosition));
    std::vector<CTransientListStep> steps(count);
    for (CTransientListStep& step : steps) {
        archive.ReadObjectTag(STEP_CLASS_NAME, STEP_SCHEMA);
        step.Serialize(archive);
    }

    const size_t flagPosition = archive.Position();
    const int32_t flagCount = archive.ReadInt32();
    if (flagCount < 0 || static_cast<size_t>(flagCount) > kFlagCountMax)
        throw ArchiveError(Format("The flag count %d at byte %zu is outside 0 to 16.", flagCount, flagPosition));
    // Flags absent from the file keep the list's current values; a count of 4 replaces only the
    // first four.
    std::array<int32_t, LIST_PARAM_COUNT> flags = m_listParams;
    for (int32_t i = 0; i < flagCount; ++i)
        flags[static_cast<size_t>(i)] = archive.ReadInt32();
    const int32_t repeatCount = archive.ReadInt32();

    // Nothing is assigned until every read has succeeded, so a throw leaves the steps, flags and
    // repeat count untouched.
    m_steps = std::move(steps);
    m_listParams = flags;
    m_repeatCount = repeatCount;
}
