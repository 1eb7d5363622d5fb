// Writes a man page from its template, filling in what the programs' own
// tables say, so the pages list every option and command --help lists:
//   acsrc-man-page TEMPLATE OUTPUT
// @VERSION@, @CLI_OPTIONS@, @CLI_COMMANDS@, @CLI_NAME_LISTS@ and
// @EMU_OPTIONS@ stand alone on their lines in the templates.

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "AcsrcVersion.h"
#include "CliHelp.h"
#include "EmuOptions.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: acsrc-man-page TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "acsrc-man-page: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::map<std::string, std::string> sections{
        {"@CLI_OPTIONS@", ManOptions()},
        {"@CLI_COMMANDS@", ManCommands()},
        {"@CLI_NAME_LISTS@", ManNameLists()},
        {"@EMU_OPTIONS@", EmuManOptions()},
    };
    std::ostringstream page;
    for (std::string line; std::getline(in, line);) {
        if (const auto section = sections.find(line); section != sections.end()) {
            page << section->second;
            continue;
        }
        for (size_t at = line.find("@VERSION@"); at != std::string::npos; at = line.find("@VERSION@"))
            line.replace(at, 9, ACSRC_VERSION);
        page << line << '\n';
    }
    std::ofstream out(argv[2]);
    out << page.str();
    if (!out.flush()) {
        std::cerr << "acsrc-man-page: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
