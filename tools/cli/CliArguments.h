#pragma once
// Parsing of acsrc-cli arguments: the connection options with the session's
// defaults, and the command with its operands.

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
    bool simulator = false; // the simulated source instead of the driver (forces --io sim)
    bool log = false;
    bool quiet = false; // no progress on standard error
    bool triggered = false;
    bool searchNetwork = false; // detect: also ask the local networks for VXI-11 sources
    bool help = false;
    std::vector<std::string> command; // the command word and its operands
};

// Returns the arguments, or nothing with a message in error.
std::optional<CliArguments> ParseCliArguments(const std::vector<std::string>& args, std::string& error);

// Strict number parsing for typed operands: the whole text must be a number.
std::optional<double> ParseNumber(const std::string& text);
std::optional<int> ParseInteger(const std::string& text);
