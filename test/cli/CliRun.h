#pragma once

// Runs acsrc-cli in process and keeps what it printed, for the command tests.
#include <sstream>
#include <string>
#include <vector>

#include "CliApp.h"

struct CliRun {
    int exit;
    std::string out;
    std::string err;
};

inline CliRun RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int exit = RunCli(args, out, err);
    return {exit, out.str(), err.str()};
}

// The lines of a printed text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
