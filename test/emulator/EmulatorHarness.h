#pragma once
// A GPIB-style host around one emulator on a fake clock: Send writes a
// program message with END, Query also reads the reply (without its newline),
// Errors drains the error queue.

#include <string>
#include <vector>

#include "AcSourceEmulator.h"
#include "platform/Clock.h"

class EmulatorHarness {
public:
    explicit EmulatorHarness(EmulatorConfig config = {}) : m_emulator(WithClock(config, m_clock)) {}

    CAcSourceEmulator& Emulator() { return m_emulator; }
    FakeClock& Clock() { return m_clock; }
    void Advance(int milliseconds) { m_clock.Advance(milliseconds); }

    void Send(const std::string& message) { m_emulator.Write(message, true); }

    // The whole reply to a query, without its newline; empty when none came.
    std::string Query(const std::string& message)
    {
        Send(message);
        return ReadReply();
    }

    std::string ReadReply()
    {
        std::string reply;
        if (!m_emulator.HasOutput())
            return reply;
        char buffer[65536];
        bool end = false;
        while (!end) {
            const size_t count = m_emulator.Read(buffer, sizeof buffer, end);
            reply.append(buffer, count);
            if (count == 0)
                break;
        }
        if (!reply.empty() && reply.back() == '\n')
            reply.pop_back();
        return reply;
    }

    double QueryNumber(const std::string& message) { return std::stod(Query(message)); }

    // Every error number in the queue, oldest first; the queue is left empty.
    std::vector<int> Errors()
    {
        std::vector<int> numbers;
        for (int guard = 0; guard < 100; ++guard) {
            const std::string reply = Query("SYST:ERR?");
            const int number = std::stoi(reply);
            if (number == 0)
                break;
            numbers.push_back(number);
        }
        return numbers;
    }

private:
    static EmulatorConfig WithClock(EmulatorConfig config, FakeClock& clock)
    {
        config.clock = &clock;
        return config;
    }

    FakeClock m_clock; // declared first: the emulator reads it on construction
    CAcSourceEmulator m_emulator;
};

inline EmulatorConfig ModelConfig(const std::string& model, int options = 0)
{
    EmulatorConfig config;
    config.model = model;
    config.options = options;
    return config;
}
