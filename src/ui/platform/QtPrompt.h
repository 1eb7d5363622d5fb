#pragma once
// Message boxes of the core shown with QMessageBox.

#include <functional>

#include "platform/Prompt.h"

class QWidget;

class QtPrompt : public Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    // Runs before every box, for example to show a hidden main window first.
    void SetBeforeShow(std::function<void()> hook) { m_beforeShow = std::move(hook); }
    PromptAnswer Show(const std::string& text, PromptIcon icon, PromptButtons buttons,
                      const std::string& caption) override;

private:
    QWidget* m_parent;
    std::function<void()> m_beforeShow;
};
