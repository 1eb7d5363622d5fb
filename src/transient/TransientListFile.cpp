/*
 * Converts the bytes of a *.tls file to and from the editor header and the transient list. ToBytes
 * writes the header fields, a step count and then the list in one fixed order. FromBytes reads
 * them back in that order into a local header and a copy of the list, checks the values with
 * CheckValues and only then assigns both outputs. A file that throws during reading or checking
 * therefore leaves the caller's header and list as they were. Write and Read add file access on
 * top.
 */
#include "transient/TransientListFile.h"

#include <cmath>

#include "instrument/WaveformName.h"
#include "platform/Format.h"
#include "transient/TransientList.h"

namespace {

// Same upper bound as the repeatTimes setting of the run settings.
constexpr int32_t kMaxRepeatTimes = 200000000;

// Every check reports through this exception, with a description of the offending value.
void Refuse(const std::string& text) { throw TransientFileValueError(text); }

// The ramp ends get names of their own here; every other code uses the editor's column title.
std::string ValueName(TransientParam param)
{
    switch (param) {
    case TransientParam::VoltageRampEnd: return "V Ramp End (s)";
    case TransientParam::FrequencyRampEnd: return "Freq Ramp End (s)";
    case TransientParam::DcOffsetRampEnd: return "DC Ramp End (s)";
    default: return CTransientList::ParamTitle(param);
    }
}

// Slews are the only values allowed to be infinite.
bool IsSlew(TransientParam param)
{
    return param == TransientParam::VoltageSlew || param == TransientParam::FrequencySlew ||
           param == TransientParam::DcOffsetSlew;
}

// Codes allowed below 0; every other checked value must be 0 or more.
bool MayBeNegative(TransientParam param)
{
    return param == TransientParam::Voltage || param == TransientParam::DcOffset || param == TransientParam::Phase ||
           param == TransientParam::PeakCurrent;
}

// Checks each code from 1 up except Waveform, and refuses NaN for all of them. Example: a duration
// of -0.1 in the third step gives "step 3: Step Duration (s) is -0.1, which is below 0".
void CheckStep(const CTransientListStep& step, int number)
{
    for (int code = 1; code < TRANSIENT_PARAM_COUNT; ++code) {
        const auto param = static_cast<TransientParam>(code);
        if (param == TransientParam::Waveform)
            continue;
        const double value = step.GetValue(param);
        const std::string what = Format("step %d: %s is %g", number, ValueName(param).c_str(), value);
        if (std::isnan(value) || (!std::isfinite(value) && !IsSlew(param)))
            Refuse(what + ", which is not a finite number");
        if (value < 0 && !MayBeNegative(param))
            Refuse(what + ", which is below 0");
    }
    // An empty waveform name passes; a non-empty one must satisfy IsValidWaveformName.
    const std::string name = step.GetText(TransientParam::Waveform);
    if (!name.empty() && !IsValidWaveformName(name))
        Refuse("the file names waveform \"" + name + "\" which is not a valid waveform name");
}

// The values the editor and the source can take; see the header.
void CheckValues(const TransientEditorHeader& header, const CTransientList& list)
{
    // The range 0 to 2 matches the three ExecutionMode values.
    if (header.executionMode < 0 || header.executionMode > 2)
        Refuse(Format("the execution mode is %d; it must be 0 to 2", header.executionMode));
    if (header.repeatTimes < 1 || header.repeatTimes > kMaxRepeatTimes)
        Refuse(Format("the repeat count is %d; it must be 1 to %d", header.repeatTimes, kMaxRepeatTimes));
    if (list.GetRepeatCount() < 1)
        Refuse(Format("the list's repeat count is %d; it must be 1 or more", list.GetRepeatCount()));
    if (!std::isfinite(header.measurementOffset))
        Refuse(Format("the measurement offset is %g s, which is not a finite number", header.measurementOffset));
    // GetStep is never null here because i stays within the count; messages number steps from 1.
    for (int i = 0; i < list.GetStepCount(); ++i)
        CheckStep(*list.GetStep(i), i + 1);
}

} // namespace

std::vector<uint8_t> CTransientListFile::ToBytes(const TransientEditorHeader& header, const CTransientList& list)
{
    ArchiveWriter archive;
    archive.WriteInt32(header.leftAxisParam);
    archive.WriteInt32(header.rightAxisParam);
    for (double value : header.reservedValues)
        archive.WriteDouble(value);
    for (double value : {header.timeFrom, header.timeTo, header.leftFrom, header.leftTo, header.rightFrom,
                         header.rightTo})
        archive.WriteDouble(value);
    archive.WriteInt32(header.tableShown);
    archive.WriteInt32(header.repeatTimes);
    archive.WriteInt32(header.measurementStep);
    archive.WriteDouble(header.measurementOffset);
    archive.WriteInt32(header.executionMode);
    archive.WriteInt32(header.measurementEnabled);
    for (int32_t value : header.reservedInts)
        archive.WriteInt32(value);
    // The step count is written in the header as well as inside the list's own data.
    archive.WriteInt32(list.GetStepCount());
    list.Serialize(archive);
    return archive.Bytes();
}

void CTransientListFile::FromBytes(const uint8_t* data, size_t size, TransientEditorHeader& header,
                                   CTransientList& list)
{
    ArchiveReader archive(data, size);
    TransientEditorHeader read;
    read.leftAxisParam = archive.ReadInt32();
    read.rightAxisParam = archive.ReadInt32();
    for (double& value : read.reservedValues)
        value = archive.ReadDouble();
    for (double* value : {&read.timeFrom, &read.timeTo, &read.leftFrom, &read.leftTo, &read.rightFrom,
                          &read.rightTo})
        *value = archive.ReadDouble();
    read.tableShown = archive.ReadInt32();
    read.repeatTimes = archive.ReadInt32();
    read.measurementStep = archive.ReadInt32();
    read.measurementOffset = archive.ReadDouble();
    read.executionMode = archive.ReadInt32();
    read.measurementEnabled = archive.ReadInt32();
    for (int32_t& value : read.reservedInts)
        value = archive.ReadInt32();
    read.stepCount = archive.ReadInt32();

    // The copy keeps the limits and InitialState, which the list data do not carry, so they
    // survive the read.
    CTransientList readList = list;
    readList.Serialize(archive);
    // The checks run on the read copies before either output is touched.
    CheckValues(read, readList);
    list = std::move(readList);
    header = read;
}

void CTransientListFile::Write(const std::string& path, const TransientEditorHeader& header,
                               const CTransientList& list)
{
    WriteFileBytesAtomically(path, ToBytes(header, list));
}

void CTransientListFile::Read(const std::string& path, TransientEditorHeader& header, CTransientList& list)
{
    FromBytes(ReadFileBytes(path), header, list);
}
