#pragma once
// The error numbers the emulated source puts in its error queue and the text
// it reports with each. Negative numbers are the standard SCPI errors; 600 to
// 607 are the source's own.

#include <string_view>

enum ScpiError : int {
    ERR_NONE = 0,
    ERR_COMMAND = -100,
    ERR_INVALID_CHARACTER = -101,
    ERR_SYNTAX = -102,
    ERR_INVALID_SEPARATOR = -103,
    ERR_DATA_TYPE = -104,
    ERR_PARAMETER_NOT_ALLOWED = -108,
    ERR_MISSING_PARAMETER = -109,
    ERR_MNEMONIC_TOO_LONG = -112,
    ERR_UNDEFINED_HEADER = -113,
    ERR_HEADER_SUFFIX = -114,
    ERR_INVALID_NUMBER_CHARACTER = -121,
    ERR_EXPONENT_TOO_LARGE = -123,
    ERR_NUMERIC_NOT_ALLOWED = -128,
    ERR_INVALID_SUFFIX = -131,
    ERR_SUFFIX_NOT_ALLOWED = -138,
    ERR_INVALID_CHARACTER_DATA = -141,
    ERR_CHARACTER_DATA_TOO_LONG = -144,
    ERR_STRING_DATA = -150,
    ERR_EXECUTION = -200,
    ERR_SETTINGS_CONFLICT = -221,
    ERR_DATA_OUT_OF_RANGE = -222,
    ERR_TOO_MUCH_DATA = -223,
    ERR_ILLEGAL_PARAMETER = -224,
    ERR_DATA_STALE = -230,
    ERR_QUEUE_OVERFLOW = -350,
    ERR_QUERY_INTERRUPTED = -410,
    ERR_QUERY_UNTERMINATED = -420,
    ERR_QUERY_DEADLOCKED = -430,
    ERR_LIST_LENGTHS = 600,
    ERR_PEAK_VOLTAGE = 601,
    ERR_VOLT_SECOND = 602,
    ERR_RS232_ONLY = 603,
    ERR_PRETRIGGER = 604,
    ERR_CURRENT_FOR_RANGE = 605,
    ERR_WAVEFORM_NOT_DEFINED = 606,
    ERR_MODES_INCOMPATIBLE = 607,
};

// The text the source reports for a number; "Unknown error" for numbers it
// never raises.
std::string_view ScpiErrorText(int number);

// True for the -100 to -199 class: the rest of the program message is skipped.
inline bool IsCommandError(int number) { return number <= -100 && number > -200; }
