/*
 * Lays out usage tables twice from the same entries: HelpColumns for --help and ManEntries for a
 * man page. Each entry's term may hold several forms, one per line, which SplitLines separates.
 * HelpColumns indents each form, wraps it with WrapWords while keeping bracketed parts together,
 * and then places the explanation at column 24 beside or below it. ManEntries turns each form into
 * a troff tag through ManTerm, which sets placeholder words in italics and the rest in bold, and
 * passes every text through TroffEscape.
 */
#include "platform/UsageText.h"

#include <cctype>

namespace {

// The longest help line, so that lines fit in 80 columns.
constexpr size_t kLineWidth = 79;
constexpr size_t kTermIndent = 2;
// Where every explanation line starts.
constexpr size_t kTextColumn = 24;
// The indent of a term's continuation lines, deeper than the term's own two spaces.
constexpr size_t kTermContinuation = 6;
// Stands for a space that must not break a line while a term is wrapped.
constexpr char kGlue = '\x01';

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        // Every line is kept, empty ones too: "a\n" gives "a" and an empty last line.
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// A placeholder such as N, FILE.tls or MS_PER_DIV is set in italics in a man
// page; everything else of a term is typed as it stands, in bold.
bool IsPlaceholder(std::string_view word)
{
    // Only the part before the first dot counts: "FILE.tls" is judged by "FILE".
    const size_t dot = word.find('.');
    const std::string_view name = word.substr(0, dot);
    // It must begin with an upper-case letter, so "--address" and "query" are typed in bold. After
    // that letters, digits and underscores are allowed: "MS_PER_DIV" passes.
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Each word between punctuation is set in its own font and ended with \fR. For example "--address
// N" gives \fB\-\-address\fR, a space, then \fIN\fR.
std::string ManTerm(std::string_view term)
{
    std::string out;
    std::string word;
    const auto flush = [&] {
        if (word.empty())
            return;
        out += (IsPlaceholder(word) ? "\\fI" : "\\fB") + TroffEscape(word) + "\\fR";
        word.clear();
    };
    for (const char c : term) {
        // Brackets, bars and commas are punctuation of the synopsis, in roman.
        if (c == '[' || c == ']' || c == '|' || c == ' ' || c == ',' || c == ':' || c == '=') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

} // namespace

std::string WrapWords(std::string_view text, size_t width, size_t firstIndent, size_t restIndent)
{
    std::string out;
    size_t column = firstIndent;
    bool lineEmpty = true;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && text[start] == ' ')
            ++start;
        if (start >= text.size())
            break;
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // A line breaks only when it already holds a word, so a word longer than the width is
        // still written, alone on its line. With width 79 and column 75, a five-letter word needs
        // 75 + 1 + 5 = 81 columns and goes to the next line.
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(restIndent, ' ');
            column = restIndent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
        // The next pass skips the spaces from here, so runs of spaces shrink to one.
        start = end;
    }
    return out;
}

std::string HelpColumns(const std::vector<UsageEntry>& entries)
{
    std::string out;
    for (const UsageEntry& entry : entries) {
        const std::vector<std::string> forms = SplitLines(entry.term);
        std::string terms;
        for (const std::string& form : forms) {
            // An optional part in brackets stays on one line.
            std::string glued = form;
            // Spaces inside brackets become kGlue, so WrapWords sees "[--port N]" as one word.
            // They turn back into spaces once the wrapping is done.
            int depth = 0;
            for (char& c : glued) {
                depth += c == '[' ? 1 : c == ']' ? -1 : 0;
                if (c == ' ' && depth > 0)
                    c = kGlue;
            }
            if (!terms.empty())
                terms += '\n';
            terms.append(kTermIndent, ' ');
            terms += WrapWords(glued, kLineWidth, kTermIndent, kTermContinuation);
        }
        // Glue goes back to spaces for every form at once, after all forms are wrapped.
        for (char& c : terms)
            if (c == kGlue)
                c = ' ';
        out += terms;
        // The explanation follows a short term on its line, else it starts a
        // line of its own.
        const bool oneLine = terms.find('\n') == std::string::npos;
        // A single-line term needs two blanks before column 24, so terms of up to 22 characters
        // fit. "  --address N" is 13 characters, so 11 spaces bring the explanation to column 24.
        if (oneLine && terms.size() + 2 <= kTextColumn) {
            out.append(kTextColumn - terms.size(), ' ');
        } else {
            out += '\n';
            out.append(kTextColumn, ' ');
        }
        // The explanation's first line starts at column 24, either after the padding or on a fresh
        // indented line, and so do its continuation lines.
        out += WrapWords(entry.text, kLineWidth, kTextColumn, kTextColumn);
        out += '\n';
    }
    return out;
}

std::string ManEntries(const std::vector<UsageEntry>& entries)
{
    std::string out;
    for (const UsageEntry& entry : entries) {
        bool first = true;
        for (const std::string& form : SplitLines(entry.term)) {
            // The first form opens a tagged paragraph; each further form adds a tag to the same
            // paragraph with .TQ.
            out += first ? ".TP\n" : ".TQ\n";
            out += ManTerm(form) + '\n';
            first = false;
        }
        out += TroffEscape(entry.text) + '\n';
    }
    return out;
}

std::string TroffEscape(std::string_view text)
{
    std::string out;
    // A line starting with a dot or a quote would be read as a troff request; the zero-width \& in
    // front makes it text.
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        out += "\\&";
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> SplitOptionValue(std::string& argument)
{
    // Arguments shorter than three characters or not starting with "--" are left alone, so "-x=1"
    // and "--" come back unchanged.
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0)
        return std::nullopt;
    const size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    // "--port=5" leaves "--port" in argument and returns "5"; "--port=" returns an empty value.
    // Only the first equals sign splits, so later ones stay in the value.
    std::string value = argument.substr(equals + 1);
    argument.resize(equals);
    return value;
}
