/*
 * Maps each error number the emulated source raises to its message text through ScpiErrorText,
 * which runs a linear search over a fixed table. The numbers live in the enum and the texts live
 * here, so adding an error takes an entry in both places. A number with no entry in the table
 * falls through to a generic text rather than failing.
 */
#include "ScpiErrors.h"

#include <utility>

namespace {

// Pairs of number and text. Using string_view keeps the table constexpr with no allocation, and
// the order of entries does not matter because the search compares them one by one until a match.
constexpr std::pair<int, std::string_view> kErrorTexts[] = {
    {ERR_NONE, "No error"},
    {ERR_COMMAND, "Command error"},
    {ERR_INVALID_CHARACTER, "Invalid character"},
    {ERR_SYNTAX, "Syntax error"},
    {ERR_INVALID_SEPARATOR, "Invalid separator"},
    {ERR_DATA_TYPE, "Data type error"},
    {ERR_PARAMETER_NOT_ALLOWED, "Parameter not allowed"},
    {ERR_MISSING_PARAMETER, "Missing parameter"},
    {ERR_MNEMONIC_TOO_LONG, "Program mnemonic too long"},
    {ERR_UNDEFINED_HEADER, "Undefined header"},
    {ERR_HEADER_SUFFIX, "Header suffix out of range"},
    {ERR_INVALID_NUMBER_CHARACTER, "Invalid character in number"},
    {ERR_EXPONENT_TOO_LARGE, "Exponent too large"},
    {ERR_NUMERIC_NOT_ALLOWED, "Numeric data not allowed"},
    {ERR_INVALID_SUFFIX, "Invalid suffix"},
    {ERR_SUFFIX_NOT_ALLOWED, "Suffix not allowed"},
    {ERR_INVALID_CHARACTER_DATA, "Invalid character data"},
    {ERR_CHARACTER_DATA_TOO_LONG, "Character data too long"},
    {ERR_STRING_DATA, "String data error"},
    {ERR_EXECUTION, "Execution error"},
    {ERR_SETTINGS_CONFLICT, "Settings conflict"},
    {ERR_DATA_OUT_OF_RANGE, "Data out of range"},
    {ERR_TOO_MUCH_DATA, "Too much data"},
    {ERR_ILLEGAL_PARAMETER, "Illegal parameter value"},
    {ERR_DATA_STALE, "Data corrupt or stale"},
    {ERR_QUEUE_OVERFLOW, "Queue overflow"},
    {ERR_QUERY_INTERRUPTED, "Query INTERRUPTED"},
    {ERR_QUERY_UNTERMINATED, "Query UNTERMINATED"},
    {ERR_QUERY_DEADLOCKED, "Query DEADLOCKED"},
    {ERR_LIST_LENGTHS, "Systems in mode:list have different lengths"},
    {ERR_PEAK_VOLTAGE, "Requested voltage and waveform exceeds peak voltage capability"},
    {ERR_VOLT_SECOND, "Requested voltage and waveform exceeds transformer volt-second rating"},
    {ERR_RS232_ONLY, "Command only applies to RS-232 interface"},
    {ERR_PRETRIGGER, "Trigger received before requested number of pre-trigger readings"},
    {ERR_CURRENT_FOR_RANGE, "Requested RMS current too high for voltage range"},
    {ERR_WAVEFORM_NOT_DEFINED, "Waveform data not defined"},
    {ERR_MODES_INCOMPATIBLE, "VOLT, VOLT:SLEW, and FUNC:SHAPE modes incompatible"},
};

} // namespace

std::string_view ScpiErrorText(int number)
{
    for (const auto& [code, text] : kErrorTexts)
        if (code == number)
            return text;
    // Numbers missing from the table get a generic text instead of an empty view, so a caller
    // always has something to print.
    return "Unknown error";
}
