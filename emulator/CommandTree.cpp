/*
 * Compiles manual-style command patterns into nodes of keyword alternatives and matches token
 * headers against them by backtracking. Add splits a pattern at ':' and '[' into nodes. Each
 * alternative becomes a short form (its upper-case letters and digits), an upper-cased long form
 * and a numeric suffix. Add also indexes the pattern under every keyword form that can start a
 * header. Find takes the candidates for the first token's keyword, tries them in the order they
 * were added, and returns the first id whose nodes consume the whole header.
 */
#include "CommandTree.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool IsUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string ToUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

void CCommandTree::Add(std::string_view pattern, int id)
{
    Pattern compiled;
    compiled.id = id;
    size_t pos = 0;
    while (pos < pattern.size()) {
        Node node;
        std::string_view body;
        if (pattern[pos] == '[') {
            const size_t close = pattern.find(']', pos);
            if (close == std::string_view::npos)
                throw std::invalid_argument("unclosed [ in command pattern");
            body = pattern.substr(pos + 1, close - pos - 1);
            node.optional = true;
            pos = close + 1;
        } else {
            // Searching from pos + 1 keeps a leading colon inside the body, where it is stripped
            // below, so "VOLTage:LEVel" becomes the nodes "VOLTage" and ":LEVel".
            size_t end = pattern.find_first_of(":[", pos + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            body = pattern.substr(pos, end - pos);
            pos = end;
        }
        // body: alternatives separated by |, each with an optional leading
        // or trailing colon ("[:LEVel]", "[SOURce:]", ":SOURce").
        size_t start = 0;
        // Using <= lets the text after the last bar, or a body with no bars, be taken once; start
        // then passes the size and the loop ends.
        while (start <= body.size()) {
            size_t bar = body.find('|', start);
            if (bar == std::string_view::npos)
                bar = body.size();
            std::string_view word = body.substr(start, bar - start);
            while (!word.empty() && word.front() == ':')
                word.remove_prefix(1);
            while (!word.empty() && word.back() == ':')
                word.remove_suffix(1);
            if (word.empty())
                throw std::invalid_argument("empty node in command pattern");
            Keyword keyword;
            size_t digits = word.size();
            // Trailing digits become the suffix: "SEQuence3" gives suffix 3, short form SEQ and
            // long form SEQUENCE.
            while (digits > 0 && word[digits - 1] >= '0' && word[digits - 1] <= '9')
                --digits;
            if (digits < word.size())
                keyword.suffix = std::stoi(std::string(word.substr(digits)));
            const std::string_view letters = word.substr(0, digits);
            for (char c : letters)
                if (IsUpperOrDigit(c))
                    keyword.shortForm += c;
            keyword.longForm = ToUpper(letters);
            node.alternatives.push_back(std::move(keyword));
            start = bar + 1;
        }
        compiled.nodes.push_back(std::move(node));
    }
    if (compiled.nodes.empty())
        throw std::invalid_argument("empty command pattern");

    const size_t index = m_patterns.size();
    // Indexes the pattern under the forms of each node that can come first: every leading optional
    // node and the first required one, where the break ends the walk.
    for (const Node& node : compiled.nodes) {
        for (const Keyword& keyword : node.alternatives) {
            for (const std::string& form : {keyword.shortForm, keyword.longForm}) {
                auto& list = m_byFirstKeyword[form];
                // Avoids listing the same pattern twice when both forms are equal or an earlier
                // optional node gave the same form.
                if (list.empty() || list.back() != index)
                    list.push_back(index);
            }
        }
        if (!node.optional)
            break;
    }
    m_patterns.push_back(std::move(compiled));
}

bool CCommandTree::Matches(const Keyword& keyword, const ScpiToken& token)
{
    const int suffix = token.suffix < 0 ? 1 : token.suffix;
    if (suffix != keyword.suffix)
        return false;
    // The comparison is exact against upper-case forms, so a token only matches if its keyword is
    // already in upper case.
    return token.keyword == keyword.shortForm || token.keyword == keyword.longForm;
}

bool CCommandTree::MatchFrom(const std::vector<Node>& nodes, size_t node,
                             const std::vector<ScpiToken>& header, size_t token)
{
    if (node == nodes.size())
        return token == header.size();
    const Node& current = nodes[node];
    if (token < header.size()) {
        for (const Keyword& keyword : current.alternatives)
            if (Matches(keyword, header[token]) && MatchFrom(nodes, node + 1, header, token + 1))
                return true;
    }
    // An optional node that fails, or whose match leads nowhere, is skipped without using a token.
    // So "TRIG:SOUR" matches "TRIGger[:SEQuence1|:TRANsient]:SOURce" by skipping the middle node.
    return current.optional && MatchFrom(nodes, node + 1, header, token);
}

int CCommandTree::Find(const std::vector<ScpiToken>& header) const
{
    if (header.empty())
        return -1;
    const auto found = m_byFirstKeyword.find(header.front().keyword);
    if (found == m_byFirstKeyword.end())
        return -1;
    for (size_t index : found->second) {
        const Pattern& pattern = m_patterns[index];
        if (MatchFrom(pattern.nodes, 0, header, 0))
            return pattern.id;
    }
    return -1;
}
