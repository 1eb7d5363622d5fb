/*
 * Maps the setting names of the set and get commands to calls on CACPowerSource through two static
 * tables keyed by name. ApplySetting looks a name up in the setter table and checks the operand
 * count against that row's bounds. It then lets the row's lambda parse its operands through an
 * Operands reader, which writes any parse message into the caller's error string; the lambda
 * returns nothing on a parse failure and the driver's status otherwise. ReadSetting looks a name
 * up in the getter table and formats the reply as text. The help lists walk the same tables, so
 * they always match what is accepted.
 */
#include "SourceCommands.h"

#include <functional>
#include <map>

#include "CliArguments.h"
#include "instrument/AcPowerSource.h"
#include "instrument/WaveformName.h"
#include "io/IoStatus.h"
#include "platform/Format.h"

namespace {

// Operand readers that fail with a usage message.
struct Operands {
    // Both members are references, so the reader borrows the caller's operand words and error
    // string and must not outlive one ApplySetting call.
    const std::vector<std::string>& values;
    std::string& error;

    // An index past the end is treated like an unreadable word, so a missing operand gets the same
    // message as a word that is not a number.
    std::optional<double> Number(size_t index) const
    {
        const auto number = index < values.size() ? ParseNumber(values[index]) : std::nullopt;
        if (!number)
            error = "expected a number";
        return number;
    }
    std::optional<int> Integer(size_t index) const
    {
        const auto number = index < values.size() ? ParseInteger(values[index]) : std::nullopt;
        if (!number)
            error = "expected a whole number";
        return number;
    }
    // A missing operand is reported through InvalidWaveformNameMessage with an empty name rather
    // than with a message of its own.
    std::optional<std::string> WaveformName(size_t index) const
    {
        if (index < values.size() && IsValidWaveformName(values[index]))
            return values[index];
        error = InvalidWaveformNameMessage(index < values.size() ? values[index] : std::string());
        return std::nullopt;
    }
    // One of two words: returns true for the first, false for the second.
    std::optional<bool> Choice(size_t index, const char* first, const char* second) const
    {
        // Words match exactly, case included, so "DC" is neither choice.
        if (index < values.size() && values[index] == first)
            return true;
        if (index < values.size() && values[index] == second)
            return false;
        error = std::string("expected ") + first + " or " + second;
        return std::nullopt;
    }
};

using Apply = std::function<std::optional<int>(CACPowerSource&, const Operands&, bool triggered)>;

// One table row: the usage text shown after the name, the inclusive range of operand counts
// checked before apply runs, and the call that parses the operands and sends the setting.
struct Setter {
    const char* operands;
    size_t minCount;
    size_t maxCount;
    Apply apply;
};

// Runs call only when the reader produced a value. Otherwise the reader has already set the error,
// and the empty result tells ApplySetting it is a usage error. Example: "set voltage abc" yields
// no number, so nothing is sent and the error becomes "set voltage: expected a number".
template <class Value, class Call>
std::optional<int> With(const std::optional<Value>& value, Call call)
{
    return value ? std::optional<int>(call(*value)) : std::nullopt;
}

const std::map<std::string, Setter>& Setters()
{
    using S = CACPowerSource;
    // Built on the first call and shared afterwards. Rows whose lambda drops the bool ignore
    // --triggered. Because std::map keeps its keys sorted, the help lines come out in alphabetical
    // order.
    static const std::map<std::string, Setter> setters{
        {"voltage", {"VOLTS [--triggered]", 1, 1,
                     [](S& s, const Operands& o, bool t) { return With(o.Number(0), [&](double v) { return s.SetVoltage(v, t); }); }}},
        {"frequency", {"HERTZ [--triggered]", 1, 1,
                       [](S& s, const Operands& o, bool t) { return With(o.Number(0), [&](double v) { return s.SetFrequency(v, t); }); }}},
        {"current-limit", {"AMPS", 1, 1,
                           [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetCurrentLimit(v); }); }}},
        {"peak-current-limit", {"AMPS [--triggered]", 1, 1,
                                [](S& s, const Operands& o, bool t) { return With(o.Number(0), [&](double v) { return s.SetPeakCurrentLimit(v, t); }); }}},
        {"dc-offset", {"VOLTS [--triggered]", 1, 1,
                       [](S& s, const Operands& o, bool t) { return With(o.Number(0), [&](double v) { return s.SetDcOffset(v, t); }); }}},
        {"shape", {"NAME [--triggered]", 1, 1,
                   [](S& s, const Operands& o, bool t) { return With(o.WaveformName(0), [&](const std::string& v) { return s.SetShape(v, t); }); }}},
        {"voltage-slew", {"VOLTS_PER_S", 1, 1,
                          [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetVoltageSlew(v); }); }}},
        {"frequency-slew", {"HERTZ_PER_S", 1, 1,
                            [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetFrequencySlew(v); }); }}},
        {"dc-offset-slew", {"VOLTS_PER_S", 1, 1,
                            [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetDcOffsetSlew(v); }); }}},
        {"coupling", {"dc|ac", 1, 1,
                      [](S& s, const Operands& o, bool) { return With(o.Choice(0, "dc", "ac"), [&](bool dc) { return s.SetDcCoupling(dc); }); }}},
        {"clipped-sine", {"LEVEL [thd]", 1, 2,
                          [](S& s, const Operands& o, bool) -> std::optional<int> {
                              // The count check guarantees one or two operands here. A second word
                              // must be thd, and its presence alone selects the THD variant:
                              // "clipped-sine 10 thd" calls SetClippedSine(10, true), and
                              // "clipped-sine 10" calls SetClippedSine(10, false).
                              const auto level = o.Number(0);
                              if (!level)
                                  return std::nullopt;
                              if (o.values.size() == 2 && o.values[1] != "thd") {
                                  o.error = "expected thd";
                                  return std::nullopt;
                              }
                              return s.SetClippedSine(*level, o.values.size() == 2);
                          }}},
        {"trigger-offset-points", {"POINTS", 1, 1,
                                   [](S& s, const Operands& o, bool) { return With(o.Integer(0), [&](int v) { return s.SetTriggerOffsetPoints(v); }); }}},
        {"sample-interval", {"SECONDS", 1, 1,
                             [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetSampleInterval(v); }); }}},
        {"power-on-state", {"rcl|rst", 1, 1,
                            [](S& s, const Operands& o, bool) { return With(o.Choice(0, "rcl", "rst"), [&](bool r) { return s.SetPowerOnState(r); }); }}},
        {"voltage-range", {"VOLTS", 1, 1,
                           [](S& s, const Operands& o, bool) { return With(o.Integer(0), [&](int v) { return s.SetVoltageRange(v); }); }}},
        {"output", {"on|off", 1, 1,
                    [](S& s, const Operands& o, bool) {
                        // This row returns 0 itself after the call, so set output reports status 0
                        // whatever the driver's call yields.
                        return With(o.Choice(0, "on", "off"), [&](bool on) { s.SetOutputState(on); return 0; });
                    }}},
        {"select-output", {"1|2|3", 1, 1,
                           [](S& s, const Operands& o, bool) { return With(o.Integer(0), [&](int v) { return s.SelectOutput(v); }); }}},
        {"couple-all", {"on|off", 1, 1,
                        [](S& s, const Operands& o, bool) { return With(o.Choice(0, "on", "off"), [&](bool a) { return s.SetCoupleAllOutputs(a); }); }}},
        {"phase", {"DEGREES", 1, 1,
                   [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetPhase(v); }); }}},
        {"outputs", {"1|3", 1, 1,
                     [](S& s, const Operands& o, bool) { return With(o.Integer(0), [&](int v) { return s.SetNumberOfOutputs(v); }); }}},
        {"fm-frequency", {"HERTZ", 1, 1,
                          [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetFmFrequency(v); }); }}},
        {"fm-deviation", {"HERTZ", 1, 1,
                          [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetFmDeviation(v); }); }}},
        {"fm-state", {"STATE", 1, 1,
                      [](S& s, const Operands& o, bool) { return With(o.Number(0), [&](double v) { return s.SetFmState(v); }); }}},
    };
    return setters;
}

// Up to ten significant digits with trailing zeros dropped: 230 prints as 230 and 0.000025 as
// 2.5e-05.
std::string Number(double value) { return Format("%.10g", value); }

const std::map<std::string, std::function<std::string(CACPowerSource&)>>& Getters()
{
    using S = CACPowerSource;
    // Keyed like the setters, except that select-output has no getter, so get select-output is an
    // unknown name. Boolean settings read back as the same words the set rows accept.
    static const std::map<std::string, std::function<std::string(S&)>> getters{
        {"voltage", [](S& s) { return Number(s.GetVoltage()); }},
        {"frequency", [](S& s) { return Number(s.GetFrequency()); }},
        {"current-limit", [](S& s) { return Number(s.GetCurrentLimit()); }},
        {"peak-current-limit", [](S& s) { return Number(s.GetPeakCurrentLimit()); }},
        {"dc-offset", [](S& s) { return Number(s.GetDcOffset()); }},
        {"shape", [](S& s) {
             std::string name;
             // Shape is the one reading here that reports failure by status. A non-zero status
             // becomes a CAcSrcException carrying the session's last error text.
             if (const int status = s.GetShape(name))
                 throw CAcSrcException(status, s.Session().GetLastErrorText());
             return name;
         }},
        {"voltage-slew", [](S& s) { return Number(s.GetVoltageSlew()); }},
        {"frequency-slew", [](S& s) { return Number(s.GetFrequencySlew()); }},
        {"dc-offset-slew", [](S& s) { return Number(s.GetDcOffsetSlew()); }},
        {"coupling", [](S& s) { return std::string(s.IsDcCoupled() ? "dc" : "ac"); }},
        {"clipped-sine", [](S& s) { return Number(s.GetClippedSine()); }},
        {"trigger-offset-points", [](S& s) { return std::to_string(s.GetTriggerOffsetPoints()); }},
        {"sample-interval", [](S& s) { return Number(s.GetSampleInterval()); }},
        {"power-on-state", [](S& s) { return std::string(s.GetPowerOnState() ? "rcl" : "rst"); }},
        {"voltage-range", [](S& s) { return Number(s.GetVoltageRange()); }},
        {"output", [](S& s) { return std::string(s.GetOutputState() ? "on" : "off"); }},
        {"couple-all", [](S& s) { return std::string(s.IsCoupledAll() ? "on" : "off"); }},
        {"phase", [](S& s) { return Number(s.GetPhase()); }},
        {"outputs", [](S& s) { return std::to_string(s.GetNumberOfOutputs()); }},
        {"fm-frequency", [](S& s) { return Number(s.GetFmFrequency()); }},
        {"fm-deviation", [](S& s) { return Number(s.GetFmDeviation()); }},
        {"fm-state", [](S& s) { return std::to_string(s.GetFmState()); }},
    };
    return getters;
}

} // namespace

SetResult ApplySetting(CACPowerSource& source, const std::string& name, const std::vector<std::string>& operands,
                       bool triggered, std::string& error)
{
    // None of the three failure paths below sends anything to the source; each one returns
    // usageError true with status 0.
    const auto setter = Setters().find(name);
    if (setter == Setters().end()) {
        error = "unknown setting \"" + name + "\"";
        return {true, 0};
    }
    // Bounds are inclusive: clipped-sine accepts one or two words, and every other row exactly
    // one.
    if (operands.size() < setter->second.minCount || operands.size() > setter->second.maxCount) {
        error = "usage: set " + name + " " + setter->second.operands;
        return {true, 0};
    }
    const Operands reader{operands, error};
    const auto status = setter->second.apply(source, reader, triggered);
    // An empty result means an operand failed to parse. The reader's message is prefixed with the
    // command, so the user sees which setting it came from.
    if (!status) {
        error = "set " + name + ": " + error;
        return {true, 0};
    }
    // A non-zero driver status is not a usage error; the caller receives it unchanged.
    return {false, *status};
}

std::optional<std::string> ReadSetting(CACPowerSource& source, const std::string& name)
{
    const auto getter = Getters().find(name);
    if (getter == Getters().end())
        return std::nullopt;
    return getter->second(source);
}

std::vector<std::string> SettingUsageLines()
{
    std::vector<std::string> lines;
    // One line per setter row in key order, such as "voltage VOLTS [--triggered]".
    for (const auto& [name, setter] : Setters())
        lines.push_back(name + " " + setter.operands);
    return lines;
}

std::vector<std::string> GetterNames()
{
    std::vector<std::string> names;
    // Names of the getter rows in key order.
    for (const auto& entry : Getters())
        names.push_back(entry.first);
    return names;
}
