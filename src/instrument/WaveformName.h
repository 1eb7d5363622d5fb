#pragma once
// The source's syntax for the name of a waveshape: a letter, then letters,
// digits or underscores, at most 12 characters (user waveforms are stored
// under at most 12; the built-in shapes SINUSOID, SQUARE and CSINUSOID and
// their short forms fit the same rule). Every name the program puts into a
// command (TRAC, FUNC, LIST:SHAP) is checked against it where it enters, so
// text such as "X;*RST" never reaches the source as a second command.

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t WAVE_NAME_MAX_LENGTH = 12;

bool IsValidWaveformName(std::string_view name);

// "\"X;*RST\" is not a valid waveform name (a letter, then letters, digits or
// underscores, at most 12 characters)."
std::string InvalidWaveformNameMessage(std::string_view name);
