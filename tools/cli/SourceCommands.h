#pragma once
// The "set NAME VALUE..." and "get NAME" commands of acsrc-cli: one table
// row per setting of the AC source driver, named as an engineer would guess.

#include <optional>
#include <string>
#include <vector>

class CACPowerSource;

struct SetResult {
    bool usageError;  // the operands did not fit; nothing was sent
    int status;       // the driver's status when sent
};

// Applies one setting. Unknown names and bad operands are usage errors with
// a message in error.
SetResult ApplySetting(CACPowerSource& source, const std::string& name, const std::vector<std::string>& operands,
                       bool triggered, std::string& error);

// Reads one setting as text; nothing when the name is unknown. Throws
// CAcSrcException when the transfer fails.
std::optional<std::string> ReadSetting(CACPowerSource& source, const std::string& name);

// "NAME OPERANDS" lines for the help text.
std::vector<std::string> SettingUsageLines();
std::vector<std::string> GetterNames();
