/*
 * Splits one SCPI program message into units separated by semicolons. Each unit is a header of
 * colon-separated mnemonics, or a single '*' common mnemonic, followed by an optional '?' and
 * comma-separated parameters. Next is called repeatedly and advances m_pos through ReadHeader,
 * ReadParams and ReadParam, which hands off to ReadNumber or ReadString according to the first
 * character. Each reader returns false with an error number at the first fault, leaving m_pos
 * where it stopped; Next also returns false, with ERR_NONE, once the text is used up.
 */
#include "ScpiLexer.h"

#include <cstdlib>

#include "ScpiErrors.h"
#include "platform/Format.h"

namespace {

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The error for a byte that cannot start or continue anything here.
int StrayCharacterError(char c)
{
    // Bytes with the high bit set are reported as invalid characters, and any other unexpected
    // byte is a syntax error.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 ? ERR_INVALID_CHARACTER : ERR_SYNTAX;
}

// Exponent digits stop accumulating once past this bound, so a long digit string cannot overflow
// the long.
constexpr int kMaxExponent = 32000;

} // namespace

void CScpiLexer::SkipBlanks()
{
    while (!AtEnd() && IsScpiBlank(Peek()))
        ++m_pos;
}

bool CScpiLexer::Next(ScpiUnit& unit, int& error)
{
    error = ERR_NONE;
    for (;;) {
        SkipBlanks();
        if (AtEnd())
            return false;
        // Blanks and repeated semicolons are skipped as empty units, so ";;*RST" yields one unit.
        if (Peek() != ';')
            break;
        ++m_pos; // empty unit
    }
    // Cleared before reading, so tokens or parameters from the previous call do not carry over.
    unit = ScpiUnit{};
    if (!ReadHeader(unit, error) || !ReadParams(unit, error))
        return false;
    SkipBlanks();
    if (AtEnd())
        return true;
    // A unit ends at the end of the text or at a semicolon, which is consumed so the next call
    // starts at the following unit.
    if (Peek() == ';') {
        ++m_pos;
        return true;
    }
    error = StrayCharacterError(Peek());
    return false;
}

bool CScpiLexer::ReadMnemonic(std::string& keyword, int& suffix, int& error)
{
    if (AtEnd() || !IsAlpha(Peek())) {
        error = AtEnd() ? ERR_SYNTAX : StrayCharacterError(Peek());
        return false;
    }
    const size_t start = m_pos;
    while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '_'))
        ++m_pos;
    // The length limit counts the whole run, suffix digits included.
    if (m_pos - start > kMaxMnemonic) {
        error = ERR_MNEMONIC_TOO_LONG;
        return false;
    }
    // Trailing digits are split off as the numeric suffix: "MEAS2" gives keyword "MEAS" and suffix
    // 2; with no digits the suffix is -1.
    size_t digits = m_pos;
    while (digits > start && IsDigit(m_text[digits - 1]))
        --digits;
    keyword.clear();
    for (size_t i = start; i < digits; ++i)
        keyword += Upper(m_text[i]);
    suffix = -1;
    if (digits < m_pos)
        suffix = std::atoi(std::string(m_text.substr(digits, m_pos - digits)).c_str());
    return true;
}

bool CScpiLexer::ReadHeader(ScpiUnit& unit, int& error)
{
    // A common command takes exactly one mnemonic; a colon after it is not consumed here and later
    // fails as a stray character.
    if (Peek() == '*') {
        ++m_pos;
        unit.common = true;
        ScpiToken token;
        if (!ReadMnemonic(token.keyword, token.suffix, error))
            return false;
        unit.tokens.push_back(std::move(token));
    } else {
        if (Peek() == ':') {
            unit.absolute = true;
            ++m_pos;
        }
        for (;;) {
            ScpiToken token;
            if (!ReadMnemonic(token.keyword, token.suffix, error))
                return false;
            // A header deeper than kMaxHeaderNodes is reported as an undefined header rather than
            // stored.
            if (unit.tokens.size() == kMaxHeaderNodes) {
                error = ERR_UNDEFINED_HEADER;
                return false;
            }
            unit.tokens.push_back(std::move(token));
            if (AtEnd() || Peek() != ':')
                break;
            ++m_pos;
        }
    }
    if (!AtEnd() && Peek() == '?') {
        unit.query = true;
        ++m_pos;
    }
    return true;
}

bool CScpiLexer::ReadParams(ScpiUnit& unit, int& error)
{
    if (AtEnd() || Peek() == ';')
        return true;
    // At least one blank must separate parameters from the header, so "VOLT,5" is an invalid
    // separator.
    if (!IsScpiBlank(Peek())) {
        error = Peek() == ',' ? ERR_INVALID_SEPARATOR : StrayCharacterError(Peek());
        return false;
    }
    SkipBlanks();
    if (AtEnd() || Peek() == ';')
        return true;
    for (;;) {
        // A parameter beyond kMaxParams fails as not allowed before it is read.
        if (unit.params.size() >= kMaxParams) {
            error = ERR_PARAMETER_NOT_ALLOWED;
            return false;
        }
        ScpiParam param;
        if (!ReadParam(param, error))
            return false;
        unit.params.push_back(std::move(param));
        SkipBlanks();
        if (AtEnd() || Peek() == ';')
            return true;
        if (Peek() != ',') {
            error = StrayCharacterError(Peek());
            return false;
        }
        ++m_pos;
        SkipBlanks();
    }
}

bool CScpiLexer::ReadParam(ScpiParam& param, int& error)
{
    if (AtEnd()) {
        error = ERR_SYNTAX; // a comma with nothing after it
        return false;
    }
    const char c = Peek();
    if (IsDigit(c) || c == '+' || c == '-' || c == '.')
        return ReadNumber(param, error);
    if (c == '"' || c == '\'')
        return ReadString(param, error);
    // Character data is upper-cased so "on" and "ON" compare equal, and it shares the mnemonic
    // length limit.
    if (IsAlpha(c)) {
        const size_t start = m_pos;
        while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '_'))
            ++m_pos;
        if (m_pos - start > kMaxMnemonic) {
            error = ERR_CHARACTER_DATA_TOO_LONG;
            return false;
        }
        param.kind = ScpiParam::Kind::Character;
        for (size_t i = start; i < m_pos; ++i)
            param.text += Upper(m_text[i]);
        return true;
    }
    if (c == '#' || c == '(') {
        error = ERR_DATA_TYPE; // blocks, non-decimal numbers and expressions are not accepted
        return false;
    }
    error = StrayCharacterError(c);
    return false;
}

bool CScpiLexer::ReadNumber(ScpiParam& param, int& error)
{
    const size_t start = m_pos;
    if (Peek() == '+' || Peek() == '-')
        ++m_pos;
    size_t mantissaDigits = 0;
    while (!AtEnd() && IsDigit(Peek())) {
        ++m_pos;
        ++mantissaDigits;
    }
    if (!AtEnd() && Peek() == '.') {
        ++m_pos;
        while (!AtEnd() && IsDigit(Peek())) {
            ++m_pos;
            ++mantissaDigits;
        }
    }
    // At least one mantissa digit is required, so a bare sign or "." fails.
    if (mantissaDigits == 0) {
        error = ERR_INVALID_NUMBER_CHARACTER;
        return false;
    }
    // An exponent: E, an optional sign, digits. An E without digits is a suffix.
    if (!AtEnd() && (Peek() == 'E' || Peek() == 'e')) {
        size_t look = m_pos + 1;
        if (look < m_text.size() && (m_text[look] == '+' || m_text[look] == '-'))
            ++look;
        // E is taken as an exponent only when digits follow; otherwise it stays for the unit scan,
        // so "5E" reads 5 with suffix "E".
        if (look < m_text.size() && IsDigit(m_text[look])) {
            long exponent = 0;
            while (look < m_text.size() && IsDigit(m_text[look])) {
                if (exponent <= kMaxExponent)
                    exponent = exponent * 10 + (m_text[look] - '0');
                ++look;
            }
            if (exponent > kMaxExponent) {
                error = ERR_EXPONENT_TOO_LARGE;
                return false;
            }
            m_pos = look;
        }
    }
    // A digit or second point right after the number, as in "1.2.3", is rejected.
    if (!AtEnd() && (Peek() == '.' || IsDigit(Peek()))) {
        error = ERR_INVALID_NUMBER_CHARACTER;
        return false;
    }
    param.kind = ScpiParam::Kind::Numeric;
    param.text = std::string(m_text.substr(start, m_pos - start));
    param.number = TextToDouble(param.text);
    // A unit may follow after optional blanks: "5 THD", "60HZ", "10 MS".
    size_t look = m_pos;
    while (look < m_text.size() && IsScpiBlank(m_text[look]))
        ++look;
    // The unit may contain '/' after its first letter, as in "V/S"; the blanks before it are
    // consumed only when a unit follows.
    if (look < m_text.size() && IsAlpha(m_text[look])) {
        const size_t unitStart = look;
        while (look < m_text.size() && (IsAlpha(m_text[look]) || m_text[look] == '/'))
            ++look;
        if (look - unitStart > kMaxMnemonic) {
            error = ERR_INVALID_SUFFIX;
            return false;
        }
        for (size_t i = unitStart; i < look; ++i)
            param.suffix += Upper(m_text[i]);
        m_pos = look;
    }
    return true;
}

bool CScpiLexer::ReadString(ScpiParam& param, int& error)
{
    const char quote = Peek();
    ++m_pos;
    param.kind = ScpiParam::Kind::String;
    for (;;) {
        // A string that lacks its closing quote is a string data error.
        if (AtEnd()) {
            error = ERR_STRING_DATA;
            return false;
        }
        const char c = Peek();
        ++m_pos;
        // Only the opening kind of quote ends the string, so 'say "hi"' keeps its double quotes.
        if (c == quote) {
            if (!AtEnd() && Peek() == quote) { // a doubled quote stands for itself
                param.text += quote;
                ++m_pos;
                continue;
            }
            return true;
        }
        param.text += c;
    }
}
