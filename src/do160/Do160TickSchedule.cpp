/*
 * Runs a callback on a fixed millisecond grid anchored at Start: DelayToNext measures the wait to
 * the current mark, and TakeTick advances the mark after each tick; RunOnSchedule calls them in
 * that order.
 */
#include "do160/Do160TickSchedule.h"

#include <algorithm>

#include "platform/Clock.h"

void CDo160TickSchedule::Start(uint32_t now)
{
    m_start = now;
    m_nextMark = 1;
}

uint32_t CDo160TickSchedule::DelayToNext(uint32_t now) const
{
    // Unsigned differences keep working when the tick count wraps.
    const uint64_t elapsed = static_cast<uint32_t>(now - m_start);
    const uint64_t target = NextMarkOffset();
    return elapsed >= target ? 0 : static_cast<uint32_t>(target - elapsed);
}

void CDo160TickSchedule::TakeTick(uint32_t now)
{
    const uint64_t elapsed = static_cast<uint32_t>(now - m_start);
    // With a period of 1000, a tick for mark 1 that ends at elapsed 3500 gives max(2, 4) = 4, so
    // marks 2 and 3 are skipped.
    m_nextMark = std::max(m_nextMark + 1, elapsed / m_period + 1);
}

bool RunOnSchedule(Clock& clock, CDo160TickSchedule& schedule, const std::function<bool()>& tick,
                   const std::atomic<bool>* stop)
{
    schedule.Start(clock.NowTicks());
    while (!(stop && stop->load())) {
        const uint32_t delay = schedule.DelayToNext(clock.NowTicks());
        if (delay > 0) {
            clock.Sleep(static_cast<int>(std::min<uint32_t>(delay, 100)));
            continue;
        }
        const bool finished = tick();
        schedule.TakeTick(clock.NowTicks());
        if (finished)
            return true;
    }
    return false;
}
