/*
 * Checks the in-place Fft on equal-length real and imaginary vectors, which returns false when it
 * will not transform them. The cases are an impulse, a constant, and a sum of sinusoids compared
 * bin by bin with a directly summed transform. A forward-then-inverse round trip must return the
 * input. Sizes it refuses must leave the inputs untouched.
 */
#include "waveform/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

// With one nonzero input at index 1, bin k is just w^k, so the four outputs expose the twiddle
// angle and must match cos and sin of this theta rather than of pi/2.
TEST(Fft, UsesTheProgramsBaseAngle)
{
    // N = 4, an impulse at index 1: X = [1, w, -1, -w] with w = e^(-i*theta)
    // and theta = 6.28319256 / 4 (not pi / 2).
    std::vector<double> re{0, 1, 0, 0};
    std::vector<double> im(4, 0.0);
    ASSERT_TRUE(Fft(re, im));
    const double theta = 6.28319256 / 4;
    const double expectedRe[] = {1, std::cos(theta), -1, -std::cos(theta)};
    const double expectedIm[] = {0, -std::sin(theta), 0, std::sin(theta)};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(re[k], expectedRe[k]) << k;
        EXPECT_DOUBLE_EQ(im[k], expectedIm[k]) << k;
    }
    EXPECT_NE(re[1], std::cos(std::numbers::pi / 2));
}

TEST(Fft, ImpulseAndConstantAreExact)
{
    std::vector<double> re(1024, 0.0), im(1024, 0.0);
    re[0] = 1;
    ASSERT_TRUE(Fft(re, im));
    for (size_t k = 0; k < re.size(); ++k) {
        // Only index 0 is nonzero and its factor is 1 in every bin, so each bin must equal 1
        // exactly, not within a tolerance.
        ASSERT_EQ(re[k], 1) << k;
        ASSERT_EQ(im[k], 0) << k;
    }

    std::fill(re.begin(), re.end(), 1.0);
    std::fill(im.begin(), im.end(), 0.0);
    ASSERT_TRUE(Fft(re, im));
    EXPECT_EQ(re[0], 1024);
    for (size_t k = 1; k < re.size(); ++k) {
        ASSERT_EQ(re[k], 0) << k;
        ASSERT_EQ(im[k], 0) << k;
    }
}

// Expected peaks: the 0.5 offset sums to 0.5 x 1024 = 512 in bin 0, cos(5t) puts 1024 / 2 = 512 in
// bin 5, and 0.25 sin(12t + 1) puts 0.25 x 512 = 128 in bin 12.
TEST(Fft, KnownSignalMatchesTheDiscreteFourierTransform)
{
    // 0.5 + cos(5 t) + 0.25 sin(12 t + 1) over one period of 1024 samples.
    const size_t n = 1024;
    std::vector<double> re(n), im(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        const double t = 2 * std::numbers::pi * static_cast<double>(k) / n;
        re[k] = 0.5 + std::cos(5 * t) + 0.25 * std::sin(12 * t + 1);
    }
    const std::vector<double> input = re;
    ASSERT_TRUE(Fft(re, im));

    // The reference reduces bin * k modulo n so every angle given to std::polar stays in [0, 2
    // pi).
    for (size_t bin = 0; bin < n; ++bin) {
        std::complex<double> exact = 0;
        for (size_t k = 0; k < n; ++k)
            exact += input[k] * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(bin * k % n) / n);
        ASSERT_NEAR(re[bin], exact.real(), 0.02) << bin;
        ASSERT_NEAR(im[bin], exact.imag(), 0.02) << bin;
    }
    EXPECT_NEAR(re[0], 512, 1e-9);
    EXPECT_NEAR(std::abs(std::complex<double>(re[5], im[5])), 512, 0.01);
    EXPECT_NEAR(std::abs(std::complex<double>(re[12], im[12])), 128, 0.01);
}

TEST(Fft, InverseUndoesForward)
{
    const size_t n = 1024;
    std::vector<double> re(n), im(n);
    for (size_t k = 0; k < n; ++k) {
        re[k] = std::sin(0.37 * static_cast<double>(k)) + static_cast<double>(k % 7) * 0.1;
        im[k] = std::cos(0.11 * static_cast<double>(k));
    }
    const std::vector<double> re0 = re, im0 = im;
    ASSERT_TRUE(Fft(re, im));
    // The round trip returns the input within 1e-3, so the inverse call as a whole undoes the
    // forward transform's gain of n.
    ASSERT_TRUE(Fft(re, im, true));
    for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(re[k], re0[k], 1e-3) << k;
        ASSERT_NEAR(im[k], im0[k], 1e-3) << k;
    }
}

TEST(Fft, RefusesSizesItCannotTransform)
{
    struct {
        size_t realSize;
        size_t imagSize;
    } const cases[] = {{6, 6}, {0, 0}, {8, 4}};
    for (const auto& c : cases) {
        std::vector<double> re(c.realSize, 2.0), im(c.imagSize, 3.0);
        // A length of 6, an empty pair and unequal lengths must each return false and leave both
        // vectors as they were; a single element is accepted and comes back unchanged.
        EXPECT_FALSE(Fft(re, im)) << c.realSize;
        EXPECT_EQ(re, std::vector<double>(c.realSize, 2.0));
        EXPECT_EQ(im, std::vector<double>(c.imagSize, 3.0));
    }
    std::vector<double> one{4.0}, zero{0.0};
    EXPECT_TRUE(Fft(one, zero));
    EXPECT_EQ(one[0], 4.0);
}

} // namespace
