/*
 * Builds and holds the emulated sources described by a device text. Configure parses each
 * ';'-separated entry into a place and an EmulatorConfig, filling local containers that replace
 * the members only after every entry has parsed, so a text that fails leaves the earlier
 * instruments untouched. The singleton reads $ACSRC_FAKE_GPIB_DEVICES once, on the first
 * Instance() call. At looks up a place by exact interface name and address.
 */
#include "FakeGpibBus.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "AcSourceEmulator.h"
#include "platform/Format.h"
#include "platform/Text.h"

// Splits at the first comma: the address must be 1 to 3 decimal digits after TrimBoth, so ",5",
// "gpib0", "gpib0,-1" and "gpib0,1234" are refused, and no range is checked below 999.
std::optional<std::pair<std::string, int>> ParseGpibAddress(const std::string& text)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0)
        return std::nullopt;
    const std::string digits = TrimBoth(text.substr(comma + 1));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3)
        return std::nullopt;
    return std::make_pair(TrimBoth(text.substr(0, comma)), TextToInt(digits));
}

CFakeGpibBus& CFakeGpibBus::Instance()
{
    // A function-local static, built on first use.
    static CFakeGpibBus bus;
    return bus;
}

CFakeGpibBus::CFakeGpibBus()
{
    // A text that cannot be read leaves the bus with no interfaces, since the result is dropped.
    if (const char* devices = std::getenv("ACSRC_FAKE_GPIB_DEVICES"))
        Configure(devices);
}

bool CFakeGpibBus::Configure(const std::string& devices, Clock* clock)
{
    std::set<std::string> interfaces;
    std::map<std::pair<std::string, int>, std::unique_ptr<CAcSourceEmulator>> instruments;
    // Suffixes are cut in order: '|' first, then '-', then '/'. For "5203B/22-80|dropout=60" that
    // gives external device "dropout=60", mask 0x80, model "5203B" and options 22.
    for (const std::string& entry : SplitAny(devices, ";")) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            return false;
        const auto place = ParseGpibAddress(entry.substr(0, equals));
        if (!place)
            return false;
        std::string model = entry.substr(equals + 1);
        EmulatorConfig config;
        config.clock = clock;
        // "|NAME=VALUE,...": the device on the external input, as acsrc-emu --ext.
        if (const size_t bar = model.find('|'); bar != std::string::npos) {
            if (!config.externalDevice.Parse(model.substr(bar + 1)))
                return false;
            model.resize(bar);
        }
        if (const size_t minus = model.find('-'); minus != std::string::npos) {
            char* end = nullptr;
            const std::string mask = model.substr(minus + 1);
            // Hexadecimal, and the whole mask must be used up: "-8g" and a bare "-" make Configure
            // fail.
            config.missingFeatures = static_cast<unsigned>(std::strtoul(mask.c_str(), &end, 16));
            if (mask.empty() || *end != '\0')
                return false;
            model.resize(minus);
        }
        const size_t slash = model.find('/');
        config.model = TrimBoth(model.substr(0, slash));
        if (slash != std::string::npos)
            config.options = TextToInt(model.substr(slash + 1));
        try {
            // A place named twice keeps the later instrument. An invalid_argument from the
            // constructor makes the whole text fail.
            instruments[*place] = std::make_unique<CAcSourceEmulator>(config);
        } catch (const std::invalid_argument&) {
            return false;
        }
        // With $ACSRC_FAKE_GPIB_LOG every message and reply is appended to
        // that file, as acsrc-emu --log prints them, after the source's place:
        // "zqib7,5 -> VOLT 120". A test in another process reads it.
        if (const char* logPath = std::getenv("ACSRC_FAKE_GPIB_LOG")) {
            const std::string where = place->first + "," + std::to_string(place->second);
            instruments[*place]->SetTrafficLog([path = std::string(logPath), where](std::string_view text, bool fromHost) {
                // The file is opened and closed for each message, so each line is on disk by the
                // time the call returns; if the open fails, that line is dropped.
                if (std::FILE* file = std::fopen(path.c_str(), "a")) {
                    std::fprintf(file, "%s %s %.*s\n", where.c_str(), fromHost ? "->" : "<-",
                                 static_cast<int>(text.size()), text.data());
                    std::fclose(file);
                }
            });
        }
        // Each entry also records its interface, so HasInterface("gpib0") holds even though At
        // answers only the addresses that were listed.
        interfaces.insert(place->first);
    }
    m_interfaces = std::move(interfaces);
    m_instruments = std::move(instruments);
    return true;
}

CAcSourceEmulator* CFakeGpibBus::At(const std::string& interfaceName, int address)
{
    const auto found = m_instruments.find({interfaceName, address});
    return found == m_instruments.end() ? nullptr : found->second.get();
}
