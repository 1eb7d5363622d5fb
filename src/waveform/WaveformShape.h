#pragma once
// The basic shapes a new arbitrary waveform starts from, in the two forms of
// the data set: time samples and harmonics.

#include <span>

#include "waveform/WaveformData.h"

// The items of the "New Arbitrary Waveform" shape list, in list order.
enum class WaveShape : int {
    Sine = 0,
    Triangle = 1,
    Square = 2,
    Pulse = 3,       // parameter: duty cycle in percent, at most 50
    SteppedSine = 4, // parameter: number of steps
};

enum class ShapeForm { Samples, Harmonics };

// One period into samples (N = samples.size()).
void GenerateShapeSamples(WaveShape shape, double parameter, std::span<double> samples);
// The shape's harmonic series; every phase is 0.
void GenerateShapeHarmonics(WaveShape shape, std::span<double> amplitudes, std::span<double> phases);
// Fills the data set's samples or harmonics; the other form is left alone.
void GenerateShape(WaveShape shape, ShapeForm form, double parameter, WaveformData& data);
