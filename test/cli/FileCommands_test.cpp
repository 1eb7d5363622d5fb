/*
 * Checks the show and export file commands of acsrc-cli by calling RunShowFile and
 * RunExportWaveform directly. The fixture gives each test an empty folder and writes transient
 * lists, waveforms and modulation profiles into it with the program's own writers. The tests then
 * check the JSON that show prints, or the error text and exit code it returns. Show reads its
 * results from the fixture's out and err streams and empties them before each call, so one test
 * can run it several times.
 */
#include "cli/FileCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Archive.h"
#include "tests/ModulationProfileFile.h"
#include "transient/TransientList.h"
#include "transient/TransientListFile.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformShape.h"

namespace {

using Json = nlohmann::json;
using P = TransientParam;

class FileCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test and emptied first, so files left by an earlier run
        // cannot change a result.
        folder = std::filesystem::path(testing::TempDir()) /
                 (std::string("cli_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    int Show(const std::string& path)
    {
        out.str({});
        err.str({});
        return RunShowFile(path, out, err);
    }

    // Fills both the samples and the harmonics of one sine into the same WaveformData. The name
    // holds the single byte 0xB5, which show prints as the two UTF-8 bytes 0xC2 0xB5.
    std::string WaveformFile(const std::string& name)
    {
        WaveformData data;
        GenerateShape(WaveShape::Sine, ShapeForm::Samples, 0, data);
        GenerateShape(WaveShape::Sine, ShapeForm::Harmonics, 0, data);
        data.name = "Netz \xB5 1";
        data.scale = 80;
        const std::string path = Path(name);
        // A failed write is recorded as a test failure, but the path is still returned.
        EXPECT_EQ(CWaveformFile::Write(path, data), 0);
        return path;
    }

    std::filesystem::path folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(FileCommands, ShowsATransientList)
{
    CTransientList list;
    list.InitialState().SetValue(P::Voltage, 120);
    list.MaxLimits().SetValue(P::Voltage, 300);
    // The new steps carry the initial state's values, so step 1 below shows voltage 120.
    list.ResizeWithDefaults(2);
    list.SetStepText(P::Waveform, 1, "CLIP_1");
    list.SetRepeatCount(5);
    list.SetParamInList(P::Phase, false);
    TransientEditorHeader header;
    header.measurementOffset = 0.25;
    const std::string path = Path("list.tls");
    CTransientListFile::Write(path, header, list);

    ASSERT_EQ(Show(path), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const Json json = Json::parse(out.str());
    EXPECT_EQ(json["type"], "tls");
    EXPECT_EQ(json["header"]["leftAxisParam"], 3);
    EXPECT_EQ(json["header"]["reservedValues"], Json::parse("[0.0, 0.1, 0.1]"));
    EXPECT_EQ(json["header"]["measurementOffset"], 0.25);
    EXPECT_EQ(json["header"]["reservedInts"].size(), 16u);
    EXPECT_EQ(json["header"]["reservedInts"][15], 50);
    EXPECT_EQ(json["header"]["stepCount"], 2);
    EXPECT_EQ(json["header"].size(), 17u); // fields 3 to 5 form one array
    ASSERT_EQ(json["steps"].size(), 2u);
    EXPECT_EQ(json["steps"][1]["startTime"], 0.1);
    EXPECT_EQ(json["steps"][1]["voltage"], 120);
    EXPECT_EQ(json["steps"][1]["voltageSlew"], 0);
    EXPECT_EQ(json["steps"][1]["waveform"], "CLIP_1");
    EXPECT_EQ(json["steps"][0].size(), 14u);
    // Taking Phase out of the list shows as the 0 at index 9.
    EXPECT_EQ(json["listParams"][9], 0);
    EXPECT_EQ(json["repeatCount"], 5);

    // A name no source takes makes the file no transient list.
    list.SetStepText(P::Waveform, 1, "CLIP\xB5");
    CTransientListFile::Write(path, header, list);
    // Only a nonzero exit code is required; the message is fixed exactly and begins with the path.
    EXPECT_NE(Show(path), 0);
    EXPECT_EQ(err.str(), "acsrc-cli: " + path +
                             ": not a valid transient list: the file names waveform \"CLIP\xB5\" which is not a "
                             "valid waveform name\n");
}

TEST_F(FileCommands, ShowsAWaveformWithEverySample)
{
    const std::string path = WaveformFile("sine.wfm");
    ASSERT_EQ(Show(path), 0) << err.str();
    const Json json = Json::parse(out.str());
    EXPECT_EQ(json["type"], "wfm");
    EXPECT_EQ(json["magic"], "ZQ Arb Wave Ver 1.00");
    EXPECT_EQ(json["name"], "Netz \xC2\xB5 1");
    EXPECT_EQ(json["scale"], 80);
    EXPECT_EQ(json["clipLevel"], 100);
    EXPECT_EQ(json["sampleCount"], 1024);
    ASSERT_EQ(json["samples"].size(), 1024u);
    // The samples span one period, so sample 256 of 1024 sits at a quarter period, where
    // sin(2π·256/1024) = sin(π/2) = 1.
    EXPECT_NEAR(json["samples"][256].get<double>(), 1, 1e-12);
    ASSERT_EQ(json["harmonics"].size(), 50u);
    // A pure sine has amplitude 1 with phase 0 at index 1.
    EXPECT_EQ(json["harmonics"][1], Json::parse(R"({"amplitude": 1.0, "phase": 0.0})"));

    // Another extension: recognised by the magic text.
    std::filesystem::copy_file(path, Path("sine.bin"));
    ASSERT_EQ(Show(Path("sine.bin")), 0) << err.str();
    EXPECT_EQ(Json::parse(out.str())["type"], "wfm");
}

TEST_F(FileCommands, ShowsAModulationProfile)
{
    const std::string path = Path("profile.MPF");
    // The fields run start and stop frequency, start and stop amplitude, sweep time, then the
    // modulation and sweep types, which the JSON prints as the numbers 2 and 2. The upper-case
    // .MPF extension is still recognised.
    CModulationProfileFile::Write(path, {ModulationStep(), {1, 100, 0.5, 1.5, 10, MOD_TYPE_FM, SWEEP_LOG}});
    ASSERT_EQ(Show(path), 0) << err.str();
    const Json json = Json::parse(out.str());
    EXPECT_EQ(json["type"], "mpf");
    EXPECT_EQ(json["stepCount"], 2);
    EXPECT_EQ(json["steps"][1], Json::parse(R"({"startFrequency": 1.0, "stopFrequency": 100.0,
        "startAmplitude": 0.5, "stopAmplitude": 1.5, "sweepTime": 10.0, "modulationType": 2, "sweepType": 2})"));
}

TEST_F(FileCommands, ShowReportsWhatItCannotRead)
{
    // bad.wfm and bad.mpf hold the same four bytes yet give different messages, so a known
    // extension picks the reader. A file with another extension, such as sine.bin, is recognised
    // by its content, and notes.txt matches nothing.
    WriteFileBytesAtomically(Path("bad.tls"), {1, 2, 3});
    WriteFileBytesAtomically(Path("bad.wfm"), {3, 'a', 'b', 'c'});
    WriteFileBytesAtomically(Path("bad.mpf"), {3, 'a', 'b', 'c'});
    WriteFileBytesAtomically(Path("notes.txt"), {'h', 'i'});
    std::filesystem::create_directories(Path("folder.tls"));
    // Unreadable files exit with 1 and an unknown type exits with 2, and nothing goes to out in
    // any case. bad.tls has three bytes, too few for the 32-bit value at byte 0.
    struct {
        std::string path;
        int exitCode;
        std::string message;
    } const cases[] = {
        {Path("missing.tls"), 1, "acsrc-cli: Cannot open \"" + Path("missing.tls") + "\": No such file or directory.\n"},
        {Path("folder.tls"), 1, "acsrc-cli: Cannot read \"" + Path("folder.tls") + "\": Is a directory.\n"},
        {Path("bad.tls"), 1,
         "acsrc-cli: " + Path("bad.tls") +
             ": not a valid transient list: Unexpected end of file reading a 32-bit value at byte 0.\n"},
        {Path("bad.wfm"), 1,
         "acsrc-cli: " + Path("bad.wfm") +
             ": Error, the file does not contain valid Waveform data. The file does not start with the waveform "
             "file's magic text.\n"},
        {Path("bad.mpf"), 1,
         "acsrc-cli: " + Path("bad.mpf") +
             ": not a valid modulation profile: The file does not start with the modulation profile header.\n"},
        {Path("notes.txt"), 2,
         "acsrc-cli: " + Path("notes.txt") + ": unknown file type; show reads *.set, *.tls, *.wfm and *.mpf files\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(c.path), c.exitCode) << c.path;
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(FileCommands, ExportWritesTheTextExport)
{
    const std::string wave = WaveformFile("sine.wfm");
    std::ostringstream errors;
    // Options come in any order, and every line ends in CR LF. Harmonic rows hold the index,
    // amplitude and phase. Rows 0 to 9 have a one-digit index and 21 bytes, as in "0\t  0.0000\t
    // 0.0000\r\n", and rows 10 to 49 have 22 bytes. For 50 harmonics that gives 10 × 21 + 40 × 22
    // = 1090 bytes. Sample 1 prints as 0.0061 because sin(2π/1024) ≈ 0.00614. A size of 0 skips
    // the size check.
    struct {
        std::vector<std::string> options;
        std::string firstLines;
        size_t size;
    } const cases[] = {
        {{"--voltage", "--comma"}, "0,  0.0000\r\n1,  0.0061\r\n", 0},
        {{"--tab", "--voltage"}, "0\t  0.0000\r\n1\t  0.0061\r\n", 0},
        {{"--harmonics", "--tab"}, "0\t  0.0000\t  0.0000\r\n1\t  1.0000\t  0.0000\r\n", 10 * 21 + 40 * 22},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same target. errors is shared by all cases and checked once,
        // after the loop.
        const std::string target = Path("out.txt");
        std::vector<std::string> args{wave};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(target);
        ASSERT_EQ(RunExportWaveform(args, errors), 0) << errors.str();
        const std::vector<uint8_t> bytes = ReadFileBytes(target);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.substr(0, c.firstLines.size()), c.firstLines);
        if (c.size != 0) {
            EXPECT_EQ(text.size(), c.size);
        }
    }
    EXPECT_EQ(errors.str(), "");
}

TEST_F(FileCommands, ExportRefusesBadUseAndUnreadableFiles)
{
    const std::string wave = WaveformFile("sine.wfm");
    WriteFileBytesAtomically(Path("bad.wfm"), {0});
    const std::string usage = std::string(EXPORT_USAGE) + "\n";
    // Export needs the source first, the target last, and one data option and one separator
    // between them. A missing or extra argument exits with 2 and prints the bare usage line, while
    // a conflicting or unknown option prints its own line first. A source that cannot be read
    // exits with 1 and prints the reader's message after the path.
    struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } const cases[] = {
        {{}, 2, usage},
        {{wave, "--voltage", Path("a.txt")}, 2, usage},
        {{wave, "--voltage", "--tab"}, 2, usage},
        {{wave, "--voltage", "--tab", Path("a.txt"), Path("b.txt")}, 2, usage},
        {{wave, "--voltage", "--harmonics", "--tab", Path("a.txt")}, 2,
         "acsrc-cli: export: --harmonics contradicts an earlier option\n" + usage},
        {{wave, "--volts", "--tab", Path("a.txt")}, 2, "acsrc-cli: export: unknown option --volts\n" + usage},
        {{Path("missing.wfm"), "--voltage", "--tab", Path("a.txt")}, 1,
         "acsrc-cli: " + Path("missing.wfm") +
             ": Error opening the file. Please check that the file is the proper type.  Cannot open \"" +
             Path("missing.wfm") + "\": No such file or directory.\n"},
        {{Path("bad.wfm"), "--voltage", "--tab", Path("a.txt")}, 1,
         "acsrc-cli: " + Path("bad.wfm") +
             ": Error, the file does not contain valid Waveform data. The file does not start with the waveform "
             "file's magic text.\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream errors;
        // The argument count in the failure message tells the cases apart.
        EXPECT_EQ(RunExportWaveform(c.args, errors), c.exitCode) << c.args.size();
        EXPECT_EQ(errors.str(), c.message);
    }
    // No refused export may leave a target file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("a.txt")));

    std::ostringstream errors;
    // The target's folder does not exist. Only the start of the message is fixed, up to the quoted
    // path.
    EXPECT_EQ(RunExportWaveform({wave, "--voltage", "--tab", Path("no/such/dir.txt")}, errors), 1);
    EXPECT_EQ(errors.str().rfind("acsrc-cli: Error opening the file. Please check that the file is the proper type. "
                                 "Cannot create \"",
                                 0),
              0u)
        << errors.str();
}

} // namespace
