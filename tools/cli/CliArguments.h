#pragma once
// Parsing of acsrc-cli arguments: the options with the session's defaults,
// and the command with its operands. The options are one table
// (CliOptions): the parser reads it, --help prints it and the man page's
// OPTIONS section is generated from it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CliArguments {
    int ioType = 3; // Simulation
    std::string interfaceName = "zqib7";
    int address = 5;
    int timeoutMs = 5000;
    int boardIndex = 0;
    int comPort = 1;
    int baudRate = 9600;
    int parity = 0;
    bool ioGiven = false;   // --io or --resource chose the transport
    bool simulator = false; // the simulated source instead of the driver (forces --io sim)
    bool log = false;
    bool quiet = false; // no progress on standard error
    bool triggered = false;
    bool searchNetwork = false; // detect: also ask the local networks for VXI-11 sources
    bool yes = false;           // --yes, anywhere on the line: answers the questions Yes
    bool help = false;
    bool version = false;
    bool interactive = false; // standard input is the user's terminal (set by RunCli, not an option)
    // Test records of the runs: where they go (a path or postgresql:// URL;
    // empty: the configured place), the unit under test and the operator.
    std::string records;
    std::string unitUnderTest;
    std::string operatorName;
    std::vector<std::string> command; // the command word and its operands
};

struct CliOption {
    const char* name;      // "--address"
    const char* shortName; // "-h", or nullptr
    const char* value;     // what the value is called in the help ("N"); nullptr for a switch
    const char* help;      // one paragraph; defaults in brackets
    // Stores the option (value is empty for a switch); false with a message
    // in error when the value is refused.
    std::function<bool(CliArguments&, const std::string& value, std::string& error)> apply;
    // Read only before the command word; after it the word is the command's
    // own ("records list --uut TEXT").
    bool beforeCommandOnly = false;
};

const std::vector<CliOption>& CliOptions();

// Options may come before and after the command word, as --name VALUE or
// --name=VALUE; after "--" every word is an operand. An option the table does
// not know is an error before the command word and an operand of the command
// after it (commands have options of their own, also in the =VALUE form).
// Returns the arguments, or nothing with a message in error.
std::optional<CliArguments> ParseCliArguments(const std::vector<std::string>& args, std::string& error);

// Strict number parsing for typed operands: the whole text must be a number.
std::optional<double> ParseNumber(const std::string& text);
std::optional<int> ParseInteger(const std::string& text);
