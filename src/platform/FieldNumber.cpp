/*
 * Both parsers trim spaces, tabs, CR and LF, then require the converter to consume the whole
 * remaining text.
 */
#include "platform/FieldNumber.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Format.h"

namespace {

std::string TrimmedField(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

std::optional<double> ParseFieldNumber(std::string_view text)
{
    const std::string field = TrimmedField(text);
    if (field.empty())
        return std::nullopt;
    const char* end = nullptr;
    const double value = TextToDouble(field.c_str(), &end);
    // isfinite rejects "inf", "nan" and an overflow such as "1e999", which the converter returns
    // as infinity.
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseFieldInteger(std::string_view text)
{
    const std::string field = TrimmedField(text);
    if (field.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno only on overflow, so it is cleared first; the range test catches values a
    // 64-bit long holds but int does not.
    errno = 0;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}
