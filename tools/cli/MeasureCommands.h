#pragma once
// The measurement commands of acsrc-cli: identify, measure, waveform,
// harmonics and modulate.

#include <string>
#include <vector>

#include "CliCommand.h"

void AddMeasureCommands(CommandTable& commands);

// The names that "measure NAME" takes, for the help text.
std::vector<std::string> MeasurementNames();
