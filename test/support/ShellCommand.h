#pragma once
// Runs a shell command line and returns its exit status and everything it
// printed (standard output; add 2>&1 for standard error).

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ShellResult {
    int exitStatus = -1;
    std::string output;
};

inline ShellResult RunShellCommand(const std::string& command)
{
    ShellResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 256> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
