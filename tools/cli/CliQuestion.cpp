/*
 * Answers the core's prompts on the command line. Show prints the text on the error stream, and a
 * plain message returns Ok at once. A question is answered Yes by --yes; otherwise it is asked on
 * the terminal when there is one, and it is answered No when there is none. ChoiceOf maps each
 * button set to the pair of answers that stand for yes and no.
 */
#include "CliQuestion.h"

#include <string>

namespace {

struct Choice {
    PromptAnswer yes;
    PromptAnswer no;
};

// OkCancel and RetryCancel answer with their own buttons. Every other set falls back to Yes and
// No, so Cancel is never chosen for YesNoCancel.
Choice ChoiceOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OkCancel:
        return {PromptAnswer::Ok, PromptAnswer::Cancel};
    case PromptButtons::RetryCancel:
        return {PromptAnswer::Retry, PromptAnswer::Cancel};
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
    case PromptButtons::Ok:
        break;
    }
    return {PromptAnswer::Yes, PromptAnswer::No};
}

std::string Lowered(std::string text)
{
    // Blanks, tabs and carriage returns are stripped at both ends, so " Y\r" from a CR-LF line
    // reads as "y". Only ASCII letters are lowered.
    const size_t first = text.find_first_not_of(" \t\r");
    const size_t last = text.find_last_not_of(" \t\r");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

PromptAnswer CCliQuestionPrompt::Show(const std::string& text, PromptIcon, PromptButtons buttons, const std::string&)
{
    m_err << text << '\n';
    if (buttons == PromptButtons::Ok)
        return PromptAnswer::Ok;
    const Choice choice = ChoiceOf(buttons);
    // --yes is checked before the terminal, so it answers even when someone could be asked.
    if (m_yes) {
        m_err << "(answered Yes: --yes)\n";
        return choice.yes;
    }
    if (m_terminal)
        return AskTerminal() ? choice.yes : choice.no;
    m_err << "(answered No; --yes answers Yes)\n";
    return choice.no;
}

// Until the user answers y or n; the end of the input is No.
bool CCliQuestionPrompt::AskTerminal()
{
    m_err << "[y/n] " << std::flush;
    // Reads whole lines until one is y, yes, n or no in any case. The end of input or a read error
    // leaves the loop, and the answer is No.
    for (std::string line; std::getline(*m_terminal, line);) {
        const std::string answer = Lowered(line);
        if (answer == "y" || answer == "yes")
            return true;
        if (answer == "n" || answer == "no")
            return false;
        m_err << "Please answer y or n: " << std::flush;
    }
    m_err << "\n(no answer: No)\n";
    return false;
}
