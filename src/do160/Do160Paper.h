#pragma once
// The paper the DO-160 report is saved on (as PDF, from the dialog or the
// command line): the user's locale decides, as it does for other programs
// that print, unless the user names one. Printing uses the printer's own
// default page instead.

#include <optional>
#include <string>

enum class Do160Paper { A4, Letter };

// Letter for a locale of the United States or Canada ("en_US.UTF-8",
// "fr_CA"), A4 for every other one, "C" and "POSIX" included.
Do160Paper PaperOfLocale(const std::string& localeName);
// The paper of the user's locale: the first of LC_ALL, LC_PAPER and LANG
// that is set and not empty.
Do160Paper DefaultPaper();
// "a4" or "letter" (any case); nothing for another word.
std::optional<Do160Paper> ParsePaper(const std::string& word);
const char* PaperName(Do160Paper paper); // "A4" or "Letter"
