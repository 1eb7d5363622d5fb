#pragma once
// Attaches itself to the command log for its lifetime and keeps every line,
// commands as "-> TEXT" and replies as "<- TEXT".

#include <string>
#include <vector>

#include "platform/CommandLog.h"

class RecordingCommandLog : public CommandLogSink {
public:
    RecordingCommandLog() { CommandLog::Attach(this); }
    ~RecordingCommandLog() override { CommandLog::Detach(this); }

    void LogCommandText(const std::string& text, bool sent) override
    {
        m_lines.push_back((sent ? "-> " : "<- ") + text);
        if (sent)
            m_sent.push_back(text);
    }
    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::vector<std::string>& Sent() const { return m_sent; }
    void Clear()
    {
        m_lines.clear();
        m_sent.clear();
    }

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_sent;
};
