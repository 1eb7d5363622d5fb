/*
 * Chooses the paper for the saved report. PaperOfLocale reads the territory of a locale name, and
 * DefaultPaper feeds it the first set locale variable. ParsePaper and PaperName convert between
 * the paper and the user's word.
 */
#include "do160/Do160Paper.h"

#include <cstdlib>

#include "platform/Text.h"

Do160Paper PaperOfLocale(const std::string& localeName)
{
    // language[_TERRITORY][.codeset][@modifier]
    const size_t underscore = localeName.find('_');
    if (underscore == std::string::npos)
        return Do160Paper::A4;
    // This takes the two letters after the first underscore: "en_US.UTF-8" gives "US" and so
    // Letter, while "de_DE" gives "DE" and so A4.
    const std::string territory = localeName.substr(underscore + 1, 2);
    return territory == "US" || territory == "CA" ? Do160Paper::Letter : Do160Paper::A4;
}

Do160Paper DefaultPaper()
{
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return PaperOfLocale(value);
    }
    return Do160Paper::A4;
}

std::optional<Do160Paper> ParsePaper(const std::string& word)
{
    const std::string upper = ToUpperAscii(word);
    if (upper == "A4")
        return Do160Paper::A4;
    if (upper == "LETTER")
        return Do160Paper::Letter;
    return std::nullopt;
}

const char* PaperName(Do160Paper paper) { return paper == Do160Paper::Letter ? "Letter" : "A4"; }
