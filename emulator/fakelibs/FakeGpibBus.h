#pragma once
// The instruments behind the fake GPIB libraries: emulated AC sources at
// (interface, address) places, described by a text such as
//
//   "zqib7,5=5203B;gpib0,3=5260/20"
//
// (interface name, primary address, model, and after a slash the option
// number; after a minus, the feature bits of ModelTable.h in hexadecimal that
// the emulated firmware lacks: "gpib0,5=5270-80" answers no SYST:CONF; after
// a bar, the device on the external input as acsrc-emu --ext takes it:
// "zqib7,5=5203B/22|dropout=60,recovery=0.012"). The text comes from $ACSRC_FAKE_GPIB_DEVICES when the library is
// first used, or from fakegpib_configure(). An interface named in the text
// exists even where no address answers; all others are absent.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class CAcSourceEmulator;
class Clock;

class CFakeGpibBus {
public:
    static CFakeGpibBus& Instance();

    // Replaces every instrument; false when the text cannot be read. With a
    // clock the instruments run on it (a test's fake clock) instead of the
    // program-wide one; it must outlive them.
    bool Configure(const std::string& devices, Clock* clock = nullptr);

    bool HasInterface(const std::string& name) const { return m_interfaces.count(name) != 0; }
    const std::set<std::string>& Interfaces() const { return m_interfaces; }
    // The instrument at a place, or nullptr when nothing answers there.
    CAcSourceEmulator* At(const std::string& interfaceName, int address);

private:
    CFakeGpibBus();
    std::set<std::string> m_interfaces;
    std::map<std::pair<std::string, int>, std::unique_ptr<CAcSourceEmulator>> m_instruments;
};

// Splits "zqib7,5" into its interface name and address.
std::optional<std::pair<std::string, int>> ParseGpibAddress(const std::string& text);
