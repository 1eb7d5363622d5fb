#pragma once
// acsrc-cli sweep MS_PER_DIV: the sample interval and point count that the
// program's timebase gives for a time per division (6 divisions), so that
// scripts plan acquisitions the way the program does. Needs no connection.
//
//   interval SECONDS
//   points N
//   adjusted yes|no     (yes: the time was outside what the source covers)

#include <ostream>
#include <string>
#include <vector>

// operands are the words after "sweep"; returns the exit status.
int RunSweep(const std::vector<std::string>& operands, std::ostream& out, std::ostream& err);

extern const char* const SWEEP_USAGE;
