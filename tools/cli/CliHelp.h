#pragma once
// The help of acsrc-cli, printed from the option table (CliArguments.h) and
// the command table (CliCommand.h): the whole text for --help, one command's
// usage for "help COMMAND" and "COMMAND --help", and the man page's OPTIONS,
// COMMANDS and LISTS sections, so the page cannot fall behind the program.

#include <ostream>
#include <string>

// "usage: acsrc-cli FORM" for every form of a command's usage, one a line.
std::string UsageMessage(const char* usage);

void PrintHelp(std::ostream& out);
// False when word names no command.
bool PrintCommandHelp(const std::string& word, std::ostream& out);
// "acsrc-cli 0.1.0" and the licence.
void PrintVersion(std::ostream& out);

// The man page's sections as troff, without their .SH headings.
std::string ManOptions();
std::string ManCommands();
// The names that set, get and measure take.
std::string ManNameLists();
