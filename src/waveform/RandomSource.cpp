/*
 * Seeds the Mersenne Twister from the high-resolution clock and draws uniform integers 0 to
 * MAX_VALUE.
 */
#include "waveform/RandomSource.h"

#include <chrono>

void CClockRandomSource::Reseed()
{
    m_engine.seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    m_distribution.reset();
}

int CClockRandomSource::Next() { return m_distribution(m_engine); }
