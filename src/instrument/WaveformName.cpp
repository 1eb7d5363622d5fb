/*
 * Checks a name against the source's waveshape-name syntax and builds the message shown when a
 * name is refused.
 */
#include "instrument/WaveformName.h"

#include <algorithm>

namespace {

// ASCII only, whatever the locale: the source knows no other letters.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameCharacter(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

} // namespace

// "SIN_2" passes. "2SIN" fails on its first character, "A-B" fails on the hyphen, and any name
// longer than 12 characters fails.
bool IsValidWaveformName(std::string_view name)
{
    return !name.empty() && name.size() <= WAVE_NAME_MAX_LENGTH && IsAsciiLetter(name.front()) &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

std::string InvalidWaveformNameMessage(std::string_view name)
{
    return "\"" + std::string(name) +
           "\" is not a valid waveform name (a letter, then letters, digits or underscores, at most 12 characters).";
}
