// The measurement and waveform logs: the exact header and cells, the
// conditions of each cell, the header written once, appending, locking, and
// what happens when a log cannot be opened or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "instrument/Capabilities.h"
#include "platform/LogFile.h"
#include "ui/mainview/MeasurementLog.h"

namespace {

// The exact first line of a log with only main columns: a date column as wide as the 19-character
// time text, then 17 tags of 12 characters each, the same width as the value cells, in the order
// the cells are written.
constexpr const char* kMainHeader =
    "<  date and time  >,<VoltageDc->,<Voltage--->,<VoltsAcDc->,<VoltageTHD>,<Frequency->,<CurrentDc->,"
    "<Current--->,<CurrAcDc-->,<CurrTHD--->,<CurrPeak-->,<CurrCFact->,<PowerDc--->,<PowerAC--->,<AppPower-->,"
    "<ReactPower>,<PwrFactor->,<TotalPower>";
// Starts with a comma, so it continues the main header on the same line. Its 21 tags repeat the 17
// main columns for the external analyzer and add four voltage columns.
constexpr const char* kExternalHeader =
    ",<Ext VDc--->,<Ext Volt-->,<Ext VAcDc->,<Ext VTHD-->,<Ext Freq-->,<Ext IDc--->,<Ext IAc--->,<Ext IAcDc->,"
    "<Ext ITHD-->,<Ext IPeak->,<Ext ICF--->,<Ext PwrDc->,<Ext PwrAC->,<Ext AppPwr>,<Ext ReaPwr>,<Ext PwrFac>,"
    "<Ext TotPwr>,<Ext VHigh->,<Ext VLow-->,<Ext VMax-->,<Ext VMin-->";
// One empty cell: the separating comma and 12 spaces, the width every cell is padded to.
constexpr const char* kBlank = ",            ";

// A fixed time, so every line's date text is known in advance. tm_year counts from 1900 and tm_mon
// from zero, and the fields not set stay zero from the value initialization.
std::tm When()
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 6;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    return time;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    // getline drops each newline, so a final newline adds no empty element. An empty line inside
    // the text, such as the waveform log's closing one, gives an empty string.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Cells of a line after the date, split at the commas.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    // Starting at the first comma skips the date. Each cell is the text up to the next comma, and
    // the last runs to the end, so "d,a,b" gives {"a", "b"} and a line with no comma gives none.
    size_t at = line.find(',');
    while (at != std::string::npos) {
        const size_t next = line.find(',', at + 1);
        cells.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return cells;
}

// Every scalar measured: result of bit b is the bit's position + 1.5.
MeasurementResults AllMeasured()
{
    MeasurementResults results;
    // Each bit gets a distinct value that names its position, so a cell shows which result it came
    // from: bit 0 holds 1.5, bit 4 holds 5.5 and bit 20 holds 21.5.
    for (int position = 0; position < kScalarCount; ++position)
        results[1 << position] = position + 1.5;
    return results;
}

// Relative log names land in the folder the fixture sets up. The scripted prompt records any
// message, so tests can require none or an exact one.
class MeasurementLog : public testing::Test {
protected:
    ScopedWorkingDirectory folder;
    ScopedScriptedPrompt prompt;
};

TEST_F(MeasurementLog, ANewFileGetsTheHeaderOnceAndLinesAreAppended)
{
    CLogFile log("m.mlg");
    MeasurementResults results;
    results[MM_VOLT_AC] = 120.034567;
    results[MM_FREQUENCY] = 60;
    // Both appends go through one log object on a new file, and the header must come only before
    // the first line.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(AppendMeasurementLine(log, MM_VOLT_AC | MM_FREQUENCY, results, 0, {}, 0, When()),
                  LogWriteResult::Written);
    // Seventeen cells follow the date. The voltage cell shows 120.034567 as 120.03 and the
    // frequency cell shows 60, each right-aligned in 12 characters. Every other cell is blank
    // because its bit is not in the mask.
    const std::string line = std::string("2026/12/06 09:05:07") + kBlank + ",      120.03" + kBlank + kBlank +
                             ",          60" + kBlank + kBlank + kBlank + kBlank + kBlank + kBlank + kBlank +
                             kBlank + kBlank + kBlank + kBlank + kBlank + "\n";
    EXPECT_EQ(ReadAll("m.mlg"), std::string(kMainHeader) + "\n" + line + line);

    // A second log object on the same file (as after a restart) appends.
    CLogFile again("m.mlg");
    // A new object on an existing, non-empty file writes no second header, so the file holds the
    // header and three lines.
    EXPECT_EQ(AppendMeasurementLine(again, MM_VOLT_AC, results, 0, {}, 0, When()), LogWriteResult::Written);
    const auto lines = Lines(ReadAll("m.mlg"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kMainHeader);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(MeasurementLog, CellsFollowTheirBitsFrequencyIsAlwaysFilledTotalPowerNeedsSeveralOutputs)
{
    struct Case {
        const char* what;
        int mask;
        int capabilities;
        std::vector<std::string> cells;
    };
    // The text a selected cell gets when its result is NOT_MEASURED.
    const std::string n = "     9.9e+37";
    const std::string b = "            ";
    // In the second case total power stays blank without CAP_MULTI_OUTPUT, although its bit is
    // set. The third case fills it with 16.5, the value of bit 15.
    const std::vector<Case> cases = {
        {"nothing but a current bit: frequency not measured", MM_CURR_AC, 0,
         {b, b, b, b, n, b, "         5.5", b, b, b, b, b, b, b, b, b, b}},
        {"every bit, single output: total power blank", MM_READ_SCALAR_MASK, 0,
         {"         3.5", "         1.5", "         2.5", "         4.5", "        17.5", "         8.5",
          "         5.5", "         6.5", "         7.5", "         9.5", "        10.5", "        15.5",
          "        11.5", "        12.5", "        14.5", "        13.5", b}},
        {"total power with several outputs", MM_POWER_TOTAL, CAP_MULTI_OUTPUT,
         {b, b, b, b, n, b, b, b, b, b, b, b, b, b, b, b, "        16.5"}},
    };
    for (const Case& c : cases) {
        MeasurementResults results = AllMeasured();
        // The frequency result is cleared unless the case selects it. The first case thereby shows
        // that its cell is still written, as the not-measured text, while its bit is absent.
        if (!(c.mask & MM_FREQUENCY))
            results[MM_FREQUENCY] = NOT_MEASURED;
        // The line ends in a newline, which is removed before splitting so the last cell compares
        // without it.
        const std::string text = MeasLogLineText(LogPart::Main, LOG_WHOLE_LINE, c.mask, results, c.capabilities, When());
        EXPECT_EQ(Cells(text.substr(0, text.size() - 1)), c.cells) << c.what;
        EXPECT_EQ(text.substr(0, 19), "2026/12/06 09:05:07");
    }
}

TEST_F(MeasurementLog, TheExternalAnalyzerAddsTwentyOneCellsOnTheSameLineWhenItHasScalars)
{
    const int capabilities = CAP_EXT_INPUT;
    const MeasurementResults results = AllMeasured();

    CLogFile log("ext.mlg");
    // No external scalar: the line ends after the 17 main cells, but the
    // header names every column the analyzer could fill.
    AppendMeasurementLine(log, MM_VOLT_AC, results, MM_VOLT_WAVEFORM, results, capabilities, When());
    // With an external scalar the 21 external cells follow on the same line: 17 + 21 = 38 cells.
    AppendMeasurementLine(log, MM_VOLT_AC, results, MM_EXT_VOLT_MIN | MM_POWER_TOTAL, results,
                          capabilities | CAP_MULTI_OUTPUT, When());
    const auto lines = Lines(ReadAll("ext.mlg"));
    ASSERT_EQ(lines.size(), 3u);
    // The first append, which had no external scalar, wrote this header, so CAP_EXT_INPUT alone
    // decides whether the external columns appear.
    EXPECT_EQ(lines[0], std::string(kMainHeader) + kExternalHeader);
    EXPECT_EQ(Cells(lines[1]).size(), 17u);
    const auto cells = Cells(lines[2]);
    ASSERT_EQ(cells.size(), 38u);
    EXPECT_EQ(cells[17 + 4], "            "); // the analyzer's frequency only when selected
    // The external total power shows 16.5, bit 15's value, because these capabilities include
    // CAP_MULTI_OUTPUT.
    EXPECT_EQ(cells[17 + 16], "        16.5");
    // The last column, the external minimum voltage, holds 21.5 from the bit at position 20.
    EXPECT_EQ(cells[17 + 20], "        21.5");

    // The single writers with their modes build the same line.
    CLogFile parts("parts.mlg");
    // Written into an empty file with the external columns, the header goes out before any line.
    WriteMeasLogHeader(parts, LOG_WHOLE_LINE, true);
    // LOG_LINE_START writes the date and the 17 main cells but no newline, leaving the line open
    // for the external part.
    WriteMeasLogLine(LogPart::Main, parts, LOG_LINE_START, MM_VOLT_AC, MM_EXT_VOLT_MIN | MM_POWER_TOTAL, results,
                     capabilities | CAP_MULTI_OUTPUT, When());
    // A header request on a file that already has content writes nothing, even between the two
    // halves of an open line.
    EXPECT_EQ(WriteMeasLogHeader(parts, LOG_WHOLE_LINE, true), LogWriteResult::NothingToWrite);
    // LOG_LINE_END adds the 21 external cells and ends the line.
    WriteMeasLogLine(LogPart::External, parts, LOG_LINE_END, MM_VOLT_AC, MM_EXT_VOLT_MIN | MM_POWER_TOTAL, results,
                     capabilities | CAP_MULTI_OUTPUT, When());
    // The header plus the assembled line must equal what AppendMeasurementLine wrote in one call.
    EXPECT_EQ(Lines(ReadAll("parts.mlg")), (std::vector<std::string>{lines[0], lines[2]}));
}

TEST_F(MeasurementLog, NoScalarSelectedWritesNoLine)
{
    CLogFile log("none.mlg");
    // A mask holding only a waveform bit selects no scalar, so no line is written and the file
    // stays empty.
    EXPECT_EQ(WriteMeasLogLine(LogPart::Main, log, LOG_WHOLE_LINE, MM_VOLT_WAVEFORM, 0, AllMeasured(), 0, When()),
              LogWriteResult::NothingToWrite);
    EXPECT_EQ(ReadAll("none.mlg"), "");
    // AppendMeasurementLine still writes the header to the new file, although no line follows.
    AppendMeasurementLine(log, MM_VOLT_WAVEFORM, AllMeasured(), 0, {}, 0, When());
    EXPECT_EQ(ReadAll("none.mlg"), std::string(kMainHeader) + "\n");
}

TEST_F(MeasurementLog, ALogThatCannotBeOpenedIsSkippedSilentlyAndALockedOneIsNotWritten)
{
    CLogFile missingFolder("no/such/folder/m.mlg");
    // Opening in a folder that does not exist fails without creating any folder.
    EXPECT_EQ(AppendMeasurementLine(missingFolder, MM_VOLT_AC, AllMeasured(), 0, {}, 0, When()),
              LogWriteResult::NotOpened);
    EXPECT_FALSE(std::filesystem::exists("no"));

    std::filesystem::create_directory("readonly");
    // Owner read and execute without write, so no file can be created inside.
    std::filesystem::permissions("readonly", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    CLogFile unwritable("readonly/m.mlg");
    // Skipped when running as root, whose writes ignore the permission bits.
    if (::geteuid() != 0) {
        EXPECT_EQ(WriteMeasLogHeader(unwritable, LOG_WHOLE_LINE, false), LogWriteResult::NotOpened);
        EXPECT_FALSE(std::filesystem::exists("readonly/m.mlg"));
    }

    // Another writer holds the log: this one writes nothing now and again
    // once the other has finished.
    CLogFile holder("shared.mlg");
    CLogFile other("shared.mlg");
    // The holder keeps the file open, and the second object on the same path cannot open it while
    // that lasts.
    ASSERT_TRUE(holder.Open());
    EXPECT_EQ(AppendMeasurementLine(other, MM_VOLT_AC, AllMeasured(), 0, {}, 0, When()), LogWriteResult::NotOpened);
    EXPECT_EQ(ReadAll("shared.mlg"), "");
    holder.Close();
    EXPECT_EQ(AppendMeasurementLine(other, MM_VOLT_AC, AllMeasured(), 0, {}, 0, When()), LogWriteResult::Written);
    // Two lines, the header and the line just written: the refused line was dropped, not kept for
    // later.
    EXPECT_EQ(Lines(ReadAll("shared.mlg")).size(), 2u);
    // No message appears for the missing folder, the read-only folder or the held file.
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST_F(MeasurementLog, AFailedWriteShowsTheFileErrorAndClosesTheFile)
{
    // /dev/full opens normally, but each write fails with no space left on device, which drives
    // the write-failure path.
    CLogFile full("/dev/full");
    EXPECT_EQ(AppendMeasurementLine(full, MM_VOLT_AC, AllMeasured(), 0, {}, 0, When()), LogWriteResult::WriteFailed);
    EXPECT_FALSE(full.IsOpen());
    // The message quotes the path and adds the system's error text on a second line.
    ASSERT_EQ(prompt.Texts(),
              std::vector<std::string>{"An error occurred while writing \"/dev/full\".\nNo space left on device"});
    EXPECT_EQ(prompt.Messages()[0].icon, PromptIcon::Error);
}

WaveformTable ThreeSamples()
{
    // Three rows in three columns: time, voltage and current. The times step by 2.5e-5, which is
    // also the first time, and that value appears in the header as the sample interval.
    return {{2.5e-5, 5e-5, 7.5e-5}, {0, 169.7056, -169.7056}, {0.001, 1.41421356, -1.41421356}};
}

WaveformLogHeader Header(bool allPhases)
{
    WaveformLogHeader header;
    header.time = When();
    header.shape = "SINE";
    header.allPhases = allPhases;
    header.selectedOutput = 2;
    header.rmsVoltage = 120;
    header.dcOffset = 0;
    header.frequency = 60;
    header.currentLimit = 10.5;
    // 1234567.8 shows as 1.23457e+06, six significant digits. The other header numbers fit
    // right-aligned in 8 characters after the colon and a space.
    header.peakCurrentLimit = 1234567.8;
    return header;
}

TEST_F(MeasurementLog, WaveformLogHasTheNineLineHeaderTheColumnsShownAndAClosingEmptyLine)
{
    const WaveformLogHeader header = Header(false);
    const std::string headerBlock = "Time of Waveform Measurement: 2026/12/06 09:05:07\n"
                                    "  Shape of Measured Waveform: SINE\n"
                                    " Sample Inverval Between Pts:  2.5e-05\n"
                                    " Waveform Phase(s) Displayed: 2\n"
                                    "                 RMS Voltage:      120\n"
                                    "           DC Offset Voltage:        0\n"
                                    "                   Frequency:       60\n"
                                    "               Current Limit:     10.5\n"
                                    "          Peak Current Limit: 1.23457e+06\n";
    // Both flags true give the header block, a column line with time, voltage and current, one row
    // per sample with each number in 9 characters, and a closing empty line. 169.7056 prints as
    // 169.706.
    EXPECT_EQ(WaveformLogText(true, true, ThreeSamples(), &header),
              headerBlock +
                  "< Time  >,<Voltage>,<Current>\n"
                  "  2.5e-05,        0,    0.001\n"
                  "    5e-05,  169.706,  1.41421\n"
                  "  7.5e-05, -169.706, -1.41421\n"
                  "\n");
    const WaveformLogHeader all = Header(true);
    // With the second flag false the voltage column is gone, and allPhases prints ALL instead of
    // the output number. Elements 9 and 10 are the column line and the first row after the nine
    // header lines.
    const auto lines = Lines(WaveformLogText(true, false, ThreeSamples(), &all));
    EXPECT_EQ(lines[3], " Waveform Phase(s) Displayed: ALL");
    EXPECT_EQ(lines[9], "< Time  >,<Current>");
    EXPECT_EQ(lines[10], "  2.5e-05,    0.001");

    // Without header (the Mathcad export): the rows and the empty line.
    EXPECT_EQ(WaveformLogText(false, true, ThreeSamples(), nullptr),
              "  2.5e-05,        0\n    5e-05,  169.706\n  7.5e-05, -169.706\n\n");
    // With both flags false the text is empty, even when a header is passed.
    EXPECT_EQ(WaveformLogText(false, false, ThreeSamples(), &header), "");

    CLogFile log("w.wlg");
    // Empty text writes nothing and returns NothingToWrite.
    EXPECT_EQ(WriteWaveformLog(false, false, log, ThreeSamples(), &header), LogWriteResult::NothingToWrite);
    WriteWaveformLog(true, true, log, ThreeSamples(), &header);
    WriteWaveformLog(true, true, log, ThreeSamples(), &header);
    // The second write appends rather than replaces. Each write adds 9 header lines, the column
    // line, 3 rows and the empty line.
    EXPECT_EQ(Lines(ReadAll("w.wlg")).size(), 2u * (9 + 1 + 3 + 1));
}

} // namespace
