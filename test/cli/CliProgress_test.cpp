// Progress of long commands on standard error: silent for the first 2 s, then
// one line rewritten in place on a terminal or a line every 5 s elsewhere,
// nothing with --quiet; and the hook in a command (log) end to end.
#include <gtest/gtest.h>

#include <sstream>

#include "CliProgress.h"
#include "CliRun.h"
#include "ScopedWorkingDirectory.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

class CliProgress : public testing::Test {
protected:
    // Configure is shared setting, so it is reset here so one test's quiet or terminal choice
    // cannot reach the next.
    ~CliProgress() override { CCliProgress::Configure(false, false); }
    FakeClock m_clock;
    // While the fixture lives, m_clock serves as the Clock, so the test moves time by hand.
    ScopedService<Clock> m_clockScope{m_clock};
};

TEST_F(CliProgress, ShowsOnATerminalInAFileOrNotAtAll)
{
    struct Case {
        const char* what;
        bool quiet;
        bool terminal;
        const char* shown;
    };
    const Case cases[] = {
        {"terminal", false, true,
         "\rwaveform: 20%, 2 s\rwaveform: 30%, 3 s\rwaveform: 40%, 4 s\rwaveform: 100%, 10 s\n"},
        {"file", false, false, "waveform: 20%, 2 s\nwaveform: 100%, 10 s\n"},
        {"quiet", true, true, ""},
    };
    for (const Case& c : cases) {
        CCliProgress::Configure(c.quiet, c.terminal);
        std::ostringstream err;
        {
            const uint32_t start = m_clock.NowTicks();
            CCliProgress progress(err, "waveform");
            for (const int seconds : {0, 1, 2, 3, 4, 10}) {
                // Advances by the difference so the clock reads exactly start plus the given
                // seconds. In the file case this yields lines at 2 s and at 10 s, with 3 s and 4 s
                // falling inside the 5 s gap.
                m_clock.Advance(static_cast<int>(start + seconds * 1000 - m_clock.NowTicks()));
                progress.Report(seconds, 10);
            }
        }
        // The inner braces destroy progress before the stream is read.
        EXPECT_EQ(err.str(), c.shown) << c.what;
    }
}

TEST_F(CliProgress, AnUnknownEndShowsTheTimeAndAShorterLineIsWipedClean)
{
    CCliProgress::Configure(false, true);
    std::ostringstream err;
    {
        CCliProgress progress(err, "transient");
        m_clock.Advance(2000);
        progress.Report(2, 4);
        m_clock.Advance(1000);
        // A total of 0 means an unknown end, so only the time is shown. "transient: 3 s" is padded
        // with five spaces to the 19 characters of the earlier "transient: 50%, 2 s".
        progress.Report(3, 0);
    }
    EXPECT_EQ(err.str(), "\rtransient: 50%, 2 s\rtransient: 3 s     \n");
}

TEST_F(CliProgress, LogReportsItsMeasurementsUnlessQuiet)
{
    ScopedEnvironment dataDir{"ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR};
    ScopedWorkingDirectory folder;
    const std::vector<std::string> args{"--simulator", "log", "--interval", "1", "--count", "10", "--meas-log",
                                        "M.mlg"};
    const CliRun run = RunTool(args);
    ASSERT_EQ(run.exit, 0) << run.err;
    // Not a terminal, so lines come at 2 s and 5 s later, at 7 s.
    EXPECT_EQ(run.err, "log: 30%, 2 s\nlog: 80%, 7 s\n");
    std::vector<std::string> quiet{"--quiet"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    const CliRun quietRun = RunTool(quiet);
    ASSERT_EQ(quietRun.exit, 0) << quietRun.err;
    EXPECT_EQ(quietRun.err, "");
}

} // namespace
