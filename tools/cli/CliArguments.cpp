/*
 * Turns the argument words into a CliArguments value. Each option in the CliOptions table carries
 * an apply function built by Switch, Text, WholeNumber, Choice or ApplyResource; it writes one
 * field through a member pointer and reports a refused value in error. ParseCliArguments walks the
 * words once and matches each against the table with FindOption. It passes option values to apply
 * and collects the remaining words as the command and its operands, then checks --simulator
 * against the chosen transport. ParseNumber and ParseInteger are the strict number readers shared
 * with the commands.
 */
#include "CliArguments.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "io/ResourceString.h"
#include "platform/Format.h"
#include "platform/UsageText.h"

// Accepts only text that is a number from start to end: "2.5" gives 2.5, while "2.5V" and "" give
// nothing. NaN is refused even when TextToDouble reads it.
std::optional<double> ParseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // Numbers on the command line use a decimal point whatever the locale.
    const char* end = nullptr;
    const double value = TextToDouble(text.c_str(), &end);
    if (*end != '\0' || std::isnan(value))
        return std::nullopt;
    return value;
}

// Base 10 only. errno is cleared first because strtol sets ERANGE on overflow but otherwise leaves
// errno as it was. The INT_MIN/INT_MAX test catches values that fit a wider long, such as
// "3000000000", which would otherwise be truncated by the cast.
std::optional<int> ParseInteger(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

namespace {

using Apply = std::function<bool(CliArguments&, const std::string&, std::string&)>;

// A switch ignores the value text, which ParseCliArguments leaves empty for options without a
// value.
Apply Switch(bool CliArguments::*field)
{
    return [field](CliArguments& a, const std::string&, std::string&) {
        a.*field = true;
        return true;
    };
}

Apply Text(std::string CliArguments::*field)
{
    return [field](CliArguments& a, const std::string& text, std::string&) {
        a.*field = text;
        return true;
    };
}

// The range is inclusive. For --address (0 to 30), "30" is stored, while "31" or "5x" gives
// "--address takes a whole number from 0 to 30" and the field keeps its old value.
Apply WholeNumber(const char* name, int CliArguments::*field, int min, int max)
{
    return [=](CliArguments& a, const std::string& text, std::string& error) {
        const auto number = ParseInteger(text);
        if (!number || *number < min || *number > max) {
            error = std::string(name) + " takes a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max);
            return false;
        }
        a.*field = *number;
        return true;
    };
}

// choosesIo marks the transport as explicitly given, which the --simulator check in
// ParseCliArguments relies on. --io passes true and --parity passes false, so a parity choice
// never counts as choosing a transport.
Apply Choice(const char* what, int CliArguments::*field, std::map<std::string, int> choices, bool choosesIo)
{
    return [=](CliArguments& a, const std::string& text, std::string& error) {
        const auto found = choices.find(text);
        if (found == choices.end()) {
            error = std::string("unknown ") + what + " \"" + text + "\"";
            return false;
        }
        a.*field = found->second;
        a.ioGiven = a.ioGiven || choosesIo;
        return true;
    };
}

// A resource always sets the transport and ioGiven, but fills only the other fields it names. A
// negative address, board or port leaves the earlier value, and keepsInterfaceName keeps the
// --interface text. Options apply in order, so an --address after --resource still overrides the
// resource's address.
bool ApplyResource(CliArguments& a, const std::string& text, std::string& error)
{
    std::string problem;
    const std::optional<IoResource> resource = ParseResource(text, problem);
    if (!resource) {
        error = "--resource \"" + text + "\": " + problem;
        return false;
    }
    a.ioType = resource->ioType;
    if (!resource->keepsInterfaceName)
        a.interfaceName = resource->interfaceName;
    if (resource->address >= 0)
        a.address = resource->address;
    if (resource->boardIndex >= 0)
        a.boardIndex = resource->boardIndex;
    if (resource->comPort >= 0)
        a.comPort = resource->comPort;
    a.ioGiven = true;
    return true;
}

// Linear search by long name, or by short name where one exists; any other word gives nullptr.
const CliOption* FindOption(const std::string& word)
{
    for (const CliOption& option : CliOptions())
        if (word == option.name || (option.shortName && word == option.shortName))
            return &option;
    return nullptr;
}

} // namespace

const std::vector<CliOption>& CliOptions()
{
    // The --io choice numbers are the ioType codes. sim is 3, the same as the CliArguments default
    // and kSimulation in ParseCliArguments. Options marked true at the end are beforeCommandOnly.
    static const std::vector<CliOption> options{
        {"--io", nullptr, "vendor|ni|serial|sim|lan|prologix",
         "transport: the maker's GPIB library, NI-488.2, RS-232, the simulated source, LAN (raw socket or "
         "VXI-11), a Prologix GPIB adapter [sim]",
         Choice("io", &CliArguments::ioType,
                {{"vendor", 0}, {"ni", 1}, {"serial", 2}, {"sim", 3}, {"lan", 4}, {"prologix", 5}}, true)},
        {"--interface", nullptr, "NAME",
         "GPIB interface name of the maker's library [zqib7]; for lan the instrument (host:port for a raw "
         "socket, host or host/gpib0,5 for VXI-11); for prologix the adapter (/dev/ttyUSB0, COMn or host:1234)",
         Text(&CliArguments::interfaceName)},
        {"--address", nullptr, "N", "GPIB address, 0 to 30 [5]", WholeNumber("--address", &CliArguments::address, 0, 30)},
        {"--resource", nullptr, "TEXT",
         "the connection as a VISA-style resource string: TCPIP0::host::5025::SOCKET, TCPIP0::host::inst0::INSTR, "
         "TCPIP0::host::gpib0,5::INSTR, GPIB0::5::INSTR, GPIB-VENDOR0::5::INSTR, ASRL2::INSTR, "
         "ASRL/dev/ttyUSB0::INSTR, PROLOGIX/dev/ttyUSB0::5, PROLOGIX::host::1234::5 or SIM",
         ApplyResource},
        {"--timeout", nullptr, "MS", "I/O timeout in milliseconds, 0 to 64000 [5000]",
         WholeNumber("--timeout", &CliArguments::timeoutMs, 0, 64000)},
        {"--board", nullptr, "N", "NI-488.2 board index, 0 to 3 [0]",
         WholeNumber("--board", &CliArguments::boardIndex, 0, 3)},
        {"--com", nullptr, "N", "serial port COMn, 1 to 255 [1]", WholeNumber("--com", &CliArguments::comPort, 1, 255)},
        {"--baud", nullptr, "N", "serial speed in bits per second [9600]",
         WholeNumber("--baud", &CliArguments::baudRate, 1, 4000000)},
        {"--parity", nullptr, "none|odd|even", "serial parity [none]",
         Choice("parity", &CliArguments::parity, {{"none", 0}, {"odd", 1}, {"even", 2}}, false)},
        {"--simulator", nullptr, nullptr, "use the simulated source (no transport; implies --io sim)",
         Switch(&CliArguments::simulator)},
        {"--log", nullptr, nullptr, "print every command (-> TEXT) and reply (<- TEXT) on standard error",
         Switch(&CliArguments::log)},
        {"--quiet", nullptr, nullptr, "no progress of long commands on standard error", Switch(&CliArguments::quiet)},
        {"--triggered", nullptr, nullptr, "for set: the triggered form of the setting", Switch(&CliArguments::triggered)},
        {"--search-network", nullptr, nullptr, "for detect: also ask the local networks for VXI-11 sources",
         Switch(&CliArguments::searchNetwork)},
        {"--yes", nullptr, nullptr,
         "answer Yes to every question; without it a question is asked on a terminal and answered No otherwise",
         Switch(&CliArguments::yes)},
        {"--records", nullptr, "URL",
         "test records of runs: a SQLite file or postgresql://user@host/db [ACSRC_RECORDS_DATABASE, the "
         "profile's [Records] Database, else ~/.local/share/acsrc/records.sqlite]; passwords from ~/.pgpass",
         Text(&CliArguments::records), true},
        {"--uut", nullptr, "TEXT", "the unit under test, for the test record", Text(&CliArguments::unitUnderTest),
         true},
        {"--operator", nullptr, "NAME", "the operator, for the test record [the login name]",
         Text(&CliArguments::operatorName), true},
        {"--help", "-h", nullptr, "show this text, or with a command that command's usage, and exit",
         Switch(&CliArguments::help)},
        {"--version", nullptr, nullptr, "show the program's name and version and exit", Switch(&CliArguments::version)},
    };
    return options;
}

std::optional<CliArguments> ParseCliArguments(const std::vector<std::string>& args, std::string& error)
{
    CliArguments parsed;
    // Set by "--"; from then on every word, even one that looks like an option, is appended to the
    // command.
    bool operandsOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i];
        if (operandsOnly) {
            parsed.command.push_back(word);
            continue;
        }
        if (word == "--") {
            operandsOnly = true;
            continue;
        }
        std::optional<std::string> attached = SplitOptionValue(word);
        const CliOption* option = FindOption(word);
        // A beforeCommandOnly option is treated as unknown once a command word has been collected,
        // so in "records list --uut X" the --uut goes to the records command.
        if (option && option->beforeCommandOnly && !parsed.command.empty())
            option = nullptr;
        if (!option) {
            // Only before the command word is an unknown "--" word an error: "acsrc-cli --foo idn"
            // fails, while "acsrc-cli idn --foo" hands --foo to idn. Single-dash words that the
            // table lacks are always collected.
            const bool looksLikeOption = word.size() > 2 && word.compare(0, 2, "--") == 0;
            if (looksLikeOption && parsed.command.empty()) {
                error = "unknown option " + word;
                return std::nullopt;
            }
            // A command's own option: handed on as two words, so commands
            // read --name=VALUE like --name VALUE.
            parsed.command.push_back(word);
            if (attached)
                parsed.command.push_back(*attached);
            continue;
        }
        std::string value;
        // A valued option takes its =VALUE, or else the next word, even one starting with "--". If
        // it is the last word, it fails with "needs a value". A switch written with =VALUE is
        // refused.
        if (option->value) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = word + " needs a value";
                return std::nullopt;
            }
        } else if (attached) {
            error = word + " takes no value";
            return std::nullopt;
        }
        // apply may refuse the value; its message, already in error, ends parsing with nothing
        // returned.
        if (!option->apply(parsed, value, error))
            return std::nullopt;
    }
    // Checked after all words, so the order of --simulator and --io does not matter. No transport
    // choice, or sim, is accepted and forced to simulation. Any other transport chosen by --io or
    // --resource is an error.
    if (parsed.simulator) {
        constexpr int kSimulation = 3;
        if (parsed.ioGiven && parsed.ioType != kSimulation) {
            error = "--simulator runs without a transport; leave out --io or give --io sim";
            return std::nullopt;
        }
        parsed.ioType = kSimulation;
    }
    return parsed;
}
