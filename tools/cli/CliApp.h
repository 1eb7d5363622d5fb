#pragma once
// acsrc-cli: the command-line tool for engineers and scripts, built on the
// same core as the program. RunCli takes the arguments without the program
// name, and the user's terminal when standard input is one (questions are
// asked there; without one they are answered No unless --yes was given), and
// returns the exit status:
//   0 success, 1 I/O or instrument failure, 2 usage error,
//   3 value refused as outside the source's limits (nothing sent).

#include <istream>
#include <ostream>
#include <string>
#include <vector>

enum CliExit { CLI_OK = 0, CLI_FAILURE = 1, CLI_USAGE = 2, CLI_OUT_OF_LIMITS = 3 };

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           std::istream* terminal = nullptr);
