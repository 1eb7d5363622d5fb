#pragma once
// What the waveform editor shows and downloads: the stored data with the
// scale, noise and clip level applied. The stored data stay as they are.

#include <vector>

#include "waveform/WaveformData.h"

class CRandomSource;

enum class WaveXAxis { Samples, Degrees };

struct WavePoint {
    double x;
    double y;
};

// One point per sample (samples display) or per harmonic (harmonics
// display, data.displayMode): x is the index, or its angle in degrees in the
// Degrees mode. Samples: y = sample * scale + noise * (1 - 2r/32767) with a
// fresh r per point, limited to +-scale * clip. Harmonics: y = amplitude *
// scale.
std::vector<WavePoint> ApplyModifiers(const WaveformData& data, WaveXAxis axis, CRandomSource& random);
