/*
 * Measures the source's output once and writes the result to a spreadsheet workbook. RunExportXlsx
 * reads an optional hexadecimal mask and the output path. It rejects a mask for which ExportTypeOf
 * finds no chart before the source is touched. It then measures through CHeadlessMeasurement,
 * builds the chart with ChartOf and the panel texts with PanelTexts, and passes both to
 * WriteExcelWorkbook. A bad operand list or mask returns CLI_USAGE; a measurement exception or a
 * failed write returns CLI_FAILURE.
 */
#include "ExportXlsxCommand.h"

#include <cstdlib>

#include "CliApp.h"
#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "ui/mainview/ExcelChartExport.h"
#include "ui/mainview/HeadlessMeasurement.h"

namespace {

constexpr const char* kUsage = "export-xlsx [--mask HEX] OUT.xlsx";
// Harmonic charts are cut or zero-padded to this many points on both axes.
constexpr int kHarmonicCount = 51;

// The display chart the program would draw for the measurement: its titles
// and the view it starts with.
ExportedChart ChartOf(const CHeadlessMeasurement& measurement, CACPowerSource& source)
{
    ExportedChart chart;
    const int mask = measurement.Mask();
    chart.type = ExportTypeOf(mask, true);
    const WaveformTable& table = measurement.Table();
    const WaveformLogHeader& header = measurement.Header();
    chart.x = table.x;
    // An empty ExportedChart is returned when the mask selects no exportable chart or the table
    // holds no x values.
    if (chart.type == EXPORT_NONE || table.x.empty())
        return ExportedChart();
    // Types up to EXPORT_VOLTAGE_CURRENT are plotted against time; every later type is a harmonic
    // series and takes the branch below.
    if (chart.type <= EXPORT_VOLTAGE_CURRENT) {
        chart.title = "Output vs Time";
        chart.xTitle = "Time";
        const double span = VoltageSpan(header.rmsVoltage, header.dcOffset, source.GetVoltageMax());
        // The current axis runs from -1.414 to +1.414 times GetCurrentMax(), roughly √2 times the
        // maximum. The secondary axis always gets this range, even when it has no series.
        const double amps = 1.414 * source.GetCurrentMax();
        chart.x0 = 0;
        chart.x1 = table.x.back();
        chart.y0 = chart.type == EXPORT_CURRENT ? -amps : -span;
        chart.y1 = chart.type == EXPORT_CURRENT ? amps : span;
        chart.y20 = -amps;
        chart.y21 = amps;
        chart.yTitle = chart.type == EXPORT_CURRENT ? "Current (A)" : "Voltage (V)";
        chart.y2Title = chart.type == EXPORT_VOLTAGE ? "" : "Current (A)";
        chart.y = chart.type == EXPORT_CURRENT ? table.current : table.voltage;
        if (chart.type == EXPORT_VOLTAGE_CURRENT)
            chart.y2 = table.current;
        return chart;
    }
    const HarmonicDisplay* display = FindHarmonicDisplay(mask);
    chart.title = display ? display->title : "";
    chart.xTitle = "Frequency (Hz)";
    chart.yTitle = display ? display->plotTitle : "";
    chart.x0 = 0;
    chart.x1 = 3000;
    chart.y = table.voltage;
    // Both vectors are resized to kHarmonicCount entries. A longer table is cut to the first 51
    // values, and a shorter one is padded with zeros.
    chart.y.resize(kHarmonicCount);
    chart.x.resize(kHarmonicCount);
    const bool degrees = display && display->range == HarmonicRange::Degrees;
    chart.y0 = degrees ? -180 : 0;
    // Phase series use a fixed axis of -180 to 180. Magnitude series run from 0 to the source's
    // current or voltage maximum, depending on the display's range.
    chart.y1 = degrees ? 180 : (display && display->range == HarmonicRange::CurrentMax ? source.GetCurrentMax()
                                                                                        : source.GetVoltageMax());
    return chart;
}

int RunExportXlsx(CliContext& c)
{
    int mask = kDefaultMeasurementMask;
    std::string out;
    const auto& operands = c.operands;
    if (operands.size() == 3 && operands[0] == "--mask") {
        char* end = nullptr;
        const unsigned long value = std::strtoul(operands[1].c_str(), &end, 16);
        // strtoul with base 16 accepts "1F" as 31. An empty word, any trailing character (as in
        // "1G") or a value above 32 bits is a usage error.
        if (operands[1].empty() || *end != '\0' || value > 0xFFFFFFFFul) {
            c.err << "usage: acsrc-cli " << kUsage << '\n';
            return CLI_USAGE;
        }
        // The value passes through unsigned, so a mask with the top bit set becomes a negative int
        // instead of overflowing.
        mask = static_cast<int>(static_cast<unsigned>(value));
        out = operands[2];
    } else if (operands.size() == 1) {
        out = operands[0];
    } else {
        c.err << "usage: acsrc-cli " << kUsage << '\n';
        return CLI_USAGE;
    }
    // This check runs before the measurement, so a mask that shows no exportable chart never
    // reaches the source.
    if (ExportTypeOf(mask, true) == EXPORT_NONE) {
        c.err << Format("acsrc-cli: --mask %X shows no chart the workbook exports: choose the voltage or current "
                        "waveform, or a voltage or current harmonic series (neutral-current harmonics are not "
                        "exported)\n",
                        static_cast<unsigned>(mask));
        return CLI_USAGE;
    }
    CHeadlessMeasurement measurement(c.source, mask);
    try {
        measurement.Measure(true);
    } catch (const CAcSrcException& e) {
        c.err << "acsrc-cli: nothing written to \"" << out << "\": " << e.GetMessage() << '\n';
        return CLI_FAILURE;
    }
    const ExportedChart chart = ChartOf(measurement, c.source);
    // Only one measurement is taken, so the second results slot is empty and the second chart
    // passed below is an empty ExportedChart.
    const std::vector<std::string> texts = PanelTexts(mask, measurement.Results(), 0, MeasurementResults());
    std::string error;
    if (!WriteExcelWorkbook(out, chart, ExportedChart(), texts, error)) {
        c.err << "acsrc-cli: cannot write \"" << out << "\": " << error << '\n';
        return CLI_FAILURE;
    }
    return CLI_OK;
}

} // namespace

// The bounds 1 and 3 match the shortest and longest operand lists RunExportXlsx accepts. Two
// operands pass this table but are then rejected as a usage error.
void AddExportXlsxCommand(CommandTable& commands) { commands.insert({"export-xlsx", {kUsage, "measure once and write the spreadsheet workbook", 1, 3, RunExportXlsx}}); }
