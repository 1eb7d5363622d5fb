#include "waveform/WaveformFile.h"

#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "waveform/WaveformMessages.h"

namespace {

void SetDetail(std::string* detail, const std::string& text)
{
    if (detail)
        *detail = text;
}

} // namespace

std::vector<uint8_t> CWaveformFile::ToBytes(const WaveformData& data)
{
    ArchiveWriter archive;
    archive.WriteString(MAGIC);
    archive.WriteString(data.name);
    archive.WriteInt32(data.editMode);
    archive.WriteDouble(data.scale);
    archive.WriteDouble(data.clipLevel);
    archive.WriteDouble(data.noise);
    archive.WriteInt32(data.displayMode);
    archive.WriteInt32(WAVE_SAMPLE_COUNT);
    archive.WriteInt32(WAVE_HARMONIC_COUNT);
    for (double sample : data.samples)
        archive.WriteDouble(sample);
    for (int n = 0; n < WAVE_HARMONIC_COUNT; ++n) {
        archive.WriteDouble(data.amplitudes[static_cast<size_t>(n)]);
        archive.WriteDouble(data.phases[static_cast<size_t>(n)]);
    }
    return archive.Bytes();
}

int CWaveformFile::FromBytes(const uint8_t* bytes, size_t size, WaveformData& data, Counts* counts,
                             std::string* detail)
{
    try {
        ArchiveReader archive(bytes, size);
        if (archive.ReadString() != MAGIC) {
            SetDetail(detail, "The file does not start with the waveform file's magic text.");
            return WAVE_MSG_INVALID_DATA;
        }
        WaveformData read = data;
        read.name = archive.ReadString();
        read.editMode = archive.ReadInt32();
        read.scale = archive.ReadDouble();
        read.clipLevel = archive.ReadDouble();
        read.noise = archive.ReadDouble();
        read.displayMode = archive.ReadInt32();
        const int32_t sampleCount = archive.ReadInt32();
        const int32_t harmonicCount = archive.ReadInt32();
        if (sampleCount < 0 || sampleCount > WAVE_SAMPLE_COUNT || harmonicCount < 0 ||
            harmonicCount > WAVE_HARMONIC_COUNT) {
            SetDetail(detail, Format("The file declares %d samples and %d harmonics; at most %d and %d are allowed.",
                                     sampleCount, harmonicCount, WAVE_SAMPLE_COUNT, WAVE_HARMONIC_COUNT));
            return WAVE_MSG_INVALID_DATA;
        }
        for (int32_t k = 0; k < sampleCount; ++k)
            read.samples[static_cast<size_t>(k)] = archive.ReadDouble();
        for (int32_t n = 0; n < harmonicCount; ++n) {
            read.amplitudes[static_cast<size_t>(n)] = archive.ReadDouble();
            read.phases[static_cast<size_t>(n)] = archive.ReadDouble();
        }
        data = std::move(read);
        if (counts)
            *counts = {sampleCount, harmonicCount};
        return WAVE_MSG_NONE;
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return WAVE_MSG_INVALID_DATA;
    }
}

int CWaveformFile::Write(const std::string& path, const WaveformData& data, std::string* detail)
{
    try {
        WriteFileBytesAtomically(path, ToBytes(data));
        return WAVE_MSG_NONE;
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return WAVE_MSG_OPEN_FAILED;
    }
}

int CWaveformFile::Read(const std::string& path, WaveformData& data, Counts* counts, std::string* detail)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return WAVE_MSG_OPEN_FAILED;
    }
    return FromBytes(bytes, data, counts, detail);
}

bool ReadWfmFile(const std::string& path, WaveformData& data)
{
    const int message = CWaveformFile::Read(path, data);
    if (message != WAVE_MSG_NONE)
        ShowPrompt(WaveformMessageText(message));
    return message == WAVE_MSG_NONE;
}

bool WriteWfmFile(const std::string& path, const WaveformData& data)
{
    const int message = CWaveformFile::Write(path, data);
    if (message != WAVE_MSG_NONE)
        ShowPrompt(WaveformMessageText(message));
    return message == WAVE_MSG_NONE;
}
