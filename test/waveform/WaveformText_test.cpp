/*
 * Checks the text export and import of waveform data. Export writes CR LF lines of samples or
 * harmonic pairs with a tab or comma separator. Import reads such text back into WaveformData and
 * reports a message number and how many lines it took. It either replaces the values from the text
 * or, when it refuses, leaves the data untouched. WaveformMessageText turns those numbers into the
 * user's texts, and ExportTextFile and ImportTextFile are checked through a scripted prompt for
 * the messages shown.
 */
#include "waveform/WaveformText.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScriptedPrompt.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "waveform/WaveformMessages.h"
#include "waveform/WaveformShape.h"

namespace {

using T = WaveTextType;
using S = WaveTextSeparator;

// Splits exported text at CR LF and fails the test for a last line that lacks one. The empty text
// after the final CR LF is not counted as a line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A sine in both forms, with harmonic 1's phase set to -12.34567, which export rounds to four
// decimal places.
WaveformData SineData()
{
    WaveformData data;
    GenerateShape(WaveShape::Sine, ShapeForm::Samples, 0, data);
    GenerateShape(WaveShape::Sine, ShapeForm::Harmonics, 0, data);
    data.phases[1] = -12.34567;
    return data;
}

TEST(WaveformTextExport, LinesOfEachTypeAndSeparator)
{
    // Each line is the index, the separator, then each value right-aligned in 8 characters with 4
    // decimals. Sample 1 is sin(2π/1024) ≈ 0.00614, written as "  0.0061", and the phase -12.34567
    // fills the whole width as -12.3457. Voltage export gives 1024 lines and harmonics export
    // gives 50.
    struct {
        T type;
        S separator;
        size_t lineCount;
        std::vector<std::pair<size_t, std::string>> lines;
    } const cases[] = {
        {T::Voltage, S::Comma, 1024, {{0, "0,  0.0000"}, {1, "1,  0.0061"}, {256, "256,  1.0000"}, {1023, "1023, -0.0061"}}},
        {T::Voltage, S::Tab, 1024, {{0, "0\t  0.0000"}, {768, "768\t -1.0000"}}},
        {T::Harmonics, S::Tab, 50, {{0, "0\t  0.0000\t  0.0000"}, {1, "1\t  1.0000\t-12.3457"}, {49, "49\t  0.0000\t  0.0000"}}},
        {T::Harmonics, S::Comma, 50, {{1, "1,  1.0000,-12.3457"}}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Lines(CWaveformText::Export(SineData(), c.type, c.separator));
        ASSERT_EQ(lines.size(), c.lineCount);
        for (const auto& [index, line] : c.lines)
            EXPECT_EQ(lines[index], line);
    }
}

TEST(WaveformTextExport, ExportsReadBackThroughTheImport)
{
    for (T type : {T::Voltage, T::Harmonics}) {
        for (S separator : {S::Tab, S::Comma}) {
            // Runs export then import for each type and separator; the form not imported stays as
            // default-made data holds it, 0 at these entries. -12.3457 matches within 1e-12
            // because it is the rounded text itself.
            const WaveformData source = SineData();
            WaveformData data;
            const WaveImportResult result =
                CWaveformText::Import(CWaveformText::Export(source, type, separator), type, separator, data);
            EXPECT_EQ(result.message, WAVE_MSG_NONE);
            EXPECT_EQ(result.accepted, type == T::Voltage ? 1024 : 50);
            EXPECT_NEAR(data.samples[256], type == T::Voltage ? 1 : 0, 1e-12);
            EXPECT_NEAR(data.phases[1], type == T::Harmonics ? -12.3457 : 0, 1e-12);
        }
    }
}

std::string VoltageFile(int lines, const char* separator = "\t")
{
    std::string text;
    for (int k = 0; k < lines; ++k)
        text += Format("%d%s%g\r\n", k, separator, k / 1000.0);
    return text;
}

TEST(WaveformTextImport, CommentsBlankLinesAndAFullFile)
{
    WaveformData data;
    // Lines starting with / after optional spaces are comments, and blank lines with either line
    // ending are skipped before the 1024 values.
    const std::string text = "/ exported by hand\r\n   // indented comment\n\r\n   \n" + VoltageFile(1024);
    const WaveImportResult result = CWaveformText::Import(text, T::Voltage, S::Tab, data);
    ASSERT_EQ(result.message, WAVE_MSG_NONE);
    EXPECT_EQ(result.accepted, 1024);
    for (size_t k = 0; k < WAVE_SAMPLE_COUNT; ++k)
        ASSERT_EQ(data.samples[k], static_cast<double>(k) / 1000) << k;
}

struct ImportCase {
    const char* name;
    T type;
    S separator;
    std::string text;
    int message;
    int accepted;
    // Expected values at some indices after the import (sample, or amplitude
    // and phase).
    std::vector<std::tuple<size_t, double, double>> values;
};

class WaveformTextImport : public testing::TestWithParam<ImportCase> {};

TEST_P(WaveformTextImport, AcceptsOrRefusesAsAWhole)
{
    // Entries start at 9, 8 and 7 so a replaced value can be told from an untouched one. A refused
    // import must leave all of data as before, not only the lines it read.
    const ImportCase& c = GetParam();
    WaveformData data;
    data.samples.fill(9);
    data.amplitudes.fill(8);
    data.phases.fill(7);
    const WaveformData before = data;
    const WaveImportResult result = CWaveformText::Import(c.text, c.type, c.separator, data);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.accepted, c.accepted);
    if (c.message != WAVE_MSG_NONE) {
        EXPECT_EQ(data, before);
    }
    for (const auto& [index, first, second] : c.values) {
        if (c.type == T::Voltage) {
            EXPECT_EQ(data.samples[index], first) << index;
        } else {
            EXPECT_EQ(data.amplitudes[index], first) << index;
            EXPECT_EQ(data.phases[index], second) << index;
        }
    }
}

// Lines fill entries in order, not by their leading number: the third HarmonicsTab line starts
// with 3 but goes to entry 2, and entry 3 keeps 8 and 7. The tab separator also takes spaces, a
// line of only tabs counts as zeros, and text after the numbers is dropped. On a refusal, accepted
// is the count of good lines before the bad one, such as 1 for WrongSeparator. A single data line
// is too few.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveformTextImport,
    testing::Values(
        ImportCase{"ThreeLinesReplaceThreeSamples", T::Voltage, S::Tab, "0\t0.5\n1 -0.5\n2\t\t 1e-1\n", WAVE_MSG_NONE, 3,
                   {{0, 0.5, 0}, {1, -0.5, 0}, {2, 0.1, 0}, {3, 9, 0}}},
        ImportCase{"CommaSeparated", T::Voltage, S::Comma, "0 , 0.25\r\n1,-0.75\r\n", WAVE_MSG_NONE, 2,
                   {{0, 0.25, 0}, {1, -0.75, 0}}},
        ImportCase{"BlankLineOfTabsIsZero", T::Voltage, S::Tab, "0\t0.5\n\t\t\n2\t0.25\n", WAVE_MSG_NONE, 3,
                   {{0, 0.5, 0}, {1, 0, 0}, {2, 0.25, 0}}},
        ImportCase{"TextAfterTheNumbersIsIgnored", T::Voltage, S::Tab, "0\t0.5 volts\n1\t0.25;\n", WAVE_MSG_NONE, 2,
                   {{0, 0.5, 0}, {1, 0.25, 0}}},
        ImportCase{"HarmonicsTab", T::Harmonics, S::Tab, "0\t0\t0\n1\t1.0\t-90\n3 0.3333 45\n", WAVE_MSG_NONE, 3,
                   {{1, 1, -90}, {2, 0.3333, 45}, {3, 8, 7}}},
        ImportCase{"HarmonicsComma", T::Harmonics, S::Comma, "0,0.1,0\n1, 1.0 ,  -90\n", WAVE_MSG_NONE, 2,
                   {{0, 0.1, 0}, {1, 1, -90}}},
        ImportCase{"MissingPhaseNamesItsLine", T::Harmonics, S::Tab, "/ header\n0\t0\t0\n1\t1\t0\n2\t0.5\n3\t1\t1\n",
                   WAVE_MSG_BAD_HARMONIC_LINE, 2, {}},
        ImportCase{"WrongSeparator", T::Voltage, S::Comma, "0,0.5\n1\t0.5\n", WAVE_MSG_BAD_VOLTAGE_LINE, 1, {}},
        ImportCase{"NoNumber", T::Voltage, S::Tab, "zero\t0.5\n1\t0.5\n", WAVE_MSG_BAD_VOLTAGE_LINE, 0, {}},
        ImportCase{"NumberWithoutValue", T::Voltage, S::Tab, "0\t0.5\n1\t0.5\n2\n", WAVE_MSG_BAD_VOLTAGE_LINE, 2, {}},
        ImportCase{"InfinityIsNotANumber", T::Voltage, S::Tab, "0\t0.5\n1\tinf\n", WAVE_MSG_BAD_VOLTAGE_LINE, 1, {}},
        ImportCase{"OverflowIsNotANumber", T::Voltage, S::Tab, "0\t1e999\n1\t0.5\n", WAVE_MSG_BAD_VOLTAGE_LINE, 0, {}},
        ImportCase{"SingleLine", T::Voltage, S::Tab, "/ only one\n0\t0.5\n", WAVE_MSG_TOO_FEW_LINES, 1, {}},
        ImportCase{"Empty", T::Harmonics, S::Tab, "", WAVE_MSG_TOO_FEW_LINES, 0, {}},
        ImportCase{"ReadingStopsAtFiftyHarmonics", T::Harmonics, S::Tab,
                   [] {
                       // Fifty good harmonic lines followed by garbage: reading stops at the
                       // fiftieth line, so the garbage is never parsed.
                       std::string text;
                       for (int n = 0; n < 50; ++n)
                           text += Format("%d\t%d\t0\n", n, n);
                       return text + "garbage\n";
                   }(),
                   WAVE_MSG_NONE, 50, {{49, 49, 0}}},
        ImportCase{"ReadingStopsAt1024Samples", T::Voltage, S::Tab, VoltageFile(1030) + "garbage\n", WAVE_MSG_NONE,
                   1024, {{1023, 1.023, 0}}}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST(WaveformTextMessages, TextsOfTheNumberedMessages)
{
    // Texts are compared character for character, spacing included. A line number is appended only
    // where the message takes one, and WAVE_MSG_NONE gives the empty text.
    EXPECT_EQ(WaveformMessageText(WAVE_MSG_BAD_VOLTAGE_LINE, 12),
              "The file does not appear to be a valid Waveform Data file. Error  at line 12.");
    EXPECT_EQ(WaveformMessageText(WAVE_MSG_BAD_HARMONIC_LINE, 2),
              "The file does not appear to be a valid harmonic data file. Error at line 2");
    EXPECT_EQ(WaveformMessageText(WAVE_MSG_TOO_FEW_LINES),
              "The text file does not contian enough data to import. Please check the file format. ");
    EXPECT_EQ(WaveformMessageText(WAVE_MSG_NONE), "");
}

TEST(WaveformTextFiles, EditorOperationsShowTheProgramsMessages)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "wave_text";
    std::filesystem::create_directories(folder);
    const std::string exported = (folder / "sine.txt").string();
    const std::string harmonicsFile = (folder / "phase.prn").string();
    WriteFileBytesAtomically(harmonicsFile, {'0', '\t', '1', '\n', '1', '\t', '2', '\n'});

    ScopedScriptedPrompt prompt;
    ASSERT_TRUE(ExportTextFile(exported, SineData(), T::Voltage, S::Comma));
    const std::vector<uint8_t> bytes = ReadFileBytes(exported);
    // The file starts with the first exported line and its CR LF, just as the export text does.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 13), "0,  0.0000\r\n1");

    WaveformData data;
    ASSERT_TRUE(ImportTextFile(exported, T::Voltage, S::Comma, data));
    EXPECT_EQ(data.samples[256], 1);
    EXPECT_TRUE(prompt.Texts().empty());

    // The three failures must leave data as the good import left it, and each shows one message,
    // in call order.
    const WaveformData before = data;
    EXPECT_FALSE(ImportTextFile(harmonicsFile, T::Harmonics, S::Tab, data));
    EXPECT_FALSE(ImportTextFile((folder / "missing.txt").string(), T::Voltage, S::Tab, data));
    EXPECT_FALSE(ExportTextFile((folder / "no" / "such.txt").string(), data, T::Voltage, S::Tab));
    EXPECT_EQ(data, before);
    EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{
                                  "The file does not appear to be a valid harmonic data file. Error at line 0",
                                  "Error opening the file. Please check that the file is the proper type. ",
                                  "Error opening the file. Please check that the file is the proper type. ",
                              }));
}

} // namespace
