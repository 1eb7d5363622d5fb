/*
 * Formats comma-separated text records and appends them to the scalar measurement log and the
 * waveform log. Column tables give each scalar cell its title, the condition that decides whether
 * it is filled, and the result it prints. The header and line builders walk the same tables, so
 * titles and cells stay in step. The write functions open the log through LogFileOpener for the
 * span of a call and return early when there is nothing to write. Every write goes through
 * WriteOrReport, which shows an error prompt and closes the file when a write fails.
 */
#include "ui/mainview/MeasurementLog.h"

#include "instrument/Capabilities.h"
#include "platform/Format.h"
#include "platform/LogFile.h"
#include "platform/Prompt.h"

namespace {

// A cell that is always filled, and the total-power cell, which needs several
// outputs as well as its bit.
constexpr int kAlways = -1;
constexpr int kTotalPower = -2;

struct Column {
    const char* title;
    int condition; // a bit of the mask, kAlways or kTotalPower
    int result;    // the bit whose result the cell shows
};

// Column order here fixes both the header titles and the line cells. Each title is 13 characters,
// matching a ",%12.5g" cell and kBlankCell, so values line up under their titles.
const Column kMainColumns[] = {
    {",<VoltageDc->", MM_VOLT_DC, MM_VOLT_DC},
    {",<Voltage--->", MM_VOLT_AC, MM_VOLT_AC},
    {",<VoltsAcDc->", MM_VOLT_ACDC, MM_VOLT_ACDC},
    {",<VoltageTHD>", MM_VOLT_THD, MM_VOLT_THD},
    {",<Frequency->", kAlways, MM_FREQUENCY},
    {",<CurrentDc->", MM_CURR_DC, MM_CURR_DC},
    {",<Current--->", MM_CURR_AC, MM_CURR_AC},
    {",<CurrAcDc-->", MM_CURR_ACDC, MM_CURR_ACDC},
    {",<CurrTHD--->", MM_CURR_THD, MM_CURR_THD},
    {",<CurrPeak-->", MM_CURR_PEAK, MM_CURR_PEAK},
    {",<CurrCFact->", MM_CURR_CREST, MM_CURR_CREST},
    {",<PowerDc--->", MM_POWER_DC, MM_POWER_DC},
    {",<PowerAC--->", MM_POWER_AC, MM_POWER_AC},
    {",<AppPower-->", MM_POWER_APPARENT, MM_POWER_APPARENT},
    {",<ReactPower>", MM_POWER_REACTIVE, MM_POWER_REACTIVE},
    {",<PwrFactor->", MM_POWER_FACTOR, MM_POWER_FACTOR},
    {",<TotalPower>", kTotalPower, MM_POWER_TOTAL},
};

// The external columns repeat the main set, with frequency here requiring its bit, and add four
// external voltage readings that the main part lacks.
const Column kExternalColumns[] = {
    {",<Ext VDc--->", MM_VOLT_DC, MM_VOLT_DC},
    {",<Ext Volt-->", MM_VOLT_AC, MM_VOLT_AC},
    {",<Ext VAcDc->", MM_VOLT_ACDC, MM_VOLT_ACDC},
    {",<Ext VTHD-->", MM_VOLT_THD, MM_VOLT_THD},
    {",<Ext Freq-->", MM_FREQUENCY, MM_FREQUENCY},
    {",<Ext IDc--->", MM_CURR_DC, MM_CURR_DC},
    {",<Ext IAc--->", MM_CURR_AC, MM_CURR_AC},
    {",<Ext IAcDc->", MM_CURR_ACDC, MM_CURR_ACDC},
    {",<Ext ITHD-->", MM_CURR_THD, MM_CURR_THD},
    {",<Ext IPeak->", MM_CURR_PEAK, MM_CURR_PEAK},
    {",<Ext ICF--->", MM_CURR_CREST, MM_CURR_CREST},
    {",<Ext PwrDc->", MM_POWER_DC, MM_POWER_DC},
    {",<Ext PwrAC->", MM_POWER_AC, MM_POWER_AC},
    {",<Ext AppPwr>", MM_POWER_APPARENT, MM_POWER_APPARENT},
    {",<Ext ReaPwr>", MM_POWER_REACTIVE, MM_POWER_REACTIVE},
    {",<Ext PwrFac>", MM_POWER_FACTOR, MM_POWER_FACTOR},
    {",<Ext TotPwr>", kTotalPower, MM_POWER_TOTAL},
    {",<Ext VHigh->", MM_EXT_VOLT_HIGH, MM_EXT_VOLT_HIGH},
    {",<Ext VLow-->", MM_EXT_VOLT_LOW, MM_EXT_VOLT_LOW},
    {",<Ext VMax-->", MM_EXT_VOLT_MAX, MM_EXT_VOLT_MAX},
    {",<Ext VMin-->", MM_EXT_VOLT_MIN, MM_EXT_VOLT_MIN},
};

// This title is 19 characters, as wide as a "%Y/%m/%d %H:%M:%S" time stamp, so the first column
// stays aligned.
constexpr const char* kDateTitle = "<  date and time  >";
constexpr const char* kBlankCell = ",            ";
constexpr const char* kWriteError = "An error occurred while writing \"%s\".\n%s";

// LOG_LINE_START and LOG_LINE_END split one line across two parts: the first writes the date
// without a newline, and the second ends the line.
bool StartsLine(int mode) { return mode == LOG_WHOLE_LINE || mode == LOG_LINE_START; }
bool EndsLine(int mode) { return mode == LOG_WHOLE_LINE || mode == LOG_LINE_END; }

std::string FormatTime(const char* format, const std::tm& time)
{
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes, which yields an empty string.
    const size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

bool CellFilled(const Column& column, int mask, int capabilities)
{
    if (column.condition == kAlways)
        return true;
    if (column.condition == kTotalPower)
        return (mask & MM_POWER_TOTAL) && (capabilities & CAP_MULTI_OUTPUT);
    return (mask & column.condition) != 0;
}

// Writes text into an open log; a failure shows the file error and closes it.
LogWriteResult WriteOrReport(CLogFile& file, const std::string& text)
{
    if (file.Write(text))
        return LogWriteResult::Written;
    ShowPrompt(Format(kWriteError, file.Path().c_str(), file.LastError().c_str()), PromptIcon::Error);
    file.Close();
    return LogWriteResult::WriteFailed;
}

// Only the scalar-read bits count, so a mask with only display bits produces no line.
bool HasScalar(int mask) { return (mask & MM_READ_SCALAR_MASK) != 0; }

} // namespace

std::string MeasLogHeaderText(int mode, bool hasExternal)
{
    std::string text = StartsLine(mode) ? kDateTitle : "";
    for (const Column& column : kMainColumns)
        text += column.title;
    if (hasExternal)
        for (const Column& column : kExternalColumns)
            text += column.title;
    if (EndsLine(mode))
        text += '\n';
    return text;
}

std::string MeasLogLineText(LogPart part, int mode, int mask, const MeasurementResults& results, int capabilities,
                            const std::tm& now)
{
    std::string text = StartsLine(mode) ? FormatTime("%Y/%m/%d %H:%M:%S", now) : "";
    // An unfilled cell is a comma and twelve spaces, so every line has as many cells as the header
    // has titles.
    auto cells = [&](const auto& columns) {
        for (const Column& column : columns)
            text += CellFilled(column, mask, capabilities) ? Format(",%12.5g", results[column.result]) : kBlankCell;
    };
    if (part == LogPart::Main)
        cells(kMainColumns);
    else
        cells(kExternalColumns);
    if (EndsLine(mode))
        text += '\n';
    return text;
}

LogWriteResult WriteMeasLogHeader(CLogFile& file, int mode, bool hasExternal)
{
    LogFileOpener open(file);
    if (!open.IsOpen())
        return LogWriteResult::NotOpened;
    // The header is written only into an empty file, so reopening an existing log adds no second
    // header.
    if (file.Size() != 0)
        return LogWriteResult::NothingToWrite;
    return WriteOrReport(file, MeasLogHeaderText(mode, hasExternal));
}

LogWriteResult WriteMeasLogLine(LogPart part, CLogFile& file, int mode, int mainMask, int externalMask,
                                const MeasurementResults& results, int capabilities, const std::tm& now)
{
    LogFileOpener open(file);
    if (!open.IsOpen())
        return LogWriteResult::NotOpened;
    // Both masks are checked whichever part is written, so an external part is still written with
    // blank cells when only the main mask has scalars.
    if (!HasScalar(mainMask) && !HasScalar(externalMask))
        return LogWriteResult::NothingToWrite;
    const int mask = part == LogPart::Main ? mainMask : externalMask;
    return WriteOrReport(file, MeasLogLineText(part, mode, mask, results, capabilities, now));
}

LogWriteResult AppendMeasurementLine(CLogFile& file, int mainMask, const MeasurementResults& main, int externalMask,
                                     const MeasurementResults& external, int capabilities, const std::tm& now)
{
    // One open for the header and the whole line, so that no other program
    // can write between them.
    LogFileOpener open(file);
    if (!open.IsOpen())
        return LogWriteResult::NotOpened;
    // The header lists the external columns whenever the source has an external input, even when
    // the external mask selects nothing.
    const bool hasExternal = (capabilities & CAP_EXT_INPUT) != 0;
    std::string text;
    if (file.Size() == 0)
        text = MeasLogHeaderText(LOG_WHOLE_LINE, hasExternal);
    if (HasScalar(mainMask) || HasScalar(externalMask)) {
        // Without external scalars the main part ends the line itself; otherwise it leaves the
        // line open for the external cells.
        const bool externalFollows = hasExternal && HasScalar(externalMask);
        text += MeasLogLineText(LogPart::Main, externalFollows ? LOG_LINE_START : LOG_WHOLE_LINE, mainMask, main,
                                capabilities, now);
        if (externalFollows)
            text += MeasLogLineText(LogPart::External, LOG_LINE_END, externalMask, external, capabilities, now);
    }
    // The text is empty only when the file already has content and no scalar is selected; a new
    // file with no scalars still gets its header.
    if (text.empty())
        return LogWriteResult::NothingToWrite;
    return WriteOrReport(file, text);
}

std::string WaveformLogText(bool currentShown, bool voltageShown, const WaveformTable& table,
                            const WaveformLogHeader* header)
{
    // With neither channel shown nothing is written, not even the header.
    if (!currentShown && !voltageShown)
        return {};
    const size_t count = table.x.size();
    auto sample = [](const std::vector<double>& values, size_t i) { return i < values.size() ? values[i] : 0.0; };
    std::string text;
    if (header) {
        // The header's interval is the gap between the first two x values, and fewer than two
        // points give 0.
        const double interval = count >= 2 ? table.x[1] - table.x[0] : 0.0;
        // With allPhases set the header prints ALL instead of the output number.
        const std::string phases = header->allPhases ? "ALL" : Format("%d", header->selectedOutput);
        text += FormatTime("Time of Waveform Measurement: %Y/%m/%d %H:%M:%S\n", header->time);
        text += "  Shape of Measured Waveform: " + header->shape + "\n";
        text += " Sample Inverval Between Pts: " + Format("%8.3g\n", interval);
        text += " Waveform Phase(s) Displayed: " + phases + "\n";
        text += "                 RMS Voltage: " + Format("%8.6g\n", header->rmsVoltage);
        text += "           DC Offset Voltage: " + Format("%8.6g\n", header->dcOffset);
        text += "                   Frequency: " + Format("%8.6g\n", header->frequency);
        text += "               Current Limit: " + Format("%8.6g\n", header->currentLimit);
        text += "          Peak Current Limit: " + Format("%8.6g\n", header->peakCurrentLimit);
        text += "< Time  >";
        if (voltageShown)
            text += ",<Voltage>";
        if (currentShown)
            text += ",<Current>";
        text += '\n';
    }
    // A row with both channels is about 30 characters (9 for time, 10 per value, plus the
    // newline), so 32 per row covers it.
    text.reserve(text.size() + count * 32);
    for (size_t i = 0; i < count; ++i) {
        text += Format("%9.6g", table.x[i]);
        if (voltageShown)
            text += Format(",%9.6g", sample(table.voltage, i));
        if (currentShown)
            text += Format(",%9.6g", sample(table.current, i));
        text += '\n';
    }
    // A blank line ends each record, so appended waveforms stay separate.
    text += '\n';
    return text;
}

LogWriteResult WriteWaveformLog(bool currentShown, bool voltageShown, CLogFile& file, const WaveformTable& table,
                                const WaveformLogHeader* header)
{
    LogFileOpener open(file);
    if (!open.IsOpen())
        return LogWriteResult::NotOpened;
    const std::string text = WaveformLogText(currentShown, voltageShown, table, header);
    if (text.empty())
        return LogWriteResult::NothingToWrite;
    return WriteOrReport(file, text);
}
