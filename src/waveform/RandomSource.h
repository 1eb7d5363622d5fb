#pragma once
// Where the waveform modifiers take their noise from: integers 0 to 32767.
// The program reseeds it from the clock each time it applies the modifiers;
// tests install a source with a known sequence.

#include <random>

class CRandomSource {
public:
    static constexpr int MAX_VALUE = 32767;

    virtual ~CRandomSource() = default;
    // Called once at the start of each application of the modifiers.
    virtual void Reseed() {}
    // The next integer, 0 to MAX_VALUE.
    virtual int Next() = 0;
};

class CClockRandomSource : public CRandomSource {
public:
    void Reseed() override;
    int Next() override;

private:
    std::mt19937 m_engine;
    std::uniform_int_distribution<int> m_distribution{0, MAX_VALUE};
};
