#pragma once
// Small text helpers for the 8-bit texts of the core.

#include <string>
#include <string_view>
#include <vector>

std::string TrimBoth(std::string_view text);
std::string TrimRight(std::string_view text);
std::string ToUpperAscii(std::string_view text);
// Splits at every character of separators; empty pieces are dropped.
std::vector<std::string> SplitAny(std::string_view text, std::string_view separators);
// The core's Latin-1 text as UTF-8 (for JSON and other UTF-8 formats).
std::string Latin1ToUtf8(std::string_view text);
