#pragma once
// One acsrc-cli command: its usage, what it does, how many operands it takes
// and what it does with the opened source. Commands print results on out and
// return the exit status (CliApp.h). The command table is what --help,
// "help COMMAND", "COMMAND --help" and the man page's COMMANDS section print.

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

// A command that needs no source object at all (files, the DO-160 run that
// opens its own): the options, the operands after the command word and the
// two streams.
using StandaloneRun =
    std::function<int(const CliArguments&, const std::vector<std::string>&, std::ostream&, std::ostream&)>;

struct Command {
    // The forms after "acsrc-cli [OPTIONS]", one a line: "waveform voltage|current [--points N]".
    const char* usage;
    // What it does, one sentence without a full stop.
    const char* summary;
    size_t minOperands;
    size_t maxOperands;
    std::function<int(CliContext&)> run;
    // False for commands that make their own connections (detect): the
    // source is handed over closed, with the options' settings stored.
    bool opensConnection = true;
    // Set instead of run for commands without a source; they check their
    // operands themselves.
    StandaloneRun runStandalone = nullptr;
};

using CommandTable = std::map<std::string, Command>;

// Every command of acsrc-cli, by its word.
const CommandTable& CliCommands();
