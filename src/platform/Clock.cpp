/*
 * SystemClock reads the steady clock in milliseconds truncated to 32 bits, so ticks wrap about
 * every 49.7 days, and it sleeps only for positive waits. FakeClock::Sleep records every request,
 * zero and negative included, but advances time only by positive ones; Fallback hands out one
 * shared SystemClock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

uint32_t SystemClock::NowTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::tm SystemClock::LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void FakeClock::Sleep(int milliseconds)
{
    m_sleeps.push_back(milliseconds);
    if (milliseconds > 0)
        Advance(milliseconds);
}

Clock& Clock::Fallback()
{
    static SystemClock clock;
    return clock;
}
