// CLogFile's lock: a log another writer holds is waited for, within the
// patience, so that two programs logging into one file lose nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScopedWorkingDirectory.h"
#include "platform/LogFile.h"

namespace {

// A writer that holds the lock for less than the patience is waited for;
// one that keeps it longer is not.
TEST(LogFileLock, AShortHoldIsWaitedForALongOneIsNot)
{
    ScopedWorkingDirectory folder;
    for (const auto& [holdMs, opens] : {std::pair{300, true}, {2600, false}}) {
        CLogFile holder("held.mlg");
        ASSERT_TRUE(holder.Open());
        std::thread release([&holder, holdMs = holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            holder.Close();
        });
        CLogFile writer("held.mlg");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(writer.Open(), opens) << holdMs;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  started);
        release.join();
        if (opens) {
            EXPECT_GE(waited.count(), 250) << holdMs;
            EXPECT_EQ(writer.LastError(), "");
        } else {
            EXPECT_GE(waited.count(), 2000) << holdMs;
            EXPECT_EQ(writer.LastError(), "another program has held its lock for more than 2000 ms");
        }
    }
}

} // namespace
