#pragma once
// The help texts of the command-line programs and the man pages built from
// the same tables: one entry is a term ("--address N", "query TEXT") with its
// explanation. --help prints the entries in two columns within 80 columns;
// the man pages get them as troff tagged paragraphs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UsageEntry {
    std::string term; // "--address N"; several forms of a command one a line
    std::string text; // one paragraph, wrapped when printed
};

// Wraps text at spaces into lines of at most width columns: the first line
// starts after firstIndent spaces (which the caller has already printed),
// every following line is indented by restIndent. A word longer than a line
// stands on a line of its own.
std::string WrapWords(std::string_view text, size_t width, size_t firstIndent, size_t restIndent);

// "  --address N          GPIB address ..." lines, each within 80 columns:
// the explanation starts at column 24, or on the next line when the term
// does not leave room for it.
std::string HelpColumns(const std::vector<UsageEntry>& entries);

// The entries as troff: ".TP", the term in bold, the explanation.
std::string ManEntries(const std::vector<UsageEntry>& entries);
// Escapes text for a troff line: backslashes, hyphens (\-, so they print and
// copy as ASCII minus signs) and a leading dot or quote.
std::string TroffEscape(std::string_view text);

// "--name=value" -> "--name", value; any other argument stays as it is.
std::optional<std::string> SplitOptionValue(std::string& argument);
