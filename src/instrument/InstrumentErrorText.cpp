/*
 * Maps the source's error numbers to the text shown for them by searching a fixed table of
 * number-text pairs, with one fallback text for numbers the table does not hold.
 */
#include "instrument/Instrument.h"

#include <algorithm>
#include <array>

namespace {

// One table row: the number as the source reports it and the text shown for it.
struct ErrorText {
    short number;
    const char* text;
};

// The source's error numbers and the texts the program shows for them.
constexpr std::array kErrorTexts{
    ErrorText{0, "No error."},
    ErrorText{-100, "Command error"},
    ErrorText{-101, "Invalid character"},
    ErrorText{-102, "Syntax error"},
    ErrorText{-103, "Invalid separator"},
    ErrorText{-104, "Data type error."},
    ErrorText{-108, "Too many parameters"},
    ErrorText{-112, "Mnemonic too long. 12 characters max"},
    ErrorText{-121, "Invalid character in number"},
    ErrorText{-123, "Numeric overflow; exponent magnitude > 32k"},
    ErrorText{-128, "Numeric data not allowed"},
    ErrorText{-141, "Invalid character data"},
    ErrorText{-150, "String data error"},
    ErrorText{-200, "Execution error"},
    ErrorText{-221, "Settings conflict; check current device state"},
    ErrorText{-222, "Data out of range"},
    ErrorText{-224, "Illegal parameter"},
    ErrorText{-350, "Too many errors. Last error lost"},
    ErrorText{-410, "Query interrupted"},
    ErrorText{-420, "Query unterminated; incomplete programming message recieved"},
    ErrorText{-430, "Query deadlocked; too many queries in command string"},
    ErrorText{-440, "Query unterminated; after indefinite response"},
    ErrorText{600, "Systems in mode:list have different lengths"},
    ErrorText{601, "Requested voltage and waveform exceeds peak voltage capability"},
    ErrorText{602, "Requested voltage and waveform exceeds transformer volt-second rating"},
    ErrorText{603, "Command only applies to RS-232 interface"},
    ErrorText{604, "Trigger received before requested number of pre-trigger readings"},
    ErrorText{605, "Requested RMS current too high for voltage range"},
    ErrorText{606, "Waveform data not defined"},
    ErrorText{607, "VOLT, VOLT:SLEW, and FUNC:SHAPE modes incompatible"},
};

} // namespace

// Searches the table from the start, and the first entry with an equal number wins. 0 gives "No
// error.", -222 gives "Data out of range", and a number absent from the table, such as -109, gives
// "Error string not listed.". The returned text is a copy of the table string, so callers may keep
// or change it freely.
std::string CInstrument::GetErrorText(short number)
{
    const auto found = std::find_if(kErrorTexts.begin(), kErrorTexts.end(),
                                    [number](const ErrorText& entry) { return entry.number == number; });
    return found == kErrorTexts.end() ? "Error string not listed." : found->text;
}
