// Any input either is refused with message 1168, leaving the data set as it
// was, or reads as a data set that writes back and reads again unchanged.
#include <cstdlib>

#include "waveform/WaveformFile.h"
#include "waveform/WaveformMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveformData wave;
    const std::vector<uint8_t> before = CWaveformFile::ToBytes(wave);
    if (CWaveformFile::FromBytes(data, size, wave) != WAVE_MSG_NONE) {
        if (CWaveformFile::ToBytes(wave) != before)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = CWaveformFile::ToBytes(wave);
    WaveformData again;
    if (CWaveformFile::FromBytes(written, again) != WAVE_MSG_NONE || CWaveformFile::ToBytes(again) != written)
        std::abort();
    return 0;
}
