#pragma once
// The waveform store commands of acsrc-cli: upload and delete-waveform.

#include "CliCommand.h"

void AddWaveformCommands(CommandTable& commands);
