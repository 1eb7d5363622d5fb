#pragma once
// The one exception type for instrument and I/O failures: an error number
// (a session status, see IoStatus.h) and a message text.
//
// The original convention threw it by pointer and had the catcher delete it;
// here it is thrown by value and caught by reference, which gives the same
// single owner without a delete to forget.

#include <exception>
#include <string>

#include "platform/Prompt.h"

class CAcSrcException : public std::exception {
public:
    CAcSrcException(int number, std::string message) : m_number(number), m_message(std::move(message)) {}

    int GetNumber() const { return m_number; }
    const std::string& GetMessage() const { return m_message; }
    void SetMessage(std::string message) { m_message = std::move(message); }
    // The message becomes prefix, one blank, old message.
    void PrependMessage(const std::string& prefix) { m_message = prefix + " " + m_message; }

    const char* what() const noexcept override { return m_message.c_str(); }

    // Shows the message in a message box with the given buttons (a warning
    // icon, as the framework gives boxes without one) and returns the answer.
    PromptAnswer ReportError(PromptButtons buttons = PromptButtons::Ok) const
    {
        return ShowPrompt(m_message, PromptIcon::Warning, buttons);
    }

private:
    int m_number;
    std::string m_message;
};

// Turns any caught exception into a CAcSrcException: a foreign one becomes
// number 99 (EXC_FOREIGN) with its own text (at most 1000 characters); then
// the prefix is prepended in both cases. Call it inside a catch block.
CAcSrcException ToAcSrcException(std::exception_ptr caught, const std::string& prefix);
