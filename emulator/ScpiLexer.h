#pragma once
// Splits one program message (the text between two terminators) into message
// units: a header (common "*XXX" or a colon-separated path of mnemonics, each
// with an optional numeric suffix, "?" for a query) and its parameters
// (decimal numbers with an optional unit suffix, character data, quoted
// strings). Units are separated by ";". The lexer knows nothing of the command
// set; it only enforces the IEEE 488.2 syntax and reports the SCPI error
// number of the first fault it meets.

#include <string>
#include <string_view>
#include <vector>

struct ScpiToken {
    std::string keyword; // upper case, without the numeric suffix
    int suffix = -1;     // -1 when the mnemonic has no numeric suffix
};

struct ScpiParam {
    enum class Kind { Numeric, Character, String };
    Kind kind = Kind::Character;
    std::string text;   // character data upper-cased, string contents, or the number's text
    double number = 0;  // Numeric only
    std::string suffix; // Numeric only: the unit that follows, upper-cased ("" when none)
};

struct ScpiUnit {
    bool common = false;   // "*IDN?" and friends; tokens holds one keyword
    bool absolute = false; // header starts with ":"
    bool query = false;
    std::vector<ScpiToken> tokens;
    std::vector<ScpiParam> params;
};

class CScpiLexer {
public:
    static constexpr size_t kMaxMnemonic = 12;
    static constexpr size_t kMaxParams = 1100; // a 1024-point TRAC and its name fit
    static constexpr size_t kMaxHeaderNodes = 16; // deeper than any command

    explicit CScpiLexer(std::string_view message) : m_text(message) {}

    // Reads the next unit into unit. Returns false at the end of the message
    // (error 0) or on malformed input (error set; the rest is not readable).
    // An empty unit (";;", trailing ";", blank message) is skipped.
    bool Next(ScpiUnit& unit, int& error);

private:
    bool ReadHeader(ScpiUnit& unit, int& error);
    bool ReadMnemonic(std::string& keyword, int& suffix, int& error);
    bool ReadParams(ScpiUnit& unit, int& error);
    bool ReadParam(ScpiParam& param, int& error);
    bool ReadNumber(ScpiParam& param, int& error);
    bool ReadString(ScpiParam& param, int& error);
    void SkipBlanks();
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }

    std::string_view m_text;
    size_t m_pos = 0;
};

// True for the bytes IEEE 488.2 counts as white space (0 to 32 except newline).
inline bool IsScpiBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 && u != '\n';
}
