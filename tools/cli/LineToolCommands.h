#pragma once
// acsrc-cli modulation run, transfer-time and phase-difference: the
// power-line tools of the Tests menu on the connected source, with the
// dialogs' parameters, ranges and application-profile entries.
//
//   modulation run FILE.mpf [--yes]
//       runs the saved profile step after step (one reprogramming a second),
//       printing each step as it starts. With the output off the question of
//       the dialog is printed and the run needs --yes. Ctrl+C ends the run
//       with the stop program (status 130).
//   transfer-time [--ms-per-div MS] [--pretrigger S] [--duration S] [--level V]
//                 [--angle DEG] [--threshold V] [--min-width S]
//       one transfer time test; prints "Transfer Time: " and the result as
//       the dialog shows it. MS is a timebase of the main view (default 10);
//       the pre-trigger time is one division unless S is given.
//   phase-difference [--int-threshold V] [--ext-threshold V]
//       the phase difference over the source's last acquisition; prints the
//       cycle count, Min and Max as the dialog shows them.
//
// Exit status 1 when the tool finds no result ("Error"), 2 for bad operands.

#include "CliCommand.h"

void AddLineToolCommands(CommandTable& commands);
