/*
 * Passes the arguments after the program name and the standard streams to RunCli.
 */
#include <iostream>
#include <unistd.h>

#include "CliApp.h"

int main(int argc, char* argv[])
{
    // Standard input is handed over only when it is a terminal; otherwise RunCli gets null.
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                  ::isatty(STDIN_FILENO) ? &std::cin : nullptr);
}
