/*
 * Records each box shown and answers from the queued answers in order; once the queue is empty, it
 * answers with the box's first button.
 */
#include "ScriptedPrompt.h"

PromptAnswer ScriptedPrompt::Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                                  const std::string& caption)
{
    m_shown.push_back({text, icon, buttons, caption});
    if (m_answers.empty())
        return FirstButtonOf(buttons);
    const PromptAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompt::Texts() const
{
    std::vector<std::string> texts;
    for (const Shown& shown : m_shown)
        texts.push_back(shown.text);
    return texts;
}
