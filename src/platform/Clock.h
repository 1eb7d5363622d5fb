#pragma once
// Time as the program sees it: a millisecond tick count, fixed waits and the
// local calendar time. Tests install a FakeClock so the 150 ms, 1500 ms and
// 10 s waits of the instrument sequences cost nothing and can be asserted.

#include <cstdint>
#include <ctime>
#include <vector>

#include "platform/Service.h"

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowTicks() = 0; // milliseconds, wraps like a tick counter
    virtual void Sleep(int milliseconds) = 0;
    virtual std::tm LocalTime() = 0;
    static Clock& Fallback();
};

class SystemClock : public Clock {
public:
    uint32_t NowTicks() override;
    void Sleep(int milliseconds) override;
    std::tm LocalTime() override;
};

// Time stands still until Sleep or Advance moves it; every Sleep is recorded.
class FakeClock : public Clock {
public:
    uint32_t NowTicks() override { return m_now; }
    void Sleep(int milliseconds) override;
    std::tm LocalTime() override { return m_localTime; }

    void Advance(int milliseconds) { m_now += static_cast<uint32_t>(milliseconds); }
    void SetLocalTime(const std::tm& time) { m_localTime = time; }
    const std::vector<int>& Sleeps() const { return m_sleeps; }

private:
    uint32_t m_now = 0;
    std::tm m_localTime{};
    std::vector<int> m_sleeps;
};

inline Clock& CurrentClock() { return Service<Clock>::Get(); }
