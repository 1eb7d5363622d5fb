#pragma once
// The two conversions between the forms of the waveform data set.
//
// Harmonic n stands for amplitude * sin(phase + n * 2*pi * k / 1024), phase
// in degrees. The FFT bin of such a sine has the angle phase - 90 degrees,
// so the forward conversion adds 90 degrees to the bin angle (and wraps the
// result to -180 .. 180): a sine goes to harmonics and back unchanged.
//
// The dc term (index 0) is the signed mean of the samples, so that a
// waveform with an offset also survives the round trip.

#include "waveform/WaveformData.h"

class CRandomSource;

// Samples (with the scale, half the noise and the clip level applied) to
// amplitudes and phases of harmonics 0 to 49. Returns false, with the data
// unchanged, when the FFT cannot allocate its working arrays.
bool SamplesToHarmonics(WaveformData& data, CRandomSource& random);

// Harmonics 0 to 49 to samples, normalised by the largest magnitude that any
// partial sum reaches, so the waveform peaks near 1; all-zero harmonics give
// all-zero samples.
void HarmonicsToSamples(WaveformData& data);
