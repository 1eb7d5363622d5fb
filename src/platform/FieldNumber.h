#pragma once
// Numbers typed into fields: the whole text (blanks around it allowed) must
// be one finite number. "abc", "12abc", "", "inf" and "1e999" give nothing,
// never 0 or the number's prefix, so a typing slip cannot become a setting.

#include <optional>
#include <string_view>

std::optional<double> ParseFieldNumber(std::string_view text);
// The same for a whole number in the int range ("12.5" gives nothing).
std::optional<int> ParseFieldInteger(std::string_view text);
