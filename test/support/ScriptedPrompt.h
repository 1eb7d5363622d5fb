#pragma once
// A Prompt for tests: records every message box and answers from a queue
// (with the box's first button when the queue is empty).

#include <deque>
#include <string>
#include <vector>

#include "platform/Prompt.h"

class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        std::string text;
        PromptIcon icon;
        PromptButtons buttons;
        std::string caption;
    };

    PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                      const std::string& caption) override;

    void QueueAnswer(PromptAnswer answer) { m_answers.push_back(answer); }
    const std::vector<Shown>& Messages() const { return m_shown; }
    // Forgets the boxes shown so far.
    void Clear() { m_shown.clear(); }
    std::vector<std::string> Texts() const;

private:
    std::deque<PromptAnswer> m_answers;
    std::vector<Shown> m_shown;
};

// Installs a ScriptedPrompt for the lifetime of the fixture member.
class ScopedScriptedPrompt : public ScriptedPrompt {
public:
    ScopedScriptedPrompt() : m_scope(*this) {}

private:
    ScopedService<Prompt> m_scope;
};
