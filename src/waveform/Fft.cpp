/*
 * Copies the spans into working vectors, builds one twiddle base per stage, runs the butterflies
 * and reorders the bit-reversed result. It then writes back, scaled by 1/N for the inverse; the
 * spans are written only at that last step, so every failure return leaves them untouched.
 */
#include "waveform/Fft.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "platform/Prompt.h"

namespace {

constexpr double kFullTurn = 6.28319256;

// n & (n - 1) clears the lowest set bit, so it is zero only when a single bit is set; 1024 passes,
// 1000 and 0 fail.
bool IsPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

} // namespace

bool Fft(std::span<double> real, std::span<double> imag, bool inverse)
{
    const size_t n = real.size();
    if (imag.size() != n || !IsPowerOfTwo(n))
        return false;
    // stages becomes log2(n), for example 10 for 1024; for n = 1 there are no stages and the data
    // come back unchanged.
    size_t stages = 0;
    while ((size_t{1} << stages) < n)
        ++stages;

    std::vector<double> re, im, twiddleCos, twiddleSin;
    try {
        re.assign(real.begin(), real.end());
        im.assign(imag.begin(), imag.end());
        twiddleCos.resize(stages);
        twiddleSin.resize(stages);
    } catch (const std::bad_alloc&) {
        ShowPrompt("Failed to allocate memory for FFT arrays", PromptIcon::Error, PromptButtons::Ok, "Setup FFT");
        return false;
    }

    // Stage s spans n >> s points, so its base angle is theta * 2^s; each base is the double angle
    // of the previous one (cos 2a = c^2 - s^2, sin 2a = 2cs).
    if (stages > 0) {
        const double theta = kFullTurn / static_cast<double>(n);
        twiddleCos[0] = std::cos(theta);
        twiddleSin[0] = inverse ? std::sin(theta) : -std::sin(theta);
        for (size_t s = 1; s < stages; ++s) {
            const double c = twiddleCos[s - 1];
            const double si = twiddleSin[s - 1];
            twiddleCos[s] = c * c - si * si;
            twiddleSin[s] = 2 * c * si;
        }
    }

    for (size_t s = 0; s < stages; ++s) {
        const size_t span = n >> s;
        const size_t half = span / 2;
        double wRe = 1;
        double wIm = 0;
        // For offset j within each block, w equals the stage base raised to the power j; it
        // advances by one rotation after every block sharing that j has been processed.
        for (size_t j = 0; j < half; ++j) {
            for (size_t block = 0; block < n; block += span) {
                const size_t a = block + j;
                const size_t b = a + half;
                // In each butterfly, a receives the sum and b receives the difference rotated by
                // w.
                const double dRe = re[a] - re[b];
                const double dIm = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                re[b] = wRe * dRe - wIm * dIm;
                im[b] = wRe * dIm + wIm * dRe;
            }
            const double nextRe = wRe * twiddleCos[s] - wIm * twiddleSin[s];
            wIm = wRe * twiddleSin[s] + wIm * twiddleCos[s];
            wRe = nextRe;
        }
    }

    // Bit-reversed order to natural order.
    for (size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits reversed, counted up by adding one from the top bit down with
        // carry; for n = 8, i = 1 gives j = 4 and i = 3 gives j = 6.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // The test i < j swaps each pair only once.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }

    const double scale = inverse ? 1.0 / static_cast<double>(n) : 1.0;
    for (size_t i = 0; i < n; ++i) {
        real[i] = re[i] * scale;
        imag[i] = im[i] * scale;
    }
    return true;
}
