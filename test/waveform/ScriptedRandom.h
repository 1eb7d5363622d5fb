#pragma once
// A random source for tests: repeats a fixed sequence and counts its use.

#include <vector>

#include "waveform/RandomSource.h"

class ScriptedRandom : public CRandomSource {
public:
    explicit ScriptedRandom(std::vector<int> values) : m_values(std::move(values)) {}

    void Reseed() override
    {
        ++reseeds;
        m_next = 0;
    }
    int Next() override
    {
        ++draws;
        const int value = m_values[m_next];
        m_next = (m_next + 1) % m_values.size();
        return value;
    }

    int reseeds = 0;
    int draws = 0;

private:
    std::vector<int> m_values;
    size_t m_next = 0;
};
