/*
 * Checks IsValidWaveformName against a table of names and checks InvalidWaveformNameMessage's
 * text. Twelve characters pass and thirteen fail, lower case passes, and an empty name fails. A
 * leading digit or underscore fails, as do a semicolon, a space, a hyphen, a newline and a
 * non-ASCII byte.
 */
#include "instrument/WaveformName.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveformName, SourceSyntaxOnly)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"SINUSOID", true},       {"SQUARE", true},          {"CSINUSOID", true},     {"sin", true},
        {"W1", true},             {"MY_WAVE", true},         {"ABCDEFGHIJKL", true},  {"ABCDEFGHIJKLM", false},
        {"", false},              {"9LIVES", false},         {"_W", false},           {"X;*RST", false},
        {"SINUSOID;:OUTP OFF", false}, {"W 1", false},       {"W-1", false},          {"W\n", false},
        {"\xC4RGER", false},
    };
    // Each failure prints the name in quotes, so an empty name or a trailing newline can be seen.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidWaveformName(c.name), c.valid) << '"' << c.name << '"';
    EXPECT_EQ(InvalidWaveformNameMessage("X;*RST"),
              "\"X;*RST\" is not a valid waveform name (a letter, then letters, digits or underscores, at most 12 "
              "characters).");
}

} // namespace
