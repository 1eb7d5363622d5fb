#pragma once
// The message boxes of the core on the command line. Nothing answers a
// question on the user's behalf: on a terminal the question is asked and y
// or n read from it; otherwise the answer is No, unless the user gave --yes.
// A message without a choice is printed and goes on.

#include <istream>
#include <ostream>

#include "platform/Prompt.h"

class CCliQuestionPrompt : public Prompt {
public:
    // Texts and questions go to err; terminal is the user's terminal (null
    // when standard input is not one); yes is --yes.
    CCliQuestionPrompt(std::ostream& err, std::istream* terminal, bool yes)
        : m_err(err), m_terminal(terminal), m_yes(yes)
    {
    }
    PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                      const std::string& caption) override;

private:
    bool AskTerminal();

    std::ostream& m_err;
    std::istream* m_terminal;
    bool m_yes;
};
