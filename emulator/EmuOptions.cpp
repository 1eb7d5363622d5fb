/*
 * Defines the emulator's command-line options in one table. Each entry holds a name, an optional
 * short name, a value placeholder, help text and an apply function that checks the value and
 * writes EmuSettings. ParseEmuArguments walks the arguments, looks each one up in the table, and
 * takes its value from "--name=VALUE" or from the next argument. It stops at the first error and
 * leaves a message. The same table produces the help text and the manual entries, so an entry
 * added there is both parsed and documented.
 */
#include "EmuOptions.h"

#include <cstdlib>

#include "ModelTable.h"
#include "platform/UsageText.h"

namespace {

using Apply = std::function<bool(EmuSettings&, const std::string&, std::string&)>;

// Builds an apply function for a flag that sets the given bool member through a member pointer and
// ignores the value.
Apply Switch(bool EmuSettings::*field)
{
    return [field](EmuSettings& s, const std::string&, std::string&) {
        s.*field = true;
        return true;
    };
}

// Accepts a base-10 integer only if strtol consumes the whole text, so "" and "12x" give no value.
// An overflowing number comes back clamped to the long range, where the callers' range checks
// reject it.
std::optional<long> WholeNumber(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

bool ParsePort(const std::string& text, EmuSettings& s)
{
    std::string address = "127.0.0.1";
    std::string portText = text;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        address = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    const auto port = WholeNumber(portText);
    if (!port || *port < 0 || *port > 65535)
        return false;
    s.address = address;
    s.port = static_cast<int>(*port);
    return true;
}

// Matches the long name or, when there is one, the short name; returns null for anything else,
// including operands.
const EmuOption* FindOption(const std::string& word)
{
    for (const EmuOption& option : EmuOptions())
        if (word == option.name || (option.shortName && word == option.shortName))
            return &option;
    return nullptr;
}

} // namespace

const std::vector<EmuOption>& EmuOptions()
{
    // The table is built once, on the first call, and the returned references stay valid for the
    // rest of the run.
    static const std::vector<EmuOption> options{
        {"--tcp", nullptr, "[ADDRESS:]PORT",
         "listen on TCP (address 127.0.0.1 unless given; port 0 picks a free one); prints \"tcp ADDRESS:PORT\" on "
         "standard output",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             // s.tcp records whether a valid port was given, so a failed --tcp leaves TCP off as
             // well as reporting the error.
             s.tcp = ParsePort(text, s);
             if (!s.tcp)
                 error = "--tcp wants [ADDRESS:]PORT";
             return s.tcp;
         }},
        {"--pty", nullptr, nullptr,
         "open a pseudo-terminal, which behaves like the source's RS-232 port; prints its device path on standard "
         "output",
         Switch(&EmuSettings::pty)},
        {"--vxi11", nullptr, nullptr,
         "serve VXI-11 on 127.0.0.1, registered with this machine's portmapper (rpcbind): device inst0 is the first "
         "source, gpib0,N the source at GPIB address N behind a LAN/GPIB gateway; prints \"vxi11 127.0.0.1:PORT\"",
         Switch(&EmuSettings::vxi11)},
        {"--baud", nullptr, "N",
         "run the pseudo-terminal at the speed of an N baud serial line (10 bit times a byte, 11 with parity)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             const auto baud = WholeNumber(text);
             // The rate must be 1 to 4000000; zero or a negative number is refused.
             if (!baud || *baud <= 0 || *baud > 4000000) {
                 error = "--baud wants a rate in bits per second";
                 return false;
             }
             s.baud = *baud;
             return true;
         }},
        {"--model", nullptr, "MODEL", "model number (default 5203B): " + KnownModels(),
         [](EmuSettings& s, const std::string& text, std::string&) {
             // The model is not checked here; an unknown model surfaces when the source is
             // constructed.
             s.config.model = text;
             return true;
         }},
        {"--options", nullptr, "N", "option number *OPT? reports (20 or 22: external input and FM)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             const auto number = WholeNumber(text);
             if (!number || *number < 0 || *number > 65535) {
                 error = "--options wants a number";
                 return false;
             }
             s.config.options = static_cast<int>(*number);
             return true;
         }},
        {"--load", nullptr, "LOAD",
         "what the outputs drive: none, resistive:OHMS (or OHMS), rectifier:OHMS:FARADS (default resistive:100)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             // Parsing is left to the load's own parser, which returns false on text it does not
             // accept.
             if (s.config.load.Parse(text))
                 return true;
             error = "--load wants none, resistive:OHMS or rectifier:OHMS:FARADS";
             return false;
         }},
        {"--ext", nullptr, "DEVICE",
         "the device the external input sees, NAME=VALUE pairs separated by commas: lag (degrees), gain, dropout "
         "(V rms), recovery (s), load (ohms)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             if (s.config.externalDevice.Parse(text))
                 return true;
             error = "--ext wants NAME=VALUE pairs (lag, gain, dropout, recovery, load)";
             return false;
         }},
        {"--serial", nullptr, "TEXT", "serial number in *IDN? (default EM000001)",
         [](EmuSettings& s, const std::string& text, std::string&) {
             s.config.serialNumber = text;
             // serialGiven stops main from giving each GPIB device its own EMGPIB serial number.
             s.serialGiven = true;
             return true;
         }},
        {"--reply-delay", nullptr, "MS", "send each reply MS milliseconds after its query arrived (up to 60000)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             const auto number = WholeNumber(text);
             if (!number || *number < 0 || *number > 60000) {
                 error = "--reply-delay wants a number up to 60000";
                 return false;
             }
             s.replyDelayMs = static_cast<int>(*number);
             return true;
         }},
        {"--harmonics", nullptr, "N", "harmonic array replies carry N values, DC first, 1 to 51 (default 51)",
         [](EmuSettings& s, const std::string& text, std::string& error) {
             const auto number = WholeNumber(text);
             if (!number || *number < 1 || *number > 51) {
                 error = "--harmonics wants a number up to 51";
                 return false;
             }
             s.config.harmonicCount = static_cast<int>(*number);
             return true;
         }},
        {"--prologix", nullptr, nullptr,
         "put a Prologix GPIB adapter in front: the TCP port and the pseudo-terminal carry its ++ commands to the "
         "sources behind it",
         Switch(&EmuSettings::prologix)},
        {"--gpib", nullptr, "LIST",
         "with --prologix or --vxi11: the sources on the bus, ADDRESS[:MODEL[/OPTIONS]] separated by commas "
         "(default 5); each has serial number EMGPIB<address> unless --serial gives one for all",
         [](EmuSettings& s, const std::string& text, std::string&) {
             s.gpibList = text;
             return true;
         }},
        {"--log", nullptr, nullptr, "print every command (->) and reply (<-) on standard error",
         Switch(&EmuSettings::log)},
        {"--help", "-h", nullptr, "show this text and exit", Switch(&EmuSettings::help)},
        {"--version", nullptr, nullptr, "show the program's name and version and exit", Switch(&EmuSettings::version)},
    };
    return options;
}

std::optional<EmuSettings> ParseEmuArguments(const std::vector<std::string>& args, std::string& error)
{
    EmuSettings settings;
    // A single source defaults to the LAN interface; main switches each bus device to GPIB.
    settings.config.interface = HostInterface::Lan;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i];
        // attached holds any value written after '=' in the same argument, and the option is then
        // looked up by word.
        const std::optional<std::string> attached = SplitOptionValue(word);
        const EmuOption* option = FindOption(word);
        if (!option) {
            // A word that starts with '-' and is longer than one character is reported as an
            // unknown option; anything else, including a lone "-", is an unexpected operand.
            error = (word.size() > 1 && word[0] == '-' ? "unknown option " : "unexpected operand ") + word;
            return std::nullopt;
        }
        std::string value;
        if (option->value) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < args.size()) {
                // The next argument is consumed even if it looks like an option, so "--tcp --pty"
                // hands "--pty" to --tcp, which then fails as a bad port.
                value = args[++i];
            } else {
                error = word + " needs a value";
                return std::nullopt;
            }
        } else if (attached) {
            // A flag written as "--pty=1" is refused rather than having its value ignored.
            error = word + " takes no value";
            return std::nullopt;
        }
        // Options apply in order, so a repeated option's last value wins. Each apply function that
        // fails has already filled in the error.
        if (!option->apply(settings, value, error))
            return std::nullopt;
    }
    return settings;
}

namespace {

std::vector<UsageEntry> OptionEntries()
{
    std::vector<UsageEntry> entries;
    for (const EmuOption& option : EmuOptions()) {
        // Produces terms such as "-h, --help" and "--tcp [ADDRESS:]PORT" for the help and manual
        // columns.
        std::string term = option.shortName ? std::string(option.shortName) + ", " + option.name : option.name;
        if (option.value)
            term += std::string(" ") + option.value;
        entries.push_back({term, option.help});
    }
    return entries;
}

} // namespace

std::string EmuHelpText()
{
    // The option list is laid out in columns between a fixed usage header and a note about message
    // endings and stopping.
    return "Usage: acsrc-emu [--tcp [ADDRESS:]PORT] [--pty] [--vxi11] [OPTIONS]\n"
           "Emulates a programmable AC source speaking SCPI.\n\n"
           "Options (--name=VALUE also works):\n" +
           HelpColumns(OptionEntries()) +
           "\nMessages end with a newline; replies end with a newline. SIGINT or SIGTERM\n"
           "stops it.\n";
}

// Uses the same entries as the help text, so the manual page lists the options in the same order
// and wording.
std::string EmuManOptions() { return ManEntries(OptionEntries()); }
