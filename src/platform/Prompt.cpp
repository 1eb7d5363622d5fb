/*
 * A prompt for programs without windows: the text goes to standard error and the answer is the one
 * a user would give by accepting the box's first button. FirstButtonOf maps each button set to
 * that answer.
 */
#include "platform/Prompt.h"

#include <cstdio>

// For example, YesNoCancel gives Yes and RetryCancel gives Retry, so a confirmation printed on
// standard error is always answered as accepted.
PromptAnswer FirstButtonOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::RetryCancel:
        return PromptAnswer::Retry;
    }
    // Reached only for a value outside the enumerators.
    return PromptAnswer::Ok;
}

PromptAnswer StderrPrompt::Show(const std::string& text, PromptIcon, PromptButtons buttons, const std::string& caption)
{
    if (!caption.empty())
        std::fprintf(stderr, "%s: ", caption.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    return FirstButtonOf(buttons);
}

Prompt& Prompt::Fallback()
{
    static StderrPrompt prompt;
    return prompt;
}
