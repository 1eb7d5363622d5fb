#pragma once
// acsrc-cli log: timed measurements without the program, appended to a
// measurement log (and a waveform log) in the program's formats and under
// the same lock, so the files read the same whoever wrote them.
//
//   log --interval S --count N --meas-log FILE.mlg [--wave-log FILE.wlg] [--mask HEX]

#include "CliCommand.h"

void AddLogCommand(CommandTable& commands);
