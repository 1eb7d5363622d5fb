/*
 * Writes a workbook with libxlsxwriter that holds the numbers and a chart for each of up to two
 * display charts, plus lines of scalar text. WriteExcelWorkbook puts chart A's data from column 0
 * and chart B's from column 12 on a single sheet and calls WriteChart for each chart that is not
 * EXPORT_NONE. WriteChart writes the cells and then builds a chart whose kind, axes, formats and
 * colours follow the chart's type. The secondary value axis of a voltage and current chart is
 * added only after the workbook is closed: RewriteChartPart edits the saved chart part, chosen by
 * its number. ExportTypeOf maps a selection word and a label choice to the type that drives all of
 * this.
 */
#include "ui/mainview/ExcelChartExport.h"

#include <xlsxwriter.h>

#include <cmath>

#include "platform/Format.h"

#include "ui/mainview/MeasurementModel.h"
#include "ui/mainview/WorkbookSecondaryAxis.h"

namespace {

constexpr lxw_color_t kBlue = 0x0000FF;  // colour index 5
constexpr lxw_color_t kRed = 0xFF0000;   // colour index 3
constexpr lxw_color_t kWhite = 0xFFFFFF; // colour index 2
// Every axis gets (max - min) / 6 as its major unit; e.g. a -200 to 200 view has gridlines every
// 66.67.
constexpr int kDivisions = 6;
// Chart frames in points (left, top, width, height) and the library's
// default chart of 480 x 288 pixels; a point is 4/3 pixel.
constexpr double kPixelsPerPoint = 4.0 / 3.0;

// Types 1 to 3 are waveforms, drawn as scatter charts with straight lines; the harmonic types
// become column charts.
bool IsWaveform(int type) { return type >= EXPORT_VOLTAGE && type <= EXPORT_VOLTAGE_CURRENT; }
// These are the phase harmonic types in both label styles; their value axis gets two decimals
// instead of five.
bool IsPhase(int type) { return type == 5 || type == 7 || type == 9 || type == 11; }


void WriteChart(lxw_workbook* workbook, lxw_worksheet* sheet, const ExportedChart& chart, int firstColumn,
                double top)
{
    // The row count comes from x alone; if y or y2 is shorter, the rows past its end stay empty.
    const int rows = static_cast<int>(chart.x.size());
    // Headers and data.
    worksheet_write_string(sheet, 0, firstColumn, chart.xTitle.c_str(), nullptr);
    worksheet_write_string(sheet, 0, firstColumn + 1, chart.yTitle.c_str(), nullptr);
    if (chart.type == EXPORT_VOLTAGE_CURRENT)
        worksheet_write_string(sheet, 0, firstColumn + 2, chart.y2Title.c_str(), nullptr);
    // A sample the source did not deliver stays an empty cell.
    auto number = [sheet](int row, int column, const std::vector<double>& values, int i) {
        // Both the index check and isfinite leave the cell unwritten, so a NaN or infinite sample
        // becomes a gap instead of a plotted number.
        if (i < static_cast<int>(values.size()) && std::isfinite(values[static_cast<size_t>(i)]))
            worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                   values[static_cast<size_t>(i)], nullptr);
    };
    for (int i = 0; i < rows; ++i) {
        number(i + 1, firstColumn, chart.x, i);
        number(i + 1, firstColumn + 1, chart.y, i);
        if (chart.type == EXPORT_VOLTAGE_CURRENT)
            number(i + 1, firstColumn + 2, chart.y2, i);
    }

    const bool waveform = IsWaveform(chart.type);
    lxw_chart* plot = workbook_add_chart(workbook, waveform ? LXW_CHART_SCATTER_STRAIGHT : LXW_CHART_COLUMN);
    auto addSeries = [&](int valueColumn, lxw_color_t colour) {
        lxw_chart_series* series = chart_add_series(plot, nullptr, nullptr);
        // Data runs from row 1, below the header, to row rows; e.g. 4096 samples span rows 1 to
        // 4096. The sheet name must match the one WriteExcelWorkbook creates.
        chart_series_set_categories(series, "Sheet1", 1, firstColumn, rows, firstColumn);
        chart_series_set_values(series, "Sheet1", 1, valueColumn, rows, valueColumn);
        lxw_chart_line line{};
        line.color = colour;
        // Harmonic columns get a dash-dot outline and a matching fill, while waveform series get
        // only a line colour.
        if (!waveform)
            line.dash_type = LXW_CHART_LINE_DASH_DASH_DOT;
        chart_series_set_line(series, &line);
        if (!waveform) {
            lxw_chart_fill fill{};
            fill.color = colour;
            chart_series_set_fill(series, &fill);
        }
    };
    // Current alone is drawn in red and every other type starts in blue, so on a voltage and
    // current chart the voltage is blue and the second series, current, is red.
    addSeries(firstColumn + 1, chart.type == EXPORT_CURRENT ? kRed : kBlue);
    if (chart.type == EXPORT_VOLTAGE_CURRENT)
        addSeries(firstColumn + 2, kRed);

    chart_title_set_name(plot, chart.title.c_str());
    lxw_chart_font titleFont{};
    titleFont.size = 10;
    chart_title_set_name_font(plot, &titleFont);
    chart_legend_set_position(plot, LXW_CHART_LEGEND_NONE);
    lxw_chart_fill white{};
    white.color = kWhite;
    chart_plotarea_set_fill(plot, &white);
    lxw_chart_line dotted{};
    dotted.dash_type = LXW_CHART_LINE_DASH_ROUND_DOT;

    // Value axis.
    lxw_chart_axis* y = plot->y_axis;
    const lxw_color_t yColour = chart.type == EXPORT_CURRENT ? kRed : kBlue;
    chart_axis_set_min(y, chart.y0);
    chart_axis_set_max(y, chart.y1);
    chart_axis_set_major_unit(y, (chart.y1 - chart.y0) / kDivisions);
    chart_axis_set_num_format(y, IsPhase(chart.type) ? "0.00" : "0.00000");
    chart_axis_major_gridlines_set_visible(y, LXW_TRUE);
    chart_axis_major_gridlines_set_line(y, &dotted);
    chart_axis_set_major_tick_mark(y, LXW_CHART_AXIS_TICK_MARK_NONE);
    // The time axis runs along the bottom of the plot, not through its zero
    // line: the library's crossing of the value axis is where the category
    // axis crosses it.
    if (waveform)
        chart_axis_set_crossing(y, chart.y0);
    lxw_chart_font yFont{};
    yFont.size = 8;
    yFont.color = yColour;
    if (!chart.yTitle.empty()) {
        chart_axis_set_name(y, chart.yTitle.c_str());
        chart_axis_set_name_font(y, &yFont);
    }
    chart_axis_set_num_font(y, &yFont);

    // Category axis.
    lxw_chart_axis* x = plot->x_axis;
    lxw_chart_font xFont{};
    xFont.size = 8;
    if (waveform) {
        chart_axis_set_min(x, chart.x0);
        chart_axis_set_max(x, chart.x1);
        chart_axis_set_major_unit(x, (chart.x1 - chart.x0) / kDivisions);
        chart_axis_set_num_format(x, "0.000");
        chart_axis_major_gridlines_set_visible(x, LXW_TRUE);
        chart_axis_major_gridlines_set_line(x, &dotted);
    } else {
        // Frequency-labelled harmonic types get one decimal on the category axis, and harmonic
        // numbers get none.
        const bool frequencies = chart.type == 4 || chart.type == 5 || chart.type == 8 || chart.type == 9;
        chart_axis_set_num_format(x, frequencies ? "0.0" : "0");
    }
    if (!chart.xTitle.empty()) {
        chart_axis_set_name(x, chart.xTitle.c_str());
        chart_axis_set_name_font(x, &xFont);
    }
    chart_axis_set_num_font(x, &xFont);
    chart_axis_set_major_tick_mark(x, LXW_CHART_AXIS_TICK_MARK_NONE);

    lxw_chart_options options{};
    // Offsets are in pixels, so the point frame is converted: a left edge of 200 points becomes
    // 266 pixels after truncation. A 350 by 250 point frame becomes scales of about 0.972 and
    // 1.157 of the 480 by 288 pixel default.
    options.x_offset = static_cast<int32_t>(200 * kPixelsPerPoint);
    options.y_offset = static_cast<int32_t>(top * kPixelsPerPoint);
    options.x_scale = 350 * kPixelsPerPoint / 480;
    options.y_scale = 250 * kPixelsPerPoint / 288;
    // Both charts are anchored at A1 and placed by their offsets, so they share a left edge and
    // differ only in their top.
    worksheet_insert_chart_opt(sheet, 0, 0, plot, &options);
}

} // namespace

int ExportTypeOf(int mask, bool frequencyLabels)
{
    // Waveform bits take precedence: a mask with any waveform bit never yields a harmonic type,
    // even if harmonic bits are set too.
    const int waveforms = mask & (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM);
    if (waveforms == (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM))
        return EXPORT_VOLTAGE_CURRENT;
    if (waveforms == MM_VOLT_WAVEFORM)
        return EXPORT_VOLTAGE;
    if (waveforms == MM_CURR_WAVEFORM)
        return EXPORT_CURRENT;
    // Harmonic-number labels shift each harmonic type by two; e.g. current phase with harmonic
    // numbers gives 9 + 2 = 11. Neutral bits fall through to EXPORT_NONE.
    const int offset = frequencyLabels ? 0 : 2;
    if (mask & MM_VOLT_HARMONICS)
        return 4 + offset;
    if (mask & MM_VOLT_HARMONIC_PHASES)
        return 5 + offset;
    if (mask & MM_CURR_HARMONICS)
        return 8 + offset;
    if (mask & MM_CURR_HARMONIC_PHASES)
        return 9 + offset;
    return EXPORT_NONE;
}

bool WriteExcelWorkbook(const std::string& path, const ExportedChart& chartA, const ExportedChart& chartB,
                        const std::vector<std::string>& scalarTexts, std::string& error)
{
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) {
        error = "the workbook could not be created";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    if (chartA.type != EXPORT_NONE)
        WriteChart(workbook, sheet, chartA, 0, 10);
    if (chartB.type != EXPORT_NONE)
        WriteChart(workbook, sheet, chartB, 12, 350);
    // The scalar texts go down column E from spreadsheet row 22, one text per row.
    for (size_t i = 0; i < scalarTexts.size(); ++i)
        worksheet_write_string(sheet, static_cast<lxw_row_t>(21 + i), 4, scalarTexts[i].c_str(), nullptr);
    // workbook_close writes the file to disk, and the chart parts can only be rewritten once the
    // file exists.
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        error = lxw_strerror(result);
        return false;
    }
    // The current of a voltage and current chart on its own axis.
    int part = 0;
    // Chart parts are numbered from 1 in the order the charts were inserted, so part counts only
    // charts actually written; with chart A empty, chart B is chart1.xml.
    for (const ExportedChart* chart : {&chartA, &chartB}) {
        if (chart->type == EXPORT_NONE)
            continue;
        ++part;
        if (chart->type != EXPORT_VOLTAGE_CURRENT)
            continue;
        // The secondary axis uses y2's view, with the same six-division major unit as the primary
        // axis.
        const SecondaryAxis axis{chart->y20, chart->y21, (chart->y21 - chart->y20) / kDivisions, chart->y2Title};
        if (!RewriteChartPart(path, Format("xl/charts/chart%d.xml", part), axis, error))
            return false;
    }
    return true;
}
