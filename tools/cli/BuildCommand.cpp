/*
 * Implements the CLI command build, which writes the transient list of a power-line test
 * (surge-sag, dropout, inrush or ring generator) to a file for the editor. RunBuild checks the
 * kind and loads every builder's remembered parameters from the profile. It lays the command's
 * options over them and saves the chosen kind's set back, then opens a source and hands it to
 * BuildWith. BuildWith reads the source's limits and takes its present voltage and frequency
 * unless --at gives them, lets the builder's questions stop the build, writes the list and prints
 * a summary. The source is closed whether BuildWith returns or throws.
 */
#include "BuildCommand.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "CliApp.h"
#include "CliHelp.h"
#include "CliArguments.h"
#include "SourceOpening.h"
#include "instrument/AcPowerSource.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "io/AcSrcException.h"
#include "io/IoStatus.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "tests/GeneratedListFile.h"
#include "tests/PowerLineBuilders.h"

namespace {

// Printed through UsageMessage for an unknown kind, and used as the command's registered usage.
constexpr const char* kUsage =
    "build surge-sag [--voltage VS] [--t1 S] [--t2 S] [--t3 S] --out FILE.tls\n"
    "build dropout [--cycles N] [--voltage VD] [--phase DEG] [--trigger none|start|end] --out FILE.tls\n"
    "build inrush [--voltage VF] [--phase DEG] --out FILE.tls\n"
    "build ring [--ringv V] [--freq HZ] [--dclev V] [--ton S] [--toff S] --out FILE.tls";
constexpr const char* kSummary =
    "write a power-line test's transient list for the editor; every form takes [--at V,F] (else the source's "
    "present voltage and frequency; an F not the source's is set at every step) and [--yes] (answers the "
    "questions)";

// A numeric option of one builder: where it goes and its field's range.
struct NumberOption {
    // Points into a BuildJob, so a map of these options is valid only while that job lives.
    double* target;
    FieldRange range;
};

// What one run builds: the kind picks which of the four parameter sets is parsed, saved and built.
// All four sets are loaded, but only one is used.
struct BuildJob {
    std::string kind;
    std::string out;
    std::optional<std::pair<double, double>> at; // V, f
    SurgeSagParams surge;
    DropoutParams dropout;
    InrushParams inrush;
    RingGeneratorParams ring;
};

// Returns the options of the job's kind, each bound to its field in job and to its allowed range.
// Any kind not matched falls through to the ring options; RunBuild lets only the four known names
// reach this point.
std::map<std::string, NumberOption> NumberOptions(BuildJob& job)
{
    if (job.kind == "surge-sag")
        return {{"--voltage", {&job.surge.voltage, SurgeSagParams::VOLTAGE_RANGE}},
                {"--t1", {&job.surge.t1, SurgeSagParams::TIME_RANGE}},
                {"--t2", {&job.surge.t2, SurgeSagParams::TIME_RANGE}},
                {"--t3", {&job.surge.t3, SurgeSagParams::TIME_RANGE}}};
    if (job.kind == "dropout")
        return {{"--cycles", {&job.dropout.cycles, DropoutParams::CYCLES_RANGE}},
                {"--voltage", {&job.dropout.voltage, DropoutParams::VOLTAGE_RANGE}},
                {"--phase", {&job.dropout.phase, DropoutParams::PHASE_RANGE}}};
    if (job.kind == "inrush")
        return {{"--voltage", {&job.inrush.voltage, InrushParams::VOLTAGE_RANGE}},
                {"--phase", {&job.inrush.phase, InrushParams::PHASE_RANGE}}};
    return {{"--ringv", {&job.ring.ringVoltage, RingGeneratorParams::RING_VOLTAGE_RANGE}},
            {"--freq", {&job.ring.frequency, RingGeneratorParams::FREQUENCY_RANGE}},
            {"--dclev", {&job.ring.dcLevel, RingGeneratorParams::DC_LEVEL_RANGE}},
            {"--ton", {&job.ring.onTime, RingGeneratorParams::TIME_RANGE}},
            {"--toff", {&job.ring.offTime, RingGeneratorParams::TIME_RANGE}}};
}

std::optional<std::pair<double, double>> ParseAt(const std::string& text)
{
    // Splits V,F at the first comma, so "230,50" gives (230, 50). Both parts must parse. The
    // negated comparisons refuse a frequency of 0, below 0 or NaN, and a voltage below 0 or NaN.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const auto v = ParseNumber(text.substr(0, comma));
    const auto f = ParseNumber(text.substr(comma + 1));
    // The list's periods are 1/f.
    if (!v || !f || !(*f > 0) || !(*v >= 0))
        return std::nullopt;
    return std::make_pair(*v, *f);
}

// The options after the builder's name, over the remembered values; false
// with a message on err for a bad one (nothing is written then).
bool ParseBuildOptions(const std::vector<std::string>& words, BuildJob& job, std::ostream& err)
{
    const std::map<std::string, NumberOption> numbers = NumberOptions(job);
    // words[0] is the kind, so options start at index 1 and each takes the next word as its value.
    // A last word without a value is reported as needing one, or as a stray operand if it does not
    // start with --.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (i + 1 >= words.size()) {
            err << (word.rfind("--", 0) == 0 ? word + " needs a value" : "unexpected operand \"" + word + "\"")
                << '\n';
            return false;
        }
        const std::string& value = words[++i];
        if (word == "--out") {
            job.out = value;
        } else if (word == "--at") {
            job.at = ParseAt(value);
            if (!job.at) {
                err << "--at takes the output voltage and a frequency above 0 as V,F\n";
                return false;
            }
        } else if (word == "--trigger" && job.kind == "dropout") {
            const std::map<std::string, int> triggers{
                {"none", DROPOUT_TRIGGER_NONE}, {"start", DROPOUT_TRIGGER_START}, {"end", DROPOUT_TRIGGER_END}};
            const auto found = triggers.find(value);
            if (found == triggers.end()) {
                err << "--trigger takes none, start or end\n";
                return false;
            }
            job.dropout.trigger = found->second;
        } else if (const auto option = numbers.find(word); option != numbers.end()) {
            const auto number = ParseNumber(value);
            const FieldRange& range = option->second.range;
            // A number outside its range is refused with the dialog's text, with the bounds
            // printed to up to 15 significant digits.
            if (!number || !range.Contains(*number)) {
                err << word << ": " << Format("Please enter a number between %.*g and %.*g.", 15, range.minimum, 15,
                                              range.maximum)
                    << '\n';
                return false;
            }
            *option->second.target = *number;
        } else {
            err << "unknown option " << word << " for build " << job.kind << '\n';
            return false;
        }
    }
    if (job.out.empty()) {
        err << "build " << job.kind << " needs --out FILE.tls\n";
        return false;
    }
    // A remembered value is checked as the dialog's OK checks it.
    for (const auto& [name, option] : numbers) {
        // Catches a bad value left in the profile for an option not given this time, such as a
        // remembered --t2 outside TIME_RANGE, before anything is saved or built.
        if (!option.range.Contains(*option.target)) {
            err << name << " (remembered " << Format("%g", *option.target) << "): "
                << Format("Please enter a number between %.*g and %.*g.", 15, option.range.minimum, 15,
                          option.range.maximum)
                << '\n';
            return false;
        }
    }
    return true;
}

void LoadRemembered(BuildJob& job)
{
    Profile& profile = CurrentProfile();
    job.surge = SurgeSagParams::Load(profile);
    job.dropout = DropoutParams::Load(profile);
    job.inrush = InrushParams::Load(profile);
    job.ring = RingGeneratorParams::Load(profile);
}

void Remember(const BuildJob& job)
{
    // Saves only the chosen kind's set. RunBuild calls it after a good parse and before the source
    // opens, so the values are kept even if the build then fails.
    Profile& profile = CurrentProfile();
    if (job.kind == "surge-sag")
        job.surge.Save(profile);
    else if (job.kind == "dropout")
        job.dropout.Save(profile);
    else if (job.kind == "inrush")
        job.inrush.Save(profile);
    else
        job.ring.Save(profile);
}

// The questions, then the list; nothing when a question stopped the build.
std::optional<GeneratedTransient> Generate(const BuildJob& job, CACPowerSource& source, double v, double f)
{
    // Surge-sag and dropout stop when the nominal voltage is not confirmed. Inrush only advises on
    // the voltage, then builds from f alone. The ring generator asks about the source and builds
    // from its own parameters, leaving v and f unused.
    if (job.kind == "surge-sag") {
        if (!ConfirmNominalVoltage(v))
            return std::nullopt;
        return BuildSurgeSag(v, f, job.surge);
    }
    if (job.kind == "dropout") {
        if (!ConfirmNominalVoltage(v))
            return std::nullopt;
        return BuildDropout(v, f, job.dropout);
    }
    if (job.kind == "inrush") {
        AdviseInrushVoltage(v);
        return BuildInrush(f, job.inrush);
    }
    if (!ConfirmRingGenerator(source))
        return std::nullopt;
    return BuildRingGenerator(job.ring);
}

// The source the list is timed against: the connection of the options, or
// for --io sim the program's simulated source (a session without transport
// has no output to read).
CACPowerSource* OpenSourceFor(CliContext& c, std::unique_ptr<CACPowerSource>& simulated)
{
    // If --io sim was asked for but the context's source is not a simulator, a simulator is made
    // and owned by simulated, which must outlive the returned pointer. Returns null when the
    // source cannot be opened and identified, with the reason written to c.err.
    CACPowerSource* source = &c.source;
    if (c.arguments.ioType == Simulation && !dynamic_cast<CACPowerSourceSimulator*>(source)) {
        simulated = std::make_unique<CACPowerSourceSimulator>();
        source = simulated.get();
    }
    return OpenIdentifiedSource(c.arguments, *source, c.err) ? source : nullptr;
}

bool SameFrequency(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

int BuildWith(CliContext& c, const BuildJob& job, CACPowerSource& source)
{
    // The editor reads the source's state and limits when it opens; the
    // capability word (known since the connection opened) decides what a
    // live source is asked.
    source.ReadLimits();
    const double v = job.at ? job.at->first : source.GetVoltage();
    const double f = job.at ? job.at->second : source.GetFrequency();
    // Written as !(f > 0) so that a NaN frequency is refused too, since the list's periods are
    // taken from f.
    if (!(f > 0)) {
        c.err << "The source reports a frequency of " << Format("%g", f) << " Hz; give the timing with --at V,F\n";
        return CLI_FAILURE;
    }

    // An empty result means a question was declined. For example, --at 120,60 on a source at 50 Hz
    // yields a list with no frequencies of its own, so each step below is given 60 Hz.
    std::optional<GeneratedTransient> list = Generate(job, source, v, f);
    if (!list) {
        c.err << "nothing built\n";
        return CLI_FAILURE;
    }
    // A list timed for another frequency than the source's runs at that
    // frequency: every step sets it. At the source's own frequency the list
    // is the one the editor builds.
    if (job.at && list->freqs.empty() && !SameFrequency(f, source.GetFrequency()))
        list->freqs.assign(static_cast<size_t>(list->Count()), f);
    // A write failure arrives as ArchiveError and becomes a failure status; any other exception
    // passes up to RunBuild.
    try {
        WriteGeneratedList(source, *list, job.out);
    } catch (const ArchiveError& e) {
        c.err << "Cannot write " << job.out << ": " << e.what() << '\n';
        return CLI_FAILURE;
    }
    // The total run time is the sum of the step durations; a measurementStep below 1 means the
    // list takes no measurement.
    double total = 0;
    for (const double duration : list->durations)
        total += duration;
    c.out << Format("%s: %d step(s), %g s, at %g V and %g Hz; ", job.out.c_str(), list->Count(), total, v, f);
    if (list->measurementStep >= 1)
        c.out << "measurement at step " << list->measurementStep << '\n';
    else
        c.out << "no measurement\n";
    return CLI_OK;
}

int RunBuild(CliContext& c)
{
    BuildJob job;
    // operands[0] is the builder's name and the rest are its options, as ParseBuildOptions
    // expects.
    job.kind = c.operands[0];
    if (job.kind != "surge-sag" && job.kind != "dropout" && job.kind != "inrush" && job.kind != "ring") {
        c.err << UsageMessage(kUsage);
        return CLI_USAGE;
    }
    LoadRemembered(job);
    // Bad options give CLI_USAGE, and nothing is saved or opened.
    if (!ParseBuildOptions(c.operands, job, c.err))
        return CLI_USAGE;
    Remember(job);

    std::unique_ptr<CACPowerSource> simulated;
    CACPowerSource* source = OpenSourceFor(c, simulated);
    if (!source)
        return CLI_FAILURE;
    // The source is closed on both the return path and the exception path, and the exception is
    // rethrown unchanged.
    try {
        const int status = BuildWith(c, job, *source);
        source->Close();
        return status;
    } catch (...) {
        source->Close();
        throw;
    }
}

} // namespace

void AddBuildCommand(CommandTable& commands)
{
    // The command opens its own connection: for --io sim it times the list
    // against the program's simulated source.
    Command build{kUsage, kSummary, 1, 40, RunBuild};
    build.opensConnection = false;
    commands.emplace("build", build);
}
