#pragma once
// Number formatting and reading that never depend on the user's locale:
// commands sent to the instrument and files written by the program must use
// a decimal point whatever LC_NUMERIC says.

#include <cstdarg>
#include <string>

// printf-style formatting ("%9.3f", "%#8.*f", ...) under the C locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// strtod semantics under the C locale: leading blanks skipped, the longest
// prefix that forms a number read, the rest ignored; 0 when there is none.
double TextToDouble(const char* text);
inline double TextToDouble(const std::string& text) { return TextToDouble(text.c_str()); }
// The same, telling where the number ended (text itself when there is none).
double TextToDouble(const char* text, const char** end);

// strtol semantics (base 10) under the C locale, clamped to the int range;
// 0 when the text does not start with a number.
int TextToInt(const char* text);
inline int TextToInt(const std::string& text) { return TextToInt(text.c_str()); }

// A double truncated toward zero like a C cast, but defined for every input:
// NaN gives 0 and values beyond the int range are clamped.
int TruncateToInt(double value);
