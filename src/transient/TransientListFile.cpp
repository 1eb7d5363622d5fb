#include "transient/TransientListFile.h"

#include "platform/Archive.h"
#include "transient/TransientList.h"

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

    // The list reads all or nothing, and nothing after it can fail.
    list.Serialize(archive);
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
