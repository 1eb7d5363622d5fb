/*
 * Turns the waveform data set into the *.wfm byte layout and back, and reads and writes such
 * files. ToBytes and FromBytes must use the same field order: magic, name, edit mode, scale, clip
 * level, noise, display mode, the two counts, the samples, then each harmonic's amplitude and
 * phase in turn. FromBytes fills a copy of the caller's data and checks the whole copy with
 * ValueProblem, so the caller's data changes only when the entire file is accepted. Read and Write
 * report file errors as WAVE_MSG_OPEN_FAILED and decoding errors as WAVE_MSG_INVALID_DATA.
 * ReadWfmFile and WriteWfmFile turn a failure into a prompt.
 */
#include "waveform/WaveformFile.h"

#include <algorithm>
#include <cmath>

#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "waveform/WaveformLimits.h"
#include "waveform/WaveformMessages.h"

namespace {

// detail is optional, so callers that pass null get only the message number.
void SetDetail(std::string* detail, const std::string& text)
{
    if (detail)
        *detail = text;
}

// Both ends are inclusive. A NaN fails both comparisons, so it is refused here as well.
bool InRange(double value, double maximum) { return value >= 0 && value <= maximum; }
bool IsMode(int32_t mode) { return mode == WAVE_MODE_SAMPLES || mode == WAVE_MODE_HARMONICS; }

template <size_t N>
bool AllFinite(const std::array<double, N>& values)
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// "" when the editor can take the data set, else why not. Checked on the
// whole set after reading, so values the file does not replace count too.
std::string ValueProblem(const WaveformData& data)
{
    // The groups are checked in order: ranges, then modes, then finiteness. The first group that
    // fails supplies the detail text.
    if (!InRange(data.scale, WAVE_MAX_SCALE) || !InRange(data.clipLevel, WAVE_MAX_CLIP) ||
        !InRange(data.noise, WAVE_MAX_NOISE))
        return Format("The file's scale %g %%, clip level %g %% and noise %g %% must lie within 0 to %g, 0 to %g "
                      "and 0 to %g.",
                      data.scale, data.clipLevel, data.noise, WAVE_MAX_SCALE, WAVE_MAX_CLIP, WAVE_MAX_NOISE);
    if (!IsMode(data.editMode) || !IsMode(data.displayMode))
        return Format("The file's edit mode %d and display mode %d must be 0 or 1.", data.editMode, data.displayMode);
    if (!AllFinite(data.samples) || !AllFinite(data.amplitudes) || !AllFinite(data.phases))
        return "The file holds values that are not finite numbers.";
    return {};
}

} // namespace

// The counts written are always the full array sizes, so reading a file written here replaces
// every sample and harmonic.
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
        // Any ArchiveError thrown while reading below, including a file that ends early, is caught
        // at the end and turned into WAVE_MSG_INVALID_DATA.
        ArchiveReader archive(bytes, size);
        if (archive.ReadString() != MAGIC) {
            SetDetail(detail, "The file does not start with the waveform file's magic text.");
            return WAVE_MSG_INVALID_DATA;
        }
        // Because the copy starts from the caller's data, entries past the declared counts keep
        // their current values. A refused file also leaves data exactly as it was.
        WaveformData read = data;
        read.name = archive.ReadString();
        read.editMode = archive.ReadInt32();
        read.scale = archive.ReadDouble();
        read.clipLevel = archive.ReadDouble();
        read.noise = archive.ReadDouble();
        read.displayMode = archive.ReadInt32();
        const int32_t sampleCount = archive.ReadInt32();
        const int32_t harmonicCount = archive.ReadInt32();
        // The counts are checked before the loops, which keeps every index inside the arrays.
        // Example: 1024 samples and 10 harmonics replaces all samples but only harmonics 0 to 9;
        // harmonics 10 to 49 keep their old values.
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
        // The check covers the whole copy, so an out-of-range value kept from data also refuses
        // the file.
        if (const std::string problem = ValueProblem(read); !problem.empty()) {
            SetDetail(detail, problem);
            return WAVE_MSG_INVALID_DATA;
        }
        // This is the only place where the caller's data and counts are written, so both change
        // only on success.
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
        // Any ArchiveError raised by the write becomes WAVE_MSG_OPEN_FAILED, with its text in
        // detail.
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
        // A failure to read the file is kept apart from a decoding failure. It returns
        // WAVE_MSG_OPEN_FAILED, while FromBytes can return only WAVE_MSG_NONE or
        // WAVE_MSG_INVALID_DATA.
        bytes = ReadFileBytes(path);
    } catch (const ArchiveError& error) {
        SetDetail(detail, error.what());
        return WAVE_MSG_OPEN_FAILED;
    }
    return FromBytes(bytes, data, counts, detail);
}

bool ReadWfmFile(const std::string& path, WaveformData& data)
{
    // No detail is asked for, so the prompt shows only the numbered message's text, not the
    // reason.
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
