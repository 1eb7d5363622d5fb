// The first byte chooses the import (bit 0: harmonics, bit 1: comma); the
// rest is the text file. A refused import changes nothing; an accepted one
// stores only finite numbers and no more lines than the data set holds.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "waveform/WaveformMessages.h"
#include "waveform/WaveformText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const WaveTextType type = (data[0] & 1) ? WaveTextType::Harmonics : WaveTextType::Voltage;
    const WaveTextSeparator separator = (data[0] & 2) ? WaveTextSeparator::Comma : WaveTextSeparator::Tab;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    WaveformData wave;
    const WaveformData before = wave;
    const WaveImportResult result = CWaveformText::Import(text, type, separator, wave);
    if (result.message != WAVE_MSG_NONE) {
        if (!(wave == before))
            std::abort();
        return 0;
    }
    const int limit = type == WaveTextType::Voltage ? WAVE_SAMPLE_COUNT : WAVE_HARMONIC_COUNT;
    if (result.accepted < 2 || result.accepted > limit)
        std::abort();
    for (double value : wave.samples)
        if (!std::isfinite(value))
            std::abort();
    for (size_t n = 0; n < WAVE_HARMONIC_COUNT; ++n)
        if (!std::isfinite(wave.amplitudes[n]) || !std::isfinite(wave.phases[n]))
            std::abort();
    return 0;
}
