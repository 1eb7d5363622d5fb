#include <gtest/gtest.h>

#include "do160/Do160TickSchedule.h"
#include "platform/Clock.h"

namespace {

// Each tick takes a given time; the ticks still start on the second marks.
TEST(Do160TickSchedule, TicksAimAtTheSecondMarksWhateverTheWorkTakes)
{
    struct Case {
        std::vector<int> work; // milliseconds each tick takes
        std::vector<uint32_t> starts;
    };
    const Case cases[] = {
        // Slow I/O in every tick does not push the following ticks back.
        {{400, 400, 400, 400}, {1000, 2000, 3000, 4000}},
        {{999, 0, 999}, {1000, 2000, 3000}},
        // A tick that overruns marks (a question answered late) skips them
        // instead of firing the missed ticks in a burst.
        {{3, 2500, 0, 1000}, {1000, 2000, 5000, 6000}},
        {{1000, 0}, {1000, 3000}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        clock.Advance(123456);
        const uint32_t origin = clock.NowTicks();
        CDo160TickSchedule schedule;
        std::vector<uint32_t> starts;
        size_t index = 0;
        const bool finished = RunOnSchedule(clock, schedule, [&] {
            starts.push_back(clock.NowTicks() - origin);
            clock.Advance(c.work[index]);
            return ++index == c.work.size();
        });
        EXPECT_TRUE(finished);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(Do160TickSchedule, DelayCountsAcrossTheTickCounterWrap)
{
    CDo160TickSchedule schedule;
    schedule.Start(0xFFFFFF00u);
    EXPECT_EQ(schedule.DelayToNext(0xFFFFFF00u), 1000u);
    EXPECT_EQ(schedule.DelayToNext(0x00000010u), 1000u - 0x110u);
    schedule.TakeTick(0x00000300u); // 0x400 ms after the start: the next mark is 2 s
    EXPECT_EQ(schedule.NextMarkOffset(), 2000u);
    EXPECT_EQ(schedule.DelayToNext(0x00000300u), 2000u - 0x400u);
}

TEST(Do160TickSchedule, StopRequestEndsTheWait)
{
    FakeClock clock;
    CDo160TickSchedule schedule;
    std::atomic<bool> stop{false};
    int ticks = 0;
    EXPECT_FALSE(RunOnSchedule(clock, schedule, [&] {
        if (++ticks == 3)
            stop = true;
        return false;
    }, &stop));
    EXPECT_EQ(ticks, 3);
    // Waits come in slices of at most 100 ms so the stop is seen at once.
    for (int sleep : clock.Sleeps())
        EXPECT_LE(sleep, 100);
}

} // namespace
