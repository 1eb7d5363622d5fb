#pragma once
// The one-second rhythm of a DO-160 run, kept against the monotonic clock:
// tick k aims at start + k periods, never at "one period after the last
// tick", so the time a tick's I/O takes does not add up over a 30-minute
// test. A tick that overruns one or more marks does not make the missed
// ticks fire in a burst: the next tick waits for the next mark still ahead,
// as a window timer coalesces its messages.

#include <atomic>
#include <cstdint>
#include <functional>

class Clock;

class CDo160TickSchedule {
public:
    explicit CDo160TickSchedule(uint32_t periodMs = 1000) : m_period(periodMs) {}

    // The marks count from now (a Clock tick count in milliseconds).
    void Start(uint32_t now);
    // Milliseconds from now until the next mark; 0 when it has passed.
    uint32_t DelayToNext(uint32_t now) const;
    // Records that the tick of the next mark finished at now and moves on to
    // the first mark after now (at least the following one).
    void TakeTick(uint32_t now);
    // The mark the next tick aims at, in milliseconds after the start.
    uint64_t NextMarkOffset() const { return m_nextMark * m_period; }

private:
    uint32_t m_period;
    uint32_t m_start = 0;
    uint64_t m_nextMark = 1;
};

// Calls tick on every mark of a schedule started now until it returns true
// or stop becomes set; waits on the clock in slices of at most 100 ms so a
// stop request is seen quickly. Returns true when tick ended the loop.
bool RunOnSchedule(Clock& clock, CDo160TickSchedule& schedule, const std::function<bool()>& tick,
                   const std::atomic<bool>* stop = nullptr);
