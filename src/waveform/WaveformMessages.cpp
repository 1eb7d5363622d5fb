/*
 * Maps a waveform message number to its text by a linear search of kTexts. The first "%1" in the
 * text is filled in with the line number.
 */
#include "waveform/WaveformMessages.h"

namespace {

struct MessageText {
    int message;
    const char* text;
};

// The texts are the program's, blanks and spelling included.
constexpr MessageText kTexts[] = {
    {WAVE_MSG_BAD_VOLTAGE_LINE, "The file does not appear to be a valid Waveform Data file. Error  at line %1."},
    {WAVE_MSG_BAD_HARMONIC_LINE, "The file does not appear to be a valid harmonic data file. Error at line %1"},
    {WAVE_MSG_TOO_FEW_LINES, "The text file does not contian enough data to import. Please check the file format. "},
    {WAVE_MSG_OPEN_FAILED, "Error opening the file. Please check that the file is the proper type. "},
    {WAVE_MSG_INVALID_DATA, "Error, the file does not contain valid Waveform data."},
};

} // namespace

std::string WaveformMessageText(int message, int line)
{
    for (const MessageText& entry : kTexts) {
        if (entry.message != message)
            continue;
        std::string text = entry.text;
        // Texts without "%1" ignore line.
        const size_t at = text.find("%1");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(line));
        return text;
    }
    return {};
}
