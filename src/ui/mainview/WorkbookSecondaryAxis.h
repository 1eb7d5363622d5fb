#pragma once
// The workbook library writes no secondary value axis. For a chart with
// voltage and current, the chart part of the package is rewritten after the
// library closed the workbook: the second series moves into a second scatter
// group on its own pair of axes (a hidden category axis and a value axis on
// the right, with the current's range, major unit, number format and title).

#include <string>

struct SecondaryAxis {
    double minimum = 0;
    double maximum = 1;
    double majorUnit = 1;
    std::string title;
};

// The chart's XML with its second series on the secondary axis; the text
// unchanged when it has no second series.
std::string MoveSecondSeriesToSecondaryAxis(const std::string& chartXml, const SecondaryAxis& axis);

// Rewrites the chart part (e.g. "xl/charts/chart1.xml") of the workbook at
// path; false with error set when the package cannot be read or written.
bool RewriteChartPart(const std::string& path, const std::string& part, const SecondaryAxis& axis,
                      std::string& error);
