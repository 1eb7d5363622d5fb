/*
 * Implements the show and export file commands. RunShowFile reads the whole file and picks a
 * reader, by extension first and by the leading length-prefixed magic text second. It then turns
 * the parsed content into an insertion-ordered JSON object and prints it indented. Every reader
 * failure writes a reason to err and returns exit code 1; an unrecognised file returns 2.
 * RunExportWaveform collects its options in any order, reads a waveform file, and writes its text
 * export atomically to the second path. Program texts are converted from Latin-1 to UTF-8, and
 * non-finite numbers become JSON null.
 */
#include "cli/FileCommands.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/DocumentSettings.h"
#include "instrument/Instrument.h"
#include "platform/Archive.h"
#include "tests/ModulationProfileFile.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformMessages.h"
#include "waveform/WaveformText.h"

using Json = nlohmann::ordered_json;

const char* const EXPORT_USAGE = "usage: acsrc-cli export FILE.wfm --voltage|--harmonics --tab|--comma OUT.txt";

namespace {

// These values are the process exit codes the callers return: 0 done, 1 file error, 2 usage error.
enum { EXIT_DONE = 0, EXIT_FILE = 1, EXIT_USAGE = 2 };

enum class FileKind { Unknown, TransientList, Waveform, ModulationProfile, Settings };

// The program's texts are Latin-1; JSON wants UTF-8.
std::string Latin1ToUtf8(const std::string& text)
{
    // Each byte at 0x80 or above becomes two UTF-8 bytes. For example, 0xE9 becomes 0xC3 (0xC0 |
    // 0xE9 >> 6) followed by 0xA9 (0x80 | 0xE9 & 0x3F). Bytes below 0x80 are copied unchanged, so
    // the reserve is only a lower bound.
    std::string utf8;
    utf8.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// JSON has no NaN or infinity, so any non-finite value is written as null.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::string LowerExtension(const std::string& path)
{
    // Only '/' is treated as a directory separator. A dot that appears before the last slash
    // belongs to a directory name, so "dir.x/file" has no extension.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    // The result keeps the dot and is lowercased, so "a/B.WFM" yields ".wfm". The lambda takes
    // unsigned char so bytes above 0x7F are valid arguments to std::tolower.
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool StartsWithText(const std::vector<uint8_t>& bytes, const std::string& text)
{
    // Matches a text stored with a one-byte length prefix. For "ABC", bytes must start with 3,
    // 'A', 'B', 'C' and hold at least one more byte.
    return bytes.size() > text.size() && bytes[0] == text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + 1);
}

FileKind KindOf(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string extension = LowerExtension(path);
    // A known extension decides the kind even if the content disagrees. Transient lists and
    // settings are recognised only by their extension.
    if (extension == ".tls")
        return FileKind::TransientList;
    if (extension == ".wfm")
        return FileKind::Waveform;
    if (extension == ".mpf")
        return FileKind::ModulationProfile;
    if (extension == ".set")
        return FileKind::Settings;
    // Content sniffing is used only for a missing or unknown extension, and only waveforms and
    // modulation profiles have a magic text to check.
    if (StartsWithText(bytes, CWaveformFile::MAGIC))
        return FileKind::Waveform;
    if (StartsWithText(bytes, CModulationProfileFile::HEADER))
        return FileKind::ModulationProfile;
    return FileKind::Unknown;
}

Json StepJson(const CTransientListStep& step)
{
    using P = TransientParam;
    Json json;
    // The table fixes both the JSON key names and their order, since ordered_json keeps insertion
    // order.
    const std::pair<const char*, P> fields[] = {
        {"startTime", P::StartTime},         {"duration", P::Duration},
        {"voltage", P::Voltage},             {"voltageSlew", P::VoltageSlew},
        {"frequency", P::Frequency},         {"frequencySlew", P::FrequencySlew},
        {"dcOffset", P::DcOffset},           {"dcOffsetSlew", P::DcOffsetSlew},
        {"phase", P::Phase},                 {"peakCurrent", P::PeakCurrent},
        {"waveform", P::Waveform},           {"voltageRampEnd", P::VoltageRampEnd},
        {"frequencyRampEnd", P::FrequencyRampEnd}, {"dcOffsetRampEnd", P::DcOffsetRampEnd},
    };
    for (const auto& [name, param] : fields)
        json[name] = param == P::Waveform ? Json(Latin1ToUtf8(step.GetText(param))) : Number(step.GetValue(param));
    return json;
}

Json TransientListJson(const TransientEditorHeader& header, const CTransientList& list)
{
    Json h;
    h["leftAxisParam"] = header.leftAxisParam;
    h["rightAxisParam"] = header.rightAxisParam;
    // Starts as an explicit array so an empty reservedValues list still prints as [] and not null.
    h["reservedValues"] = Json::array();
    for (double value : header.reservedValues)
        h["reservedValues"].push_back(Number(value));
    h["timeFrom"] = Number(header.timeFrom);
    h["timeTo"] = Number(header.timeTo);
    h["leftFrom"] = Number(header.leftFrom);
    h["leftTo"] = Number(header.leftTo);
    h["rightFrom"] = Number(header.rightFrom);
    h["rightTo"] = Number(header.rightTo);
    h["tableShown"] = header.tableShown;
    h["repeatTimes"] = header.repeatTimes;
    h["measurementStep"] = header.measurementStep;
    h["measurementOffset"] = Number(header.measurementOffset);
    h["executionMode"] = header.executionMode;
    h["measurementEnabled"] = header.measurementEnabled;
    h["reservedInts"] = header.reservedInts;
    h["stepCount"] = header.stepCount;

    Json json;
    json["type"] = "tls";
    json["header"] = h;
    Json steps = Json::array();
    // The steps come from the parsed list; header.stepCount is copied as stored and is not checked
    // against them.
    for (int i = 0; i < list.GetStepCount(); ++i)
        steps.push_back(StepJson(*list.GetStep(i)));
    json["steps"] = steps;
    json["listParams"] = list.ListParams();
    json["repeatCount"] = list.GetRepeatCount();
    return json;
}

Json WaveformJson(const WaveformData& data, const CWaveformFile::Counts& counts)
{
    Json json;
    json["type"] = "wfm";
    json["magic"] = CWaveformFile::MAGIC;
    json["name"] = Latin1ToUtf8(data.name);
    json["editMode"] = data.editMode;
    json["scale"] = Number(data.scale);
    json["clipLevel"] = Number(data.clipLevel);
    json["noise"] = Number(data.noise);
    json["displayMode"] = data.displayMode;
    json["sampleCount"] = counts.samples;
    json["harmonicCount"] = counts.harmonics;
    Json samples = Json::array();
    // The counts returned by the reader decide how many samples and harmonics are printed, not the
    // vector sizes. The reader must have filled at least that many entries.
    for (int32_t k = 0; k < counts.samples; ++k)
        samples.push_back(Number(data.samples[static_cast<size_t>(k)]));
    json["samples"] = samples;
    Json harmonics = Json::array();
    for (int32_t n = 0; n < counts.harmonics; ++n)
        harmonics.push_back(Json{{"amplitude", Number(data.amplitudes[static_cast<size_t>(n)])},
                                 {"phase", Number(data.phases[static_cast<size_t>(n)])}});
    json["harmonics"] = harmonics;
    return json;
}

Json ModulationProfileJson(const std::vector<ModulationStep>& steps)
{
    Json json;
    json["type"] = "mpf";
    json["header"] = CModulationProfileFile::HEADER;
    json["stepCount"] = steps.size();
    Json records = Json::array();
    for (const ModulationStep& step : steps) {
        Json record;
        record["startFrequency"] = Number(step.startFrequency);
        record["stopFrequency"] = Number(step.stopFrequency);
        record["startAmplitude"] = Number(step.startAmplitude);
        record["stopAmplitude"] = Number(step.stopAmplitude);
        record["sweepTime"] = Number(step.sweepTime);
        record["modulationType"] = step.modulationType;
        record["sweepType"] = step.sweepType;
        records.push_back(record);
    }
    json["steps"] = records;
    return json;
}

Json SettingsJson(const DocumentSettings& s, const CInstrument& instrument)
{
    Json json;
    json["type"] = "set";
    // The tag constant is valid here because ShowBytes rejects any file whose version string
    // differs before calling this.
    json["version"] = DocumentSettings::kVersionTag;
    json["updateRate"] = s.updateRate;
    json["voltageIncrement"] = Number(s.voltageIncrement);
    json["currentIncrement"] = Number(s.currentIncrement);
    json["frequencyIncrement"] = Number(s.frequencyIncrement);
    json["incrementE"] = Number(s.incrementE);
    json["peakCurrentIncrement"] = Number(s.peakCurrentIncrement);
    json["sampleInterval"] = Number(s.sampleInterval);
    json["mainMeasurementMask"] = s.mainMeasurementMask;
    json["pointCount"] = s.pointCount;
    json["selectedOutput"] = s.selectedOutput;
    json["simulated"] = s.simulated;
    json["measurementLogPath"] = Latin1ToUtf8(s.measurementLogPath);
    json["waveformLogPath"] = Latin1ToUtf8(s.waveformLogPath);
    json["rectangleA"] = s.rectangleA;
    json["commandLogPlacement"] = s.commandLogPlacement;
    json["userVoltageMax"] = Number(s.userVoltageMax);
    json["userVoltageMin"] = Number(s.userVoltageMin);
    json["userDcOffsetMax"] = Number(s.userDcOffsetMax);
    json["userDcOffsetMin"] = Number(s.userDcOffsetMin);
    json["userFrequencyMax"] = Number(s.userFrequencyMax);
    json["userFrequencyMin"] = Number(s.userFrequencyMin);
    json["valueF"] = Number(s.valueF);
    json["textA"] = Latin1ToUtf8(s.textA);
    json["textB"] = Latin1ToUtf8(s.textB);
    json["timebaseChoice"] = s.timebaseChoice;
    json["externalMeasurementMask"] = s.externalMeasurementMask;
    const CInstrumentIO& io = instrument.Session();
    // The instrument's connection settings are grouped under one nested object.
    json["instrument"] = Json{{"name", Latin1ToUtf8(instrument.GetName())},
                              {"model", Latin1ToUtf8(instrument.GetModel())},
                              {"address", io.GetAddress()},
                              {"baudRate", io.GetBaudRate()},
                              {"dataBits", io.GetDataBits()},
                              {"boardIndex", io.GetBoardIndex()},
                              {"interfaceName", Latin1ToUtf8(io.GetInterfaceName())},
                              {"ioType", io.GetIoType()},
                              {"parity", io.GetParity()},
                              {"comPort", io.GetComPort()},
                              {"stopBits", io.GetStopBits()},
                              {"timeout", io.GetTimeout()}};
    return json;
}

// Fills json or writes the reason to err; returns the exit code.
int ShowBytes(const std::string& path, const std::vector<uint8_t>& bytes, Json& json, std::ostream& err)
{
    // json is assigned only on success, so on any failure the caller's object stays untouched and
    // nothing is printed.
    switch (KindOf(path, bytes)) {
    case FileKind::TransientList: {
        TransientEditorHeader header;
        CTransientList list;
        try {
            CTransientListFile::FromBytes(bytes, header, list);
        } catch (const ArchiveError& error) {
            err << "acsrc-cli: " << path << ": not a valid transient list: " << error.what() << '\n';
            return EXIT_FILE;
        }
        json = TransientListJson(header, list);
        return EXIT_DONE;
    }
    case FileKind::Waveform: {
        WaveformData data;
        CWaveformFile::Counts counts;
        std::string detail;
        // A message other than WAVE_MSG_NONE is turned into text and followed by the reader's
        // detail.
        const int message = CWaveformFile::FromBytes(bytes, data, &counts, &detail);
        if (message != WAVE_MSG_NONE) {
            err << "acsrc-cli: " << path << ": " << WaveformMessageText(message) << " " << detail << '\n';
            return EXIT_FILE;
        }
        json = WaveformJson(data, counts);
        return EXIT_DONE;
    }
    case FileKind::ModulationProfile: {
        std::vector<ModulationStep> steps;
        std::string detail;
        if (CModulationProfileFile::FromBytes(bytes, steps, &detail) != ModulationFileStatus::Ok) {
            err << "acsrc-cli: " << path << ": not a valid modulation profile: " << detail << '\n';
            return EXIT_FILE;
        }
        json = ModulationProfileJson(steps);
        return EXIT_DONE;
    }
    case FileKind::Settings: {
        try {
            ArchiveReader reader(bytes);
            // The version string comes first in the stream. It is checked before the fields are
            // read, so a file of another version reports its tag instead of a misleading parse
            // error.
            const std::string version = reader.ReadString();
            if (version != DocumentSettings::kVersionTag) {
                err << "acsrc-cli: " << path << ": settings file of another version (\"" << Latin1ToUtf8(version)
                    << "\"); this program reads \"" << DocumentSettings::kVersionTag << "\"\n";
                return EXIT_FILE;
            }
            // The document fields and then the instrument are read in stream order. An
            // ArchiveError from either lands in the catch below.
            const DocumentSettings settings = DocumentSettings::ReadFields(reader);
            CInstrument instrument;
            instrument.Deserialize(reader);
            json = SettingsJson(settings, instrument);
        } catch (const ArchiveError& error) {
            err << "acsrc-cli: " << path << ": not a valid settings file: " << error.what() << '\n';
            return EXIT_FILE;
        }
        return EXIT_DONE;
    }
    case FileKind::Unknown:
        break;
    }
    // Only FileKind::Unknown reaches here, and it returns a usage error (2) instead of a file
    // error.
    err << "acsrc-cli: " << path << ": unknown file type; show reads *.set, *.tls, *.wfm and *.mpf files\n";
    return EXIT_USAGE;
}

} // namespace

int RunShowFile(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<uint8_t> bytes;
    try {
        // A read failure already names the path in its message, so only the prefix is added.
        bytes = ReadFileBytes(path);
    } catch (const ArchiveError& error) {
        err << "acsrc-cli: " << error.what() << '\n';
        return EXIT_FILE;
    }
    Json json;
    const int result = ShowBytes(path, bytes, json, err);
    if (result == EXIT_DONE)
        out << json.dump(2) << '\n';
    return result;
}

int RunExportWaveform(const std::vector<std::string>& args, std::ostream& err)
{
    std::optional<WaveTextType> type;
    std::optional<WaveTextSeparator> separator;
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        std::optional<WaveTextType> argType;
        std::optional<WaveTextSeparator> argSeparator;
        // The same option may repeat. A second option of the same group with a different value is
        // rejected below, so "--tab --comma" fails but "--tab --tab" passes.
        if (arg == "--voltage")
            argType = WaveTextType::Voltage;
        else if (arg == "--harmonics")
            argType = WaveTextType::Harmonics;
        else if (arg == "--tab")
            argSeparator = WaveTextSeparator::Tab;
        else if (arg == "--comma")
            argSeparator = WaveTextSeparator::Comma;
        else if (arg.size() > 1 && arg[0] == '-') {
            err << "acsrc-cli: export: unknown option " << arg << '\n' << EXPORT_USAGE << '\n';
            return EXIT_USAGE;
        } else {
            paths.push_back(arg);
        }
        // The new option is compared with the one already stored before it replaces it.
        if ((argType && type && argType != type) || (argSeparator && separator && argSeparator != separator)) {
            err << "acsrc-cli: export: " << arg << " contradicts an earlier option\n" << EXPORT_USAGE << '\n';
            return EXIT_USAGE;
        }
        if (argType)
            type = argType;
        if (argSeparator)
            separator = argSeparator;
    }
    // Exactly two paths are required: the input waveform first and the output text second, in the
    // order they appear among the options.
    if (!type || !separator || paths.size() != 2) {
        err << EXPORT_USAGE << '\n';
        return EXIT_USAGE;
    }

    WaveformData data;
    std::string detail;
    const int message = CWaveformFile::Read(paths[0], data, nullptr, &detail);
    if (message != WAVE_MSG_NONE) {
        err << "acsrc-cli: " << paths[0] << ": " << WaveformMessageText(message) << " " << detail << '\n';
        return EXIT_FILE;
    }
    const std::string text = CWaveformText::Export(data, *type, *separator);
    try {
        // The text is written atomically, so a failed write leaves the earlier output file in
        // place.
        WriteFileBytesAtomically(paths[1], std::vector<uint8_t>(text.begin(), text.end()));
    } catch (const ArchiveError& error) {
        err << "acsrc-cli: " << WaveformMessageText(WAVE_MSG_OPEN_FAILED) << error.what() << '\n';
        return EXIT_FILE;
    }
    return EXIT_DONE;
}
