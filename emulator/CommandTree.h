#pragma once
// Matches a resolved SCPI header against command patterns written the way
// instrument manuals write them: upper case marks the short form, [] an
// optional node, | alternatives, and a trailing digit the numeric suffix the
// node stands for ("SEQuence3"). A node without a digit stands for suffix 1,
// and a mnemonic without a suffix counts as suffix 1, as SCPI defines.
//
//   "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]"
//   "TRIGger[:SEQuence1|:TRANsient]:SOURce"
//
// Only the short or the long form of a mnemonic matches, in any case.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ScpiLexer.h"

class CCommandTree {
public:
    // Adds a pattern; id is returned by Find. Throws std::invalid_argument on
    // a malformed pattern (a programming error).
    void Add(std::string_view pattern, int id);

    // The id of the first pattern (in the order added) that the whole header
    // matches, or -1.
    int Find(const std::vector<ScpiToken>& header) const;

private:
    struct Keyword {
        std::string shortForm;
        std::string longForm;
        int suffix = 1;
    };
    struct Node {
        std::vector<Keyword> alternatives;
        bool optional = false;
    };
    struct Pattern {
        std::vector<Node> nodes;
        int id = -1;
    };

    static bool Matches(const Keyword& keyword, const ScpiToken& token);
    static bool MatchFrom(const std::vector<Node>& nodes, size_t node,
                          const std::vector<ScpiToken>& header, size_t token);

    std::vector<Pattern> m_patterns;
    // First keywords (both forms) that can begin a header of each pattern.
    std::unordered_map<std::string, std::vector<size_t>> m_byFirstKeyword;
};
