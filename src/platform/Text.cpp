/*
 * Trimming, upper-casing, splitting and Latin-1 to UTF-8 conversion over byte strings. Bytes above
 * 0x7F are treated as single Latin-1 characters, never as parts of a multibyte sequence.
 */
#include "platform/Text.h"

namespace {
// The blanks of the C locale's isspace.
constexpr std::string_view kBlanks = " \t\r\n\v\f";
}

std::string TrimBoth(std::string_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    // A text of blanks only, or an empty one, gives an empty string.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string TrimRight(std::string_view text)
{
    const size_t last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Only a to z change; Latin-1 letters above 0x7F stay as they are.
std::string ToUpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::vector<std::string> SplitAny(std::string_view text, std::string_view separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The loop goes on while start equals the size, so a text ending in a separator still ends
    // cleanly. With separators "," the text "a,,b," gives "a" and "b": the empty pieces between
    // and after the commas are skipped by the stop > start test.
    while (start <= text.size()) {
        const size_t end = text.find_first_of(separators, start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start)
            pieces.emplace_back(text.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        // ASCII bytes are the same in UTF-8 and are copied.
        if (c < 0x80) {
            utf8 += byte;
        } else {
            // Every byte from 0x80 to 0xFF becomes two bytes, the top two bits in a lead byte and
            // the low six in a continuation byte: 0xE9 gives 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
