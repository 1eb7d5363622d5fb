#pragma once
// The arbitrary waveform data set that the waveform editor works on: one
// period as 1024 time samples and as its first 50 harmonics, plus the
// settings that travel with it in a *.wfm file.

#include <array>
#include <cstdint>
#include <string>

constexpr int WAVE_SAMPLE_COUNT = 1024;
constexpr int WAVE_HARMONIC_COUNT = 50;

// Edit and display modes: which form is the master, which form is shown.
enum WaveformMode : int32_t {
    WAVE_MODE_SAMPLES = 0,
    WAVE_MODE_HARMONICS = 1,
};

struct WaveformData {
    // Sample k at phase k/1024 of the period, relative to a peak of 1.
    std::array<double, WAVE_SAMPLE_COUNT> samples{};
    // Index = harmonic number; index 0 is the dc term.
    std::array<double, WAVE_HARMONIC_COUNT> amplitudes{};
    std::array<double, WAVE_HARMONIC_COUNT> phases{}; // degrees
    // Only carried through files; the editor never changes it.
    std::string name = "Untitled";
    int32_t editMode = WAVE_MODE_SAMPLES;
    int32_t displayMode = WAVE_MODE_SAMPLES;
    double scale = 100;     // percent, 0 .. 200
    double clipLevel = 100; // percent, 0 .. 150
    double noise = 0;       // percent, 0 .. 100

    bool operator==(const WaveformData&) const = default;
};
