#pragma once
// acsrc-cli log: timed measurements without the program, appended to a
// measurement log (and a waveform log) in the program's formats and under
// the same lock, so the files read the same whoever wrote them.
//
//   log --interval S --count N --meas-log FILE.mlg [--wave-log FILE.wlg] [--mask HEX]
//
// A mask that selects nothing for a log named is a usage error (2); a failed
// measurement ends the run with status 1.

#include "CliCommand.h"

void AddLogCommand(CommandTable& commands);
