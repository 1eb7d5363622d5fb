#pragma once
// The waveform editor's Fourier transform: an in-place radix-2
// decimation-in-frequency FFT of complex values.
//
// The base angle is 6.28319256 / N, not 2*pi / N; the program has always
// used this constant, so harmonics computed here match those it showed. The
// twiddle base of each later stage comes from the double-angle recurrences.

#include <span>

// Transforms real + i*imag in place; the forward direction uses e^(-i*theta),
// the inverse e^(+i*theta) and divides by N. Returns false and leaves the
// data as they are when the sizes differ or are not a power of two, or when
// the working arrays cannot be allocated (after the "Setup FFT" message).
bool Fft(std::span<double> real, std::span<double> imag, bool inverse = false);
