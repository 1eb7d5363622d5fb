// Conversion of array replies: the text value list and the binary block.

#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One piece of a value list read like strtod reads a text holding just that
// piece: leading white space skipped, the longest numeric prefix read, the
// rest ignored, 0 when there is none. std::from_chars does the common case
// about five times faster than strtod; it takes no leading "+" (which every
// SCPI number carries) and no hexadecimal form, so those are handled here or
// left to strtod, as are values beyond the range of a double.
double PieceToDouble(const char* first, const char* last)
{
    const char* p = first;
    while (p < last && IsCSpace(*p))
        ++p;
    if (p < last && *p == '+') {
        ++p;
        if (p < last && (*p == '+' || *p == '-'))
            return 0; // a second sign: no number
    }
    const char* digits = (p < last && *p == '-') ? p + 1 : p;
    const bool hex = last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex) {
        double value = 0;
        const auto [end, error] = std::from_chars(p, last, value);
        if (error == std::errc())
            return value;
        if (error == std::errc::invalid_argument)
            return 0;
    }
    return TextToDouble(std::string(first, last));
}

} // namespace

short CACPowerSource::ParseValueList(std::string_view reply, double* values, short max, std::string_view delimiters)
{
    if (max <= 0 || !values)
        return 0;
    // The reply is a C text: it ends at the first NUL byte.
    reply = reply.substr(0, reply.find('\0'));
    bool isDelimiter[256] = {};
    for (const char c : delimiters)
        isDelimiter[static_cast<unsigned char>(c)] = true;

    const char* p = reply.data();
    const char* const end = p + reply.size();
    short count = 0;
    while (count < max) {
        while (p < end && isDelimiter[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end)
            break;
        const char* const pieceStart = p;
        while (p < end && !isDelimiter[static_cast<unsigned char>(*p)])
            ++p;
        values[count++] = PieceToDouble(pieceStart, p);
    }
    return count;
}

bool CACPowerSource::ParseBinaryBlock(const uint8_t* block, size_t size, double* values, short n)
{
    if (n <= 0 || !block || size < 2 || block[0] != '#' || block[1] < '1' || block[1] > '9')
        return false;
    const size_t digitCount = static_cast<size_t>(block[1] - '0');
    const size_t headerSize = 2 + digitCount;
    if (size < headerSize)
        return false;
    size_t declared = 0;
    for (size_t i = 2; i < headerSize; ++i) {
        if (block[i] < '0' || block[i] > '9')
            return false;
        declared = declared * 10 + static_cast<size_t>(block[i] - '0');
    }
    const size_t wanted = 4 * static_cast<size_t>(n);
    if (declared < wanted || size - headerSize < wanted)
        return false;

    const uint8_t* sample = block + headerSize;
    for (short i = 0; i < n; ++i, sample += 4) {
        const uint32_t bits = static_cast<uint32_t>(sample[0]) | static_cast<uint32_t>(sample[1]) << 8 |
                              static_cast<uint32_t>(sample[2]) << 16 | static_cast<uint32_t>(sample[3]) << 24;
        values[i] = static_cast<double>(std::bit_cast<float>(bits));
    }
    return true;
}
