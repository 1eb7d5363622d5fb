#pragma once
// One acsrc-cli command: its usage line, how many operands it takes and what
// it does with the opened source. Commands print results on out and return
// the exit status (CliApp.h).

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

struct CliArguments;
class CACPowerSource;

struct CliContext {
    const CliArguments& arguments;
    std::vector<std::string> operands; // after the command word
    CACPowerSource& source;
    std::ostream& out;
    std::ostream& err;
};

struct Command {
    const char* usage;
    size_t minOperands;
    size_t maxOperands;
    std::function<int(CliContext&)> run;
    // False for commands that make their own connections (detect): the
    // source is handed over closed, with the options' settings stored.
    bool opensConnection = true;
};

using CommandTable = std::map<std::string, Command>;
