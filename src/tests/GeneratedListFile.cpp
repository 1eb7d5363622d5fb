/*
 * Turns a GeneratedTransient into a transient list and its editor header and writes both as a list
 * file. WriteGeneratedList reads the source's present state into a new list, LoadGeneratedSteps
 * replaces its steps, and GeneratedListHeader takes the time span from the finished list and the
 * voltage axis from the source's limits. The header's step count therefore matches the steps just
 * loaded.
 */
#include "tests/GeneratedListFile.h"

#include <algorithm>

#include "instrument/AcPowerSource.h"
#include "transient/TransientList.h"
#include "transient/TransientSourceRead.h"

namespace {
constexpr int kMaxSteps = 100;         // the editor's longest list
constexpr double kMinimumSpan = 1e-6;  // the chart's smallest time and voltage span
} // namespace

void LoadGeneratedSteps(CTransientList& list, const GeneratedTransient& generated)
{
    using P = TransientParam;
    // A count of 250 gives 100 steps, and the extra entries are dropped; a negative count gives 0.
    const int count = std::clamp(generated.Count(), 0, kMaxSteps);
    list.SetStepCount(0);
    // One default step is kept even for a count of 0, so the list never ends up empty.
    list.ResizeWithDefaults(std::max(count, 1));
    // Parameter codes 3 to 11 are first marked as not in the list; set marks each one it programs
    // as in the list again.
    for (int code = 3; code <= 11; ++code)
        list.SetParamInList(static_cast<P>(code), false);
    const auto set = [&list](int row, P param, double value) {
        list.SetStepValue(param, row, value);
        list.SetParamInList(param, true);
    };
    for (int i = 0; i < count; ++i) {
        set(i, P::Duration, generated.durations[i]);
        set(i, P::Voltage, generated.volts[i]);
        // An empty vector means the parameter is left out; a non-empty one is indexed for every
        // step, so it needs at least count entries.
        if (!generated.slews.empty())
            set(i, P::VoltageSlew, generated.slews[i]);
        if (!generated.dc.empty()) {
            set(i, P::DcOffset, generated.dc[i]);
            set(i, P::DcOffsetSlew, TRANSIENT_SLEW_IMMEDIATE);
        }
        if (!generated.freqs.empty())
            set(i, P::Frequency, generated.freqs[i]);
    }
}

TransientEditorHeader GeneratedListHeader(const CTransientList& list, const GeneratedTransient& generated,
                                          double voltageMin, double voltageMax)
{
    TransientEditorHeader header;
    header.leftAxisParam = static_cast<int32_t>(TransientParam::Voltage);
    header.rightAxisParam = 0;
    header.timeFrom = 0;
    // A list of zero duration still gets a 1e-6 time span, so the view is never empty.
    header.timeTo = list.TotalDuration() > 0 ? list.TotalDuration() : kMinimumSpan;
    header.leftFrom = voltageMin;
    header.leftTo = voltageMax > voltageMin ? voltageMax : voltageMin + kMinimumSpan;
    header.rightFrom = 0;
    header.rightTo = 1;
    // A step of -1 gives measurement off with step 1, 0 gives on with step 1, and 5 gives on with
    // step 5.
    header.measurementEnabled = generated.measurementStep >= 0 ? 1 : 0;
    header.measurementStep = generated.measurementStep >= 1 ? generated.measurementStep : 1;
    header.measurementOffset = 0;
    header.executionMode = 0;
    header.repeatTimes = 1;
    header.stepCount = list.GetStepCount();
    return header;
}

void WriteGeneratedList(CACPowerSource& source, const GeneratedTransient& generated, const std::string& path)
{
    CTransientList list;
    ReadSourceIntoList(source, list);
    LoadGeneratedSteps(list, generated);
    CTransientListFile::Write(path, GeneratedListHeader(list, generated, source.GetVoltageMin(), source.GetVoltageMax()),
                              list);
}
