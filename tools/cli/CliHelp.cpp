/*
 * Builds every help text of acsrc-cli from two tables: the option table gives each option's term
 * and help, and the command table gives each command's usage forms and summary. Three name lists
 * add the settings and measurements that set, get and measure take. The same entries go either
 * through HelpColumns and WrapWords for the terminal or through ManEntries and TroffEscape for the
 * man page, so both outputs list the same things. A usage string may hold several forms split by
 * newlines, and Forms breaks it up for UsageMessage and PrintCommandHelp.
 */
#include "CliHelp.h"

#include <functional>
#include <vector>

#include "AcsrcVersion.h"
#include "CliArguments.h"
#include "CliCommand.h"
#include "MeasureCommands.h"
#include "SourceCommands.h"
#include "platform/UsageText.h"

namespace {

constexpr const char* kSynopsis = "acsrc-cli [OPTIONS] COMMAND [OPERANDS]";
constexpr const char* kExitStatus =
    "Exit status: 0 success, 1 I/O or instrument failure, 2 usage error, 3 value outside the source's limits "
    "(nothing sent).";

// Splits a usage string at each newline and keeps empty pieces. "a\n\nb" gives three forms with an
// empty middle one, and "a\n" gives "a" and then an empty form. An empty usage gives one empty
// form, because the loop runs once with start 0 and size 0.
std::vector<std::string> Forms(const char* usage)
{
    std::vector<std::string> forms;
    std::string text = usage;
    size_t start = 0;
    // The <= lets the piece after a final newline be taken, even when it is empty.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        forms.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return forms;
}

std::vector<UsageEntry> OptionEntries()
{
    std::vector<UsageEntry> entries;
    for (const CliOption& option : CliOptions()) {
        // The term is the short name, a comma and the long name when there is a short name, or
        // else the long name alone; the value's name follows after a blank.
        std::string term = option.shortName ? std::string(option.shortName) + ", " + option.name : option.name;
        if (option.value)
            term += std::string(" ") + option.value;
        entries.push_back({term, option.help});
    }
    return entries;
}

std::vector<UsageEntry> CommandEntries()
{
    std::vector<UsageEntry> entries;
    // The map's order applies, so commands appear sorted by their word and not in the order they
    // were added.
    for (const auto& [word, command] : CliCommands())
        entries.push_back({command.usage, command.summary});
    return entries;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    // A blank is put between words and none before the first one, so an empty list gives an empty
    // string.
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The names some commands take, listed after their usage.
struct NameList {
    const char* command;
    const char* title;
    std::function<std::vector<std::string>()> names;
    // When true, each entry is a whole line with its operands and is printed one per line; when
    // false, the bare names are joined and wrapped into one paragraph.
    bool oneALine; // the settings carry their operands
};

const std::vector<NameList>& NameLists()
{
    // The table is built once, on the first call, but each names function is called again every
    // time its list prints.
    static const std::vector<NameList> lists{
        {"set", "Settings for set", SettingUsageLines, true},
        {"get", "Settings for get", GetterNames, false},
        {"measure", "Measurements for measure", MeasurementNames, false},
    };
    return lists;
}

void PrintNameList(const NameList& list, std::ostream& out)
{
    out << '\n' << list.title << ":\n";
    if (list.oneALine) {
        for (const std::string& line : list.names())
            out << "  " << line << '\n';
    } else {
        // The two 2s match the two blanks written just before, so that wrapped lines keep the same
        // indent as the first.
        out << "  " << WrapWords(Joined(list.names()), 79, 2, 2) << '\n';
    }
}

} // namespace

// Writes one "usage: acsrc-cli" line per form. An empty usage still gives one line, which ends in
// a blank after the program name.
std::string UsageMessage(const char* usage)
{
    std::string text;
    for (const std::string& form : Forms(usage))
        text += "usage: acsrc-cli " + form + '\n';
    return text;
}

// Options come first, then commands, then the three name lists, then the exit statuses, each part
// set apart by a blank line.
void PrintHelp(std::ostream& out)
{
    out << "Usage: " << kSynopsis << "\n"
        << "Controls an AC power source over the program's I/O session.\n"
        << "\nOptions (defaults in brackets; --name=VALUE also works):\n"
        << HelpColumns(OptionEntries()) << "\nCommands (acsrc-cli help COMMAND tells more):\n"
        << HelpColumns(CommandEntries());
    for (const NameList& list : NameLists())
        PrintNameList(list, out);
    out << '\n' << WrapWords(kExitStatus, 79, 0, 0) << '\n';
}

// Looks the word up in the same table as PrintHelp. An unknown word prints nothing and returns
// false, so the caller writes the message.
bool PrintCommandHelp(const std::string& word, std::ostream& out)
{
    const auto command = CliCommands().find(word);
    if (command == CliCommands().end())
        return false;
    const std::vector<std::string> forms = Forms(command->second.usage);
    for (size_t i = 0; i < forms.size(); ++i) {
        // Both leads are 27 characters long, so later forms line up under the first. lead.size()
        // tells WrapWords how much of the first line is already taken.
        const std::string lead = i == 0 ? "Usage: acsrc-cli [OPTIONS] " : "   or: acsrc-cli [OPTIONS] ";
        out << lead << WrapWords(forms[i], 79, lead.size(), 6) << '\n';
    }
    // The summary is kept without a capital letter or full stop for the command column, so here it
    // is made into a sentence: "search every transport…" prints as "Search every transport….".
    // Passing the character through unsigned char keeps a byte above 127 from reaching toupper as
    // a negative value.
    std::string summary = command->second.summary;
    if (!summary.empty())
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    out << WrapWords(summary + '.', 79, 0, 0) << '\n';
    // Only set, get and measure have a list, so every other command ends with its summary.
    for (const NameList& list : NameLists())
        if (word == list.command)
            PrintNameList(list, out);
    return true;
}

void PrintVersion(std::ostream& out)
{
    out << "acsrc-cli " << ACSRC_VERSION << '\n' << ACSRC_VERSION_NOTICE;
}

// These are the same entries as --help, written as troff by ManEntries.
std::string ManOptions() { return ManEntries(OptionEntries()); }

std::string ManCommands() { return ManEntries(CommandEntries()); }

// Each list becomes a .SS subsection with the title used in --help. A one-a-line list sits between
// .nf and .fi, so troff keeps its line breaks; the other lists are a single line that troff fills.
// Every name goes through TroffEscape.
std::string ManNameLists()
{
    std::string text;
    for (const NameList& list : NameLists()) {
        text += ".SS \"" + std::string(list.title) + "\"\n";
        if (list.oneALine) {
            text += ".nf\n";
            for (const std::string& line : list.names())
                text += TroffEscape(line) + '\n';
            text += ".fi\n";
        } else {
            text += TroffEscape(Joined(list.names())) + '\n';
        }
    }
    return text;
}
