/*
 * Computes a forward DFT in place with e^(-2 pi i k / n) twiddles and no 1/n scaling. It first
 * puts the samples in bit-reversed order, then merges transforms of doubling length, log2 n passes
 * in all.
 */
#include "Fft.h"

#include <cmath>
#include <utility>

void Fft(std::vector<std::complex<double>>& data)
{
    const size_t n = data.size();
    // j is i bit-reversed, kept by adding one from the top bit down: for n = 8, i = 1 gives j = 4
    // and i = 3 gives j = 6.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once.
        if (i < j)
            std::swap(data[i], data[j]);
    }
    constexpr double kPi = 3.14159265358979323846;
    // Each pass combines two length/2 transforms per block; w steps through the length-th roots of
    // unity.
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2 * kPi / static_cast<double>(length);
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[i + k];
                const std::complex<double> odd = data[i + k + length / 2] * w;
                data[i + k] = even + odd;
                data[i + k + length / 2] = even - odd;
                w *= unit;
            }
        }
    }
}
