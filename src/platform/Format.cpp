/*
 * Every conversion uses one C locale object created on first use: formatting switches only the
 * calling thread to it for the length of the call, and reading passes it to the _l functions, so
 * the process-wide locale is never changed.
 */
#include "platform/Format.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the C locale for the lifetime of the guard.
class CLocaleScope {
public:
    // uselocale affects only this thread and returns the previous setting, which the destructor
    // puts back.
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace

std::string FormatV(const char* format, va_list args)
{
    CLocaleScope cLocale;
    char small[256];
    // vsnprintf consumes a va_list, so the first try uses a copy and leaves args for the second.
    // Example: 300 characters of output report length 300, and the second buffer gets 301 bytes
    // for the terminator.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative length is an encoding error; the result is then empty.
    if (length < 0)
        return {};
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, args);
    return std::string(large.data(), static_cast<size_t>(length));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

double TextToDouble(const char* text)
{
    return strtod_l(text, nullptr, CLocale());
}

double TextToDouble(const char* text, const char** end)
{
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, CLocale());
    *end = stop;
    return value;
}

int TextToInt(const char* text)
{
    errno = 0;
    const long value = strtol_l(text, nullptr, 10, CLocale());
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int TruncateToInt(double value)
{
    // Only NaN compares unequal to itself. Example: -2.7 gives -2, and 3e9 gives INT_MAX.
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}
