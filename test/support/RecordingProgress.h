#pragma once
// A "Please Wait" window for tests: installs itself for its lifetime and
// records every call as "open N", "percent N" or "close".

#include <string>
#include <vector>

#include "platform/Progress.h"

class RecordingProgress : public ProgressWindow {
public:
    RecordingProgress() : m_previous(Service<ProgressWindow>::Install(this)) {}
    ~RecordingProgress() override { Service<ProgressWindow>::Install(m_previous); }
    RecordingProgress(const RecordingProgress&) = delete;
    RecordingProgress& operator=(const RecordingProgress&) = delete;

    void Open(int seconds) override
    {
        m_open = true;
        m_calls.push_back("open " + std::to_string(seconds));
    }
    void SetPercent(int percent) override { m_calls.push_back("percent " + std::to_string(percent)); }
    void Close() override
    {
        m_open = false;
        m_calls.push_back("close");
    }
    bool IsOpen() const override { return m_open; }

    // Pretends that another owner shows the window.
    void SetShown(bool shown) { m_open = shown; }
    const std::vector<std::string>& Calls() const { return m_calls; }

private:
    ProgressWindow* m_previous;
    bool m_open = false;
    std::vector<std::string> m_calls;
};
