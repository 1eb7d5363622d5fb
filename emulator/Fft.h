#pragma once
// In-place radix-2 fast Fourier transform (forward, unscaled).

#include <complex>
#include <vector>

// data.size() must be a power of two.
void Fft(std::vector<std::complex<double>>& data);
