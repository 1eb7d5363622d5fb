#pragma once
// Message boxes. The core shows a text through the installed Prompt; the GUI
// installs a QMessageBox implementation, the command line one that prints on
// standard error, tests a scripted one.

#include <string>

#include "platform/Service.h"

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class Prompt {
public:
    virtual ~Prompt() = default;
    // An empty caption means the program's title.
    virtual PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                              const std::string& caption) = 0;
    static Prompt& Fallback();
};

// Prints the text on standard error and answers with the box's first button.
class StderrPrompt : public Prompt {
public:
    PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                      const std::string& caption) override;
};

PromptAnswer FirstButtonOf(PromptButtons buttons);

inline PromptAnswer ShowPrompt(const std::string& text, PromptIcon icon = PromptIcon::Warning,
                               PromptButtons buttons = PromptButtons::Ok, const std::string& caption = {})
{
    return Service<Prompt>::Get().Show(text, icon, buttons, caption);
}
