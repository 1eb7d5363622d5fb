#pragma once
// acsrc-cli transient download|run FILE.tls: a saved transient list sent to
// the source the way the transient editor sends it, so that transient tests
// can be scripted.
//
//   transient download FILE.tls
//       the list commands; prints the source's error text when it refuses them
//   transient run FILE.tls [--once | --repeat N | --sync]
//                          [--measure-step N [--offset S] | --no-measure] [--output-on]
//       the output switched on first when asked, the whole start sequence, then one progress line per 500 ms until the
//       run is over; with a measurement, its readings once the acquisition is
//       complete. Without options the file's own settings apply. Ctrl+C sends
//       the abort sequence before exiting (status 130).
//
// Exit status 1, with the source's error text, when the source refuses the
// list; also when a question is answered No, when the source stops answering
// while the list runs (it is asked once a second), or when the measurement
// cannot be fetched. 2 for bad operands or an unreadable file.

#include "CliCommand.h"

void AddTransientCommands(CommandTable& commands);
