#pragma once
// The program's own arbitrary waveform file (*.wfm): a magic text, the name,
// the modes and modifier settings, then the sample and harmonic counts and
// the values.
//
// A reader accepts up to 1024 samples and 50 harmonics and replaces only as
// many as the file holds; the rest of the data set keeps its values. A file
// with another magic, larger or negative counts, or that ends early is
// refused as a whole: the data set keeps all of its contents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "waveform/WaveformData.h"

class CWaveformFile {
public:
    static constexpr const char* MAGIC = "ZQ Arb Wave Ver 1.00";

    // The counts a file declared.
    struct Counts {
        int32_t samples = 0;
        int32_t harmonics = 0;
    };

    static std::vector<uint8_t> ToBytes(const WaveformData& data);
    // WAVE_MSG_NONE, or WAVE_MSG_INVALID_DATA with the reason in detail.
    static int FromBytes(const uint8_t* bytes, size_t size, WaveformData& data, Counts* counts = nullptr,
                         std::string* detail = nullptr);
    static int FromBytes(const std::vector<uint8_t>& bytes, WaveformData& data, Counts* counts = nullptr,
                         std::string* detail = nullptr)
    {
        return FromBytes(bytes.data(), bytes.size(), data, counts, detail);
    }

    // WAVE_MSG_NONE or WAVE_MSG_OPEN_FAILED; a failed write leaves an existing
    // file as it was.
    static int Write(const std::string& path, const WaveformData& data, std::string* detail = nullptr);
    // WAVE_MSG_NONE, WAVE_MSG_OPEN_FAILED or WAVE_MSG_INVALID_DATA.
    static int Read(const std::string& path, WaveformData& data, Counts* counts = nullptr,
                    std::string* detail = nullptr);
};

// The editor's file operations: on failure they show the numbered message and
// return false.
bool ReadWfmFile(const std::string& path, WaveformData& data);
bool WriteWfmFile(const std::string& path, const WaveformData& data);
