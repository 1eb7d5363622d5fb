#pragma once
// Watches the message boxes shown during its lifetime: each still goes to the
// prompt installed before, and the watch notes whether a warning or an error
// was among them. A caller that runs steps which report their own failures
// (the driver's fetches show theirs) learns this way that one failed.

#include "platform/Prompt.h"

class PromptWatch : public Prompt {
public:
    PromptWatch() = default;
    PromptWatch(const PromptWatch&) = delete;
    PromptWatch& operator=(const PromptWatch&) = delete;

    PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                      const std::string& caption) override
    {
        if (icon == PromptIcon::Warning || icon == PromptIcon::Error)
            m_sawFailure = true;
        return m_shown.Show(text, icon, buttons, caption);
    }
    bool SawFailure() const { return m_sawFailure; }

private:
    Prompt& m_shown = Service<Prompt>::Get(); // taken before the watch installs itself
    bool m_sawFailure = false;
    ScopedService<Prompt> m_scope{*this};
};
