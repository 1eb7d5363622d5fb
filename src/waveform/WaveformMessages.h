#pragma once
// The numbered messages of the waveform files and the text import.

#include <string>

enum WaveformMessage : int {
    WAVE_MSG_NONE = 0,
    WAVE_MSG_BAD_VOLTAGE_LINE = 1036,  // takes the line number
    WAVE_MSG_BAD_HARMONIC_LINE = 1037, // takes the line number
    WAVE_MSG_TOO_FEW_LINES = 1038,
    WAVE_MSG_OPEN_FAILED = 1167,
    WAVE_MSG_INVALID_DATA = 1168,
};

// The message's text with "%1" replaced by line; "" for WAVE_MSG_NONE and
// unknown numbers.
std::string WaveformMessageText(int message, int line = 0);
