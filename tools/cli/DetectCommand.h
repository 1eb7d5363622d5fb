#pragma once
// acsrc-cli detect: the auto-detection over the maker's GPIB library,
// NI-488.2 and the serial ports, printing every supported source found.

#include "CliCommand.h"

void AddDetectCommand(CommandTable& commands);
