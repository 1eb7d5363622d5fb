/*
 * Converts a modulation profile between its step list and the *.mpf byte layout, and moves those
 * bytes to and from a file. ToBytes and FromBytes handle the layout through the platform archive
 * writer and reader, and Write and Read wrap them with the whole-file byte calls. Every failure
 * comes back as a ModulationFileStatus, with optional text in detail, rather than as an exception.
 */
#include "tests/ModulationProfileFile.h"

#include "platform/Archive.h"
#include "platform/Format.h"

namespace {

// The detail pointer is optional; a null one just drops the message.
void SetDetail(std::string* detail, const std::string& text)
{
    if (detail)
        *detail = text;
}

} // namespace

std::vector<uint8_t> CModulationProfileFile::ToBytes(const std::vector<ModulationStep>& steps)
{
    ArchiveWriter archive;
    archive.WriteString(HEADER);
    // The count goes before the records so the reader can check it against the bytes left before
    // reading any record.
    archive.WriteInt32(static_cast<int32_t>(steps.size()));
    for (const ModulationStep& step : steps) {
        archive.WriteDouble(step.startFrequency);
        archive.WriteDouble(step.stopFrequency);
        archive.WriteDouble(step.startAmplitude);
        archive.WriteDouble(step.stopAmplitude);
        archive.WriteDouble(step.sweepTime);
        archive.WriteInt32(step.modulationType);
        archive.WriteInt32(step.sweepType);
    }
    return archive.Bytes();
}

// Steps is assigned only on Ok; on any other status the caller's list keeps what it had.
ModulationFileStatus CModulationProfileFile::FromBytes(const uint8_t* bytes, size_t size,
                                                       std::vector<ModulationStep>& steps, std::string* detail)
{
    ArchiveReader archive(bytes, size);
    try {
        if (archive.ReadString() != HEADER) {
            SetDetail(detail, "The file does not start with the modulation profile header.");
            return ModulationFileStatus::WrongHeader;
        }
    } catch (const ArchiveError&) {
        SetDetail(detail, "The file does not start with the modulation profile header.");
        return ModulationFileStatus::WrongHeader;
    }
    try {
        const size_t countPosition = archive.Position();
        const int32_t count = archive.ReadInt32();
        // This check runs before anything is allocated. Each record takes 48 bytes, so with 100
        // bytes left after the count at most 2 steps fit, and a count of 3 is InvalidData.
        if (count < 0 || static_cast<size_t>(count) > archive.Remaining() / STEP_RECORD_SIZE) {
            SetDetail(detail, Format("The step count %d at byte %zu does not fit the file.", count, countPosition));
            return ModulationFileStatus::InvalidData;
        }
        // The records go into a local list so that a record cut short by the end of the data
        // leaves steps untouched.
        std::vector<ModulationStep> read(static_cast<size_t>(count));
        for (ModulationStep& step : read) {
            step.startFrequency = archive.ReadDouble();
            step.stopFrequency = archive.ReadDouble();
            step.startAmplitude = archive.ReadDouble();
            step.stopAmplitude = archive.ReadDouble();
            step.sweepTime = archive.ReadDouble();
            step.modulationType = archive.ReadInt32();
            step.sweepType = archive.ReadInt32();
        }
        steps = std::move(read);
        return ModulationFileStatus::Ok;
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return ModulationFileStatus::InvalidData;
    }
}

ModulationFileStatus CModulationProfileFile::Write(const std::string& path, const std::vector<ModulationStep>& steps,
                                                   std::string* detail)
{
    try {
        WriteFileBytesAtomically(path, ToBytes(steps));
        return ModulationFileStatus::Ok;
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return ModulationFileStatus::CannotOpen;
    }
}

ModulationFileStatus CModulationProfileFile::Read(const std::string& path, std::vector<ModulationStep>& steps,
                                                  std::string* detail)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return ModulationFileStatus::CannotOpen;
    }
    // Once the bytes are in, FromBytes judges them, so a file that opens can still be WrongHeader
    // or InvalidData.
    return FromBytes(bytes, steps, detail);
}
