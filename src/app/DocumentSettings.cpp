/*
 * Writes and reads the settings record of a settings file through the archive classes. Write puts
 * the version tag first and then each field. ReadFields reads the same fields in the same order
 * but leaves the tag to its caller. A field added, removed or moved in one must be matched in the
 * other, or every later field is read from the wrong bytes.
 */
#include "app/DocumentSettings.h"

#include "platform/Archive.h"

namespace {

// A rectangle is its four 32-bit values in array order, with no count before them.
void WriteRectangle(ArchiveWriter& archive, const std::array<int32_t, 4>& rectangle)
{
    for (int32_t value : rectangle)
        archive.WriteInt32(value);
}

std::array<int32_t, 4> ReadRectangle(ArchiveReader& archive)
{
    // Zero-initialised, though every element is then overwritten by a read.
    std::array<int32_t, 4> rectangle{};
    for (int32_t& value : rectangle)
        value = archive.ReadInt32();
    return rectangle;
}

} // namespace

// The tag comes before any field, so a reader can refuse a file of another layout before it reads
// anything else.
void DocumentSettings::Write(ArchiveWriter& archive) const
{
    archive.WriteString(kVersionTag);
    archive.WriteInt32(updateRate);
    archive.WriteDouble(voltageIncrement);
    archive.WriteDouble(currentIncrement);
    archive.WriteDouble(frequencyIncrement);
    archive.WriteDouble(incrementE);
    archive.WriteDouble(peakCurrentIncrement);
    archive.WriteDouble(sampleInterval);
    archive.WriteInt32(mainMeasurementMask);
    archive.WriteInt32(pointCount);
    archive.WriteInt32(selectedOutput);
    archive.WriteInt32(simulated);
    archive.WriteString(measurementLogPath);
    archive.WriteString(waveformLogPath);
    WriteRectangle(archive, rectangleA);
    WriteRectangle(archive, commandLogPlacement);
    archive.WriteDouble(userVoltageMax);
    archive.WriteDouble(userVoltageMin);
    archive.WriteDouble(userDcOffsetMax);
    archive.WriteDouble(userDcOffsetMin);
    archive.WriteDouble(userFrequencyMax);
    archive.WriteDouble(userFrequencyMin);
    archive.WriteDouble(valueF);
    archive.WriteString(textA);
    archive.WriteString(textB);
    archive.WriteInt32(timebaseChoice);
    archive.WriteInt32(externalMeasurementMask);
}

// Expects the reader to stand just after the version tag, which the caller has already read and
// checked. A short file throws part way, and no partly read record is returned.
DocumentSettings DocumentSettings::ReadFields(ArchiveReader& archive)
{
    DocumentSettings s;
    s.updateRate = archive.ReadInt32();
    s.voltageIncrement = archive.ReadDouble();
    s.currentIncrement = archive.ReadDouble();
    s.frequencyIncrement = archive.ReadDouble();
    s.incrementE = archive.ReadDouble();
    s.peakCurrentIncrement = archive.ReadDouble();
    s.sampleInterval = archive.ReadDouble();
    s.mainMeasurementMask = archive.ReadInt32();
    s.pointCount = archive.ReadInt32();
    s.selectedOutput = archive.ReadInt32();
    s.simulated = archive.ReadInt32();
    s.measurementLogPath = archive.ReadString();
    s.waveformLogPath = archive.ReadString();
    // The two rectangles come after the two log paths, as Write stores them, each as four 32-bit
    // values.
    s.rectangleA = ReadRectangle(archive);
    s.commandLogPlacement = ReadRectangle(archive);
    s.userVoltageMax = archive.ReadDouble();
    s.userVoltageMin = archive.ReadDouble();
    s.userDcOffsetMax = archive.ReadDouble();
    s.userDcOffsetMin = archive.ReadDouble();
    s.userFrequencyMax = archive.ReadDouble();
    s.userFrequencyMin = archive.ReadDouble();
    s.valueF = archive.ReadDouble();
    // The last fields are read in Write's order too; a file that ends before them throws rather
    // than keeping the defaults.
    s.textA = archive.ReadString();
    s.textB = archive.ReadString();
    s.timebaseChoice = archive.ReadInt32();
    s.externalMeasurementMask = archive.ReadInt32();
    return s;
}
