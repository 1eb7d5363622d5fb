#pragma once
// The options of acsrc-emu, one table: the parser reads it, --help prints it
// and the man page's OPTIONS section is generated from it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AcSourceEmulator.h"

struct EmuSettings {
    EmulatorConfig config;
    bool tcp = false;
    std::string address = "127.0.0.1";
    int port = 0;
    bool pty = false;
    bool vxi11 = false;
    bool prologix = false;
    bool log = false;
    bool serialGiven = false;
    std::string gpibList = "5";
    long baud = 0;
    int replyDelayMs = 0;
    bool help = false;
    bool version = false;
};

struct EmuOption {
    const char* name;      // "--tcp"
    const char* shortName; // "-h", or nullptr
    const char* value;     // "[ADDRESS:]PORT"; nullptr for a switch
    std::string help;
    // Stores the value; false with a one-line message in error when refused.
    std::function<bool(EmuSettings&, const std::string& value, std::string& error)> apply;
};

const std::vector<EmuOption>& EmuOptions();

// Reads the arguments after the program name (--name VALUE or --name=VALUE).
// Returns nothing with a one-line message in error for a bad option.
std::optional<EmuSettings> ParseEmuArguments(const std::vector<std::string>& args, std::string& error);

// The whole --help text, within 80 columns.
std::string EmuHelpText();
// acsrc-emu's man page OPTIONS section as troff.
std::string EmuManOptions();
