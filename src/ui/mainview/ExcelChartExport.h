#pragma once
// The "Send to spreadsheet" workbook, without Qt: one worksheet with the
// data of up to two display charts (chart A in columns A to C, chart B in M
// to O, headers in row 1, numbers from row 2), one spreadsheet chart per
// display chart (scatter with lines for waveforms, columns for harmonics)
// with the display's axis ranges, six major units, number formats, dotted
// gridlines, titles and colours, and the panel's scalar texts from E22 down.
// With voltage and current on one chart the current series is drawn in red on
// a secondary value axis with its own range and title.

#include <string>
#include <vector>

// The export types of the display (see ExportTypeOf).
enum ExportType : int {
    EXPORT_NONE = 0,
    EXPORT_VOLTAGE = 1,
    EXPORT_CURRENT = 2,
    EXPORT_VOLTAGE_CURRENT = 3,
    // 4 to 11: harmonics (voltage, voltage phase, current, current phase),
    // first with frequency labels (4, 5, 8, 9), then with harmonic numbers
    // (6, 7, 10, 11).
};

// The type for a chart's selection word and label choice; neutral-current
// harmonics are not exported.
int ExportTypeOf(int mask, bool frequencyLabels);

struct ExportedChart {
    int type = EXPORT_NONE;
    std::string title;
    std::string xTitle;
    std::string yTitle;
    std::string y2Title;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1; // the display's view (plot 2's for type 2)
    double y20 = 0, y21 = 1;               // plot 2's view (type 3)
    std::vector<double> x;
    std::vector<double> y;  // plot 1 (plot 2 for type 2)
    std::vector<double> y2; // plot 2 for type 3
};

// Writes the workbook; false with the library's error text in error.
bool WriteExcelWorkbook(const std::string& path, const ExportedChart& chartA, const ExportedChart& chartB,
                        const std::vector<std::string>& scalarTexts, std::string& error);
