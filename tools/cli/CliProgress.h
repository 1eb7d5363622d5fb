#pragma once
// Progress of a long command on standard error, so that standard output
// stays the command's result for scripts. Nothing shows for the first 2 s (a
// quick command stays silent); after that, on a terminal one line that is
// rewritten in place, elsewhere (a log file, a pipe) a line every 5 s. With
// --quiet nothing shows at all. Time comes from the program's clock.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/Progress.h"

class CCliProgress {
public:
    // How progress shows in this run (RunCli sets it from --quiet and
    // whether standard error is a terminal).
    static void Configure(bool quiet, bool terminal);

    CCliProgress(std::ostream& err, std::string what);
    ~CCliProgress();
    CCliProgress(const CCliProgress&) = delete;
    CCliProgress& operator=(const CCliProgress&) = delete;

    // done of total (seconds, steps, percent); total <= 0 when the end is
    // not known, which shows the time so far only.
    void Report(double done, double total);

private:
    std::ostream& m_err;
    std::string m_what;
    uint32_t m_start;
    uint32_t m_lastShown = 0;
    bool m_shown = false;
    size_t m_lineLength = 0;
};

// The "Please Wait" window of the core's long transfers (a waveform over a
// serial line) as command-line progress.
class CliProgressWindow : public ProgressWindow {
public:
    explicit CliProgressWindow(std::ostream& err) : m_err(err) {}
    void Open(int estimatedSeconds) override;
    void SetPercent(int percent) override;
    void Close() override;
    bool IsOpen() const override { return m_progress != nullptr; }

private:
    std::ostream& m_err;
    std::unique_ptr<CCliProgress> m_progress;
};
