#include "CliArguments.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "io/ResourceString.h"
#include "platform/Format.h"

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

struct IntegerOption {
    int CliArguments::*field;
    int min;
    int max;
};

const std::map<std::string, IntegerOption>& IntegerOptions()
{
    static const std::map<std::string, IntegerOption> options{
        {"--address", {&CliArguments::address, 0, 32}},     {"--timeout", {&CliArguments::timeoutMs, 0, 64000}},
        {"--board", {&CliArguments::boardIndex, 0, 3}},      {"--com", {&CliArguments::comPort, 1, 255}},
        {"--baud", {&CliArguments::baudRate, 1, 4000000}},
    };
    return options;
}

const std::map<std::string, int> kIoTypes{{"vendor", 0}, {"ni", 1},  {"serial", 2},
                                          {"sim", 3},    {"lan", 4}, {"prologix", 5}};
const std::map<std::string, int> kParities{{"none", 0}, {"odd", 1}, {"even", 2}};

} // namespace

std::optional<CliArguments> ParseCliArguments(const std::vector<std::string>& args, std::string& error)
{
    CliArguments parsed;
    bool ioGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--log") {
            parsed.log = true;
        } else if (arg == "--quiet") {
            parsed.quiet = true;
        } else if (arg == "--simulator") {
            parsed.simulator = true;
        } else if (arg == "--triggered") {
            parsed.triggered = true;
        } else if (arg == "--search-network") {
            parsed.searchNetwork = true;
        } else if (arg == "--io" || arg == "--parity") {
            const std::string* text = value();
            if (!text)
                return std::nullopt;
            const auto& table = arg == "--io" ? kIoTypes : kParities;
            const auto found = table.find(*text);
            if (found == table.end()) {
                error = "unknown " + arg.substr(2) + " \"" + *text + "\"";
                return std::nullopt;
            }
            (arg == "--io" ? parsed.ioType : parsed.parity) = found->second;
            ioGiven = ioGiven || arg == "--io";
        } else if (arg == "--resource") {
            const std::string* text = value();
            if (!text)
                return std::nullopt;
            std::string problem;
            const std::optional<IoResource> resource = ParseResource(*text, problem);
            if (!resource) {
                error = "--resource \"" + *text + "\": " + problem;
                return std::nullopt;
            }
            parsed.ioType = resource->ioType;
            if (!resource->keepsInterfaceName)
                parsed.interfaceName = resource->interfaceName;
            if (resource->address >= 0)
                parsed.address = resource->address;
            if (resource->boardIndex >= 0)
                parsed.boardIndex = resource->boardIndex;
            if (resource->comPort >= 0)
                parsed.comPort = resource->comPort;
            ioGiven = true;
        } else if (arg == "--interface") {
            const std::string* text = value();
            if (!text)
                return std::nullopt;
            parsed.interfaceName = *text;
        } else if (const auto option = IntegerOptions().find(arg); option != IntegerOptions().end()) {
            const std::string* text = value();
            if (!text)
                return std::nullopt;
            const auto number = ParseInteger(*text);
            if (!number || *number < option->second.min || *number > option->second.max) {
                error = arg + " takes a whole number from " + std::to_string(option->second.min) + " to " +
                        std::to_string(option->second.max);
                return std::nullopt;
            }
            parsed.*(option->second.field) = *number;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && parsed.command.empty()) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            parsed.command.push_back(arg);
        }
    }
    if (parsed.simulator) {
        constexpr int kSimulation = 3;
        if (ioGiven && parsed.ioType != kSimulation) {
            error = "--simulator runs without a transport; leave out --io or give --io sim";
            return std::nullopt;
        }
        parsed.ioType = kSimulation;
    }
    return parsed;
}
