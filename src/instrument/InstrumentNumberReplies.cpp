// Replies read where a number is expected: leniently for the program's
// windows, strictly for acsrc-cli (Instrument.h).

#include <cmath>

#include "instrument/Instrument.h"
#include "io/IoStatus.h"
#include "platform/Format.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The reply without the blanks and line ends around it.
std::string Trimmed(const std::string& reply)
{
    size_t first = 0;
    size_t last = reply.size();
    while (first < last && IsBlank(reply[first]))
        ++first;
    while (last > first && IsBlank(reply[last - 1]))
        --last;
    return reply.substr(first, last - first);
}

// The whole text one finite number; nothing otherwise.
bool ReadWholeNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    const char* end = nullptr;
    value = TextToDouble(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

[[noreturn]] void ThrowNotANumber(const std::string& text)
{
    // The reply goes to a terminal or a message box: control bytes are not
    // passed on.
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    throw CAcSrcException(IO_READ_FAILED, "the source answered \"" + shown + "\" where a number was expected");
}

} // namespace

double CInstrument::ReplyToDouble(const std::string& reply) const
{
    if (!m_strictNumbers)
        return TextToDouble(reply);
    const std::string text = Trimmed(reply);
    double value = 0;
    if (!ReadWholeNumber(text, value))
        ThrowNotANumber(text);
    return value;
}

int CInstrument::ReplyToInt(const std::string& reply) const
{
    if (!m_strictNumbers)
        return TextToInt(reply);
    const std::string text = Trimmed(reply);
    double value = 0;
    if (!ReadWholeNumber(text, value) || value != std::trunc(value) || std::fabs(value) > 2147483647.0)
        ThrowNotANumber(text);
    return static_cast<int>(value);
}
