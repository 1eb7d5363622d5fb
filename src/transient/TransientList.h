#pragma once
// The output transient list: an ordered array of steps that the source plays
// from its own list memory, plus three special steps that are never saved:
// the lower and upper limit of every parameter and InitialState, the
// source's output before the list runs.
//
// Every operation that takes a step index accepts -1 for InitialState, and
// InitialState is the previous step of step 0, so the first step ramps from
// the present output. An index that names no step makes an operation do
// nothing (GetStep returns nullptr).
//
// The editing operations keep the derived values consistent: step i+1 starts
// where step i ends, durations never become negative, and a level change
// recomputes the slew from the step's stored ramp end (the user's statement of
// when the ramp should be complete) while the next step keeps the moment its
// own ramp ends.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "transient/TransientListStep.h"

class CTransientList {
public:
    static constexpr int LIST_PARAM_COUNT = 16;
    static constexpr uint16_t STEP_SCHEMA = 724;
    static constexpr const char* STEP_CLASS_NAME = "CTransientListStep";

    int GetStepCount() const { return static_cast<int>(m_steps.size()); }
    // Shrinks by deleting the steps beyond count or grows by appending new
    // (all-zero) steps; false when count is negative or memory runs out.
    bool SetStepCount(int count);
    // The step at index, InitialState for -1, nullptr for any other index.
    CTransientListStep* GetStep(int index);
    const CTransientListStep* GetStep(int index) const;

    CTransientListStep& MinLimits() { return m_minLimits; }
    CTransientListStep& MaxLimits() { return m_maxLimits; }
    CTransientListStep& InitialState() { return m_initialState; }
    const CTransientListStep& MinLimits() const { return m_minLimits; }
    const CTransientListStep& MaxLimits() const { return m_maxLimits; }
    const CTransientListStep& InitialState() const { return m_initialState; }

    int GetRepeatCount() const { return m_repeatCount; }
    void SetRepeatCount(int count) { m_repeatCount = count; }

    // A set flag means the parameter is programmed step by step; a clear one
    // that it keeps its fixed value while the list runs.
    const std::array<int32_t, LIST_PARAM_COUNT>& ListParams() const { return m_listParams; }
    bool IsParamInList(TransientParam param) const;
    // Sets or clears the flag; a level takes its slew along.
    void SetParamInList(TransientParam param, bool inList);

    // StartTime plus Duration of the last step (of InitialState when empty).
    double TotalDuration() const;

    // The editing entry point: applies the limits and keeps start times,
    // slews and ramp ends consistent.
    void SetStepValue(TransientParam param, int index, double value);
    void SetStepText(TransientParam param, int index, const std::string& text);
    // For a level, sets it and recomputes its slew (and the next step's); for
    // a ramp-end code, sets the ramp end and recomputes the slew. Returns the
    // slew stored, or TRANSIENT_SLEW_IMMEDIATE for the other codes.
    double SetLevel(TransientParam param, int index, double value);
    // Sets the ramp end belonging to Voltage, Frequency or DcOffset.
    void SetRampEnd(TransientParam level, int index, double time);
    // When the ramp of a level ends, computed from the present slew; never
    // after the end of the step. The step's start for other codes.
    double RampEndTime(TransientParam level, int index) const;

    // Stores, for steps first up to but excluding end, offset into step 0
    // and the previous step's value times factor plus offset into the others
    // (plain stores, no limits). 1 without changes for a bad range, else 0.
    int FillValues(int first, int end, TransientParam param, double offset, int factor);
    // Stores the text into each step of the range: 0, 1 for a bad range, or
    // the number of an error raised while storing (reported to the user).
    int FillText(int first, int end, TransientParam param, const std::string& text);
    // Sets the step count; new steps last 0.1 s, repeat the last old step's
    // (or InitialState's) levels, slews and peak current and play "SINUSOID".
    // 0 on success, 1 on failure.
    int ResizeWithDefaults(int count);
    // Inserts a copy of step index-1 (of step 0 for index 0); 0 <= index <=
    // count on a non-empty list. 0 on success, 1 when refused.
    int InsertStep(int index);
    // Deletes one step; later steps start earlier. 0 on success, 1 when refused.
    int DeleteStep(int index);
    // Each step from `from` on starts where its predecessor ends.
    void RecomputeStartTimes(int from);
    // Moves the boundary between step index-1 and step index to the start
    // time stored in step index; later steps shift with it.
    void ApplyStartTime(int index);

    // Clamps a value about to be stored in step to the limits of param (and
    // keeps the ac peak plus the dc offset within 425 V).
    void LimitValue(TransientParam param, const CTransientListStep& step, double& value) const;

    static std::string ParamTitle(TransientParam param);
    static std::string ParamUnit(TransientParam param);

    // The list part of a *.tls file: the step array with its class records,
    // the flags and the repeat count. Reading throws ArchiveError and leaves
    // the list unchanged when the data are not a valid list; it keeps the
    // three special steps.
    void Serialize(ArchiveWriter& archive) const;
    void Serialize(ArchiveReader& archive);

private:
    const CTransientListStep& PreviousOf(int index) const;
    CTransientListStep& PreviousOf(int index);
    bool IsLastStep(int index) const { return index == GetStepCount() - 1; }

    std::vector<CTransientListStep> m_steps;
    CTransientListStep m_minLimits;
    CTransientListStep m_maxLimits;
    CTransientListStep m_initialState;
    int32_t m_repeatCount = 1;
    std::array<int32_t, LIST_PARAM_COUNT> m_listParams = MakeAllSet();

    static std::array<int32_t, LIST_PARAM_COUNT> MakeAllSet()
    {
        std::array<int32_t, LIST_PARAM_COUNT> flags;
        flags.fill(1);
        return flags;
    }
};
