// The "Send to spreadsheet" workbook as an office suite reads it: workbooks
// written by the export (two charts with known data, a harmonics pair) and by
// `acsrc-cli --simulator export-xlsx` are converted headless by LibreOffice,
// once to .xlsx (what it writes back is what it understood: cells, chart
// placement, chart groups and axes) and once to PDF (how it draws the chart).
// The whole program exits 77, which CTest reports as skipped, where soffice is
// not installed. With ACSRC_WORKBOOK_SCREENSHOT=FILE.png it also saves the top
// of the command-line workbook's sheet, chart included, as LibreOffice renders
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ShellCommand.h"
#include "platform/Format.h"
#include "ui/mainview/ExcelChartExport.h"
#include "TestBuildPaths.h"

namespace {

// ---- Reading the parts LibreOffice wrote -------------------------------

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Part(const std::string& archive, const std::string& member)
{
    return RunShellCommand("unzip -p " + Quoted(archive) + " " + Quoted(member)).output;
}

// Every <tag ...>...</tag> of xml (the tag does not nest in itself).
std::vector<std::string> Elements(const std::string& xml, const std::string& tag)
{
    std::vector<std::string> found;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (size_t start = xml.find(open); start != std::string::npos; start = xml.find(open, start + 1)) {
        const char next = start + open.size() < xml.size() ? xml[start + open.size()] : '\0';
        if (next != '>' && next != ' ')
            continue; // a longer name with the same beginning
        const size_t tagEnd = xml.find('>', start);
        if (tagEnd == std::string::npos)
            break;
        if (xml[tagEnd - 1] == '/') { // <tag .../>
            found.push_back(xml.substr(start, tagEnd + 1 - start));
            continue;
        }
        const size_t end = xml.find(close, start);
        if (end == std::string::npos)
            break;
        found.push_back(xml.substr(start, end + close.size() - start));
    }
    return found;
}

std::string First(const std::string& xml, const std::string& tag)
{
    const std::vector<std::string> all = Elements(xml, tag);
    return all.empty() ? std::string() : all.front();
}

// The attribute of the first <element ...> in xml; "" when there is none.
std::string Attribute(const std::string& xml, const std::string& element, const std::string& name)
{
    const std::string open = "<" + element + " ";
    const size_t start = xml.find(open);
    if (start == std::string::npos)
        return "";
    const size_t end = xml.find('>', start);
    const std::string tag = xml.substr(start, end - start);
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    const size_t value = at + name.size() + 3;
    return tag.substr(value, tag.find('"', value) - value);
}

std::string Value(const std::string& xml, const std::string& element) { return Attribute(xml, element, "val"); }

// The text between <tag> and </tag> of the first such element.
std::string Inner(const std::string& xml, const std::string& tag)
{
    const std::string element = First(xml, tag);
    const size_t open = element.find('>');
    const size_t close = element.rfind("</");
    return open == std::string::npos || close == std::string::npos ? "" : element.substr(open + 1, close - open - 1);
}

double Number(const std::string& text)
{
    return text.empty() ? std::numeric_limits<double>::quiet_NaN() : std::strtod(text.c_str(), nullptr);
}

// Doubles as LibreOffice prints them back (15 significant digits).
#define EXPECT_SAME_NUMBER(text, expected)                                                                             \
    EXPECT_NEAR(Number(text), (expected), 1e-12 * std::max(1.0, std::fabs(expected))) << "as written: " << (text)

// The cells of the first worksheet: reference ("E22") to the shown text of
// a string or the written value of a number.
std::map<std::string, std::string> Cells(const std::string& archive)
{
    std::vector<std::string> strings;
    for (const std::string& item : Elements(Part(archive, "xl/sharedStrings.xml"), "si"))
        strings.push_back(Inner(item, "t"));
    std::map<std::string, std::string> cells;
    for (const std::string& cell : Elements(Part(archive, "xl/worksheets/sheet1.xml"), "c")) {
        const std::string reference = Attribute(cell, "c", "r");
        const std::string value = Inner(cell, "v");
        if (Attribute(cell, "c", "t") == "s") {
            const size_t index = static_cast<size_t>(TextToInt(value));
            cells[reference] = index < strings.size() ? strings[index] : "?";
        } else {
            cells[reference] = value;
        }
    }
    return cells;
}

struct Axis {
    std::string position; // "b", "l", "r", "t"
    bool deleted = false;
    std::string minimum, maximum, majorUnit, crossesAt;
    std::string format;
    std::string title;
    std::string labelColour; // of the tick labels
};

struct Group {
    std::string kind; // "scatterChart", "barChart"
    std::vector<std::string> values;  // the value range of each series
    std::vector<std::string> colours; // the first colour of each series
    Axis x, y;
};

std::string TitleOf(const std::string& xml)
{
    std::string text;
    for (const std::string& run : Elements(First(xml, "c:title"), "a:t"))
        text += Inner(run, "a:t");
    return text;
}

Axis ReadAxis(const std::string& xml)
{
    Axis axis;
    axis.position = Value(xml, "c:axPos");
    axis.deleted = Value(xml, "c:delete") == "1";
    axis.minimum = Value(xml, "c:min");
    axis.maximum = Value(xml, "c:max");
    axis.majorUnit = Value(xml, "c:majorUnit");
    axis.crossesAt = Value(xml, "c:crossesAt");
    axis.format = Attribute(xml, "c:numFmt", "formatCode");
    axis.title = TitleOf(xml);
    axis.labelColour = Value(First(xml, "c:txPr"), "a:srgbClr");
    return axis;
}

// The chart groups of a chart part, each with its pair of axes.
std::vector<Group> Groups(const std::string& chartXml)
{
    std::map<std::string, std::string> axes;
    for (const char* kind : {"c:valAx", "c:catAx"})
        for (const std::string& axis : Elements(chartXml, kind))
            axes[Value(axis, "c:axId")] = axis;
    std::vector<Group> groups;
    std::map<size_t, Group> byPosition; // in the order of the part
    for (const char* kind : {"c:scatterChart", "c:barChart"}) {
        for (const std::string& element : Elements(chartXml, kind)) {
            Group group;
            group.kind = std::string(kind).substr(2);
            for (const std::string& series : Elements(element, "c:ser")) {
                const std::string values = First(series, group.kind == "scatterChart" ? "c:yVal" : "c:val");
                group.values.push_back(Inner(values, "c:f"));
                group.colours.push_back(Value(First(series, "c:spPr"), "a:srgbClr"));
            }
            std::vector<std::string> ids;
            const size_t lastSeries = element.rfind("</c:ser>");
            const std::string afterSeries = element.substr(lastSeries == std::string::npos ? 0 : lastSeries);
            for (size_t at = afterSeries.find("<c:axId "); at != std::string::npos; at = afterSeries.find("<c:axId ", at + 1))
                ids.push_back(Value(afterSeries.substr(at), "c:axId"));
            if (ids.size() == 2) {
                group.x = ReadAxis(axes[ids[0]]);
                group.y = ReadAxis(axes[ids[1]]);
            }
            byPosition[chartXml.find(element)] = group;
        }
    }
    for (auto& [position, group] : byPosition)
        groups.push_back(group);
    return groups;
}

// Chart frames of the drawing, in points: left, top, width, height.
std::vector<std::vector<double>> Frames(const std::string& archive)
{
    constexpr double kEmuPerPoint = 12700;
    std::vector<std::vector<double>> frames;
    for (const std::string& frame : Elements(Part(archive, "xl/drawings/drawing1.xml"), "xdr:graphicFrame"))
        frames.push_back({Number(Attribute(frame, "a:off", "x")) / kEmuPerPoint,
                          Number(Attribute(frame, "a:off", "y")) / kEmuPerPoint,
                          Number(Attribute(frame, "a:ext", "cx")) / kEmuPerPoint,
                          Number(Attribute(frame, "a:ext", "cy")) / kEmuPerPoint});
    return frames;
}

// The chart parts of the drawing's frames, in the order of the frames (the
// office suite numbers the parts of every file it converts in one run).
std::vector<std::string> ChartParts(const std::string& archive)
{
    std::map<std::string, std::string> targets;
    for (const std::string& relation : Elements(Part(archive, "xl/drawings/_rels/drawing1.xml.rels"), "Relationship"))
        targets[Attribute(relation, "Relationship", "Id")] = Attribute(relation, "Relationship", "Target");
    std::vector<std::string> parts;
    for (const std::string& frame : Elements(Part(archive, "xl/drawings/drawing1.xml"), "xdr:graphicFrame")) {
        std::string target = targets[Attribute(frame, "c:chart", "r:id")];
        if (target.rfind("../", 0) == 0)
            target = "xl/" + target.substr(3);
        parts.push_back(target);
    }
    return parts;
}

// The chart of the workbook's frame (0: chart A).
std::string ChartXml(const std::string& archive, size_t frame)
{
    const std::vector<std::string> parts = ChartParts(archive);
    return frame < parts.size() ? Part(archive, parts[frame]) : std::string();
}

struct Word {
    double xMin, yMin, xMax, yMax;
};

// The words pdftotext finds on the first page, by text (the first of equal
// words).
std::map<std::string, Word> Words(const std::string& pdf)
{
    std::map<std::string, Word> words;
    const std::string html = RunShellCommand("pdftotext -bbox -f 1 -l 1 " + Quoted(pdf) + " -").output;
    for (const std::string& word : Elements(html, "word")) {
        const std::string text = Inner(word, "word");
        words.emplace(text, Word{Number(Attribute(word, "word", "xMin")), Number(Attribute(word, "word", "yMin")),
                                 Number(Attribute(word, "word", "xMax")), Number(Attribute(word, "word", "yMax"))});
    }
    return words;
}

// ---- The workbooks ------------------------------------------------------

// Chart A: voltage and current of the output, 13 samples; chart B: the
// external analyzer's, 7 samples with one the analyzer did not deliver.
ExportedChart OutputChart()
{
    ExportedChart chart;
    chart.type = EXPORT_VOLTAGE_CURRENT;
    chart.title = "Output vs Time";
    chart.xTitle = "Time";
    chart.yTitle = "Voltage (V)";
    chart.y2Title = "Current (A)";
    chart.x0 = 0, chart.x1 = 0.06, chart.y0 = -150, chart.y1 = 150, chart.y20 = -3, chart.y21 = 3;
    for (int i = 0; i <= 12; ++i) {
        chart.x.push_back(i * 0.005);
        chart.y.push_back(-150 + 25 * i);
        chart.y2.push_back(-3 + 0.5 * i);
    }
    return chart;
}

ExportedChart AnalyzerChart()
{
    ExportedChart chart;
    chart.type = EXPORT_VOLTAGE_CURRENT;
    chart.title = "Ext Output vs Time";
    chart.xTitle = "Ext Time";
    chart.yTitle = "Ext Voltage (V)";
    chart.y2Title = "Ext Current (A)";
    chart.x0 = 0, chart.x1 = 0.42, chart.y0 = -300, chart.y1 = 300, chart.y20 = -6, chart.y21 = 6;
    for (int i = 0; i <= 6; ++i) {
        chart.x.push_back(i * 0.07);
        chart.y.push_back(100 * (i - 3));
        chart.y2.push_back(i == 4 ? std::numeric_limits<double>::quiet_NaN() : 2 * (i - 3));
    }
    return chart;
}

ExportedChart HarmonicChart(int type, const char* title, double y0, double y1)
{
    ExportedChart chart;
    chart.type = type;
    chart.title = title;
    chart.xTitle = "Harmonic";
    chart.yTitle = "Amplitude";
    chart.x0 = 0, chart.x1 = 50, chart.y0 = y0, chart.y1 = y1;
    for (int i = 0; i < 51; ++i) {
        chart.x.push_back(i);
        chart.y.push_back(i == 1 ? y1 / 2 : y1 / (10 * (i + 1)));
    }
    return chart;
}

const std::vector<std::string> kScalarTexts = {"Vac  120.000V", "Iac  1.50000A", "Freq   60.000Hz"};

class WorkbookInOffice : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/acsrc-workbook-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        s_folder = folder;
        std::string error;
        ASSERT_TRUE(WriteExcelWorkbook(s_folder + "/pair.xlsx", OutputChart(), AnalyzerChart(), kScalarTexts, error))
            << error;
        // Current harmonics by harmonic number on chart A, voltage phases by
        // frequency on chart B.
        ASSERT_TRUE(WriteExcelWorkbook(s_folder + "/harmonics.xlsx",
                                       HarmonicChart(10, "Current Harmonics", 0, 12),
                                       HarmonicChart(5, "Voltage Harmonic Phase", -180, 180), {}, error))
            << error;
        const ShellResult cli =
            RunShellCommand("cd " + Quoted(s_folder) + " && ACSRC_DATA_DIR=" + Quoted(ACSRC_BUILD_DATA_DIR) + " " +
                            Quoted(ACSRC_CLI_PATH) + " --simulator export-xlsx --mask 600003 cli.xlsx 2>&1");
        ASSERT_EQ(cli.exitStatus, 0) << cli.output;

        // Its own profile, so that parallel runs do not share one.
        const std::string office = "cd " + Quoted(s_folder) + " && soffice -env:UserInstallation=file://" + s_folder +
                                   "/profile --headless --convert-to ";
        const ShellResult xlsx = RunShellCommand(office + "xlsx --outdir office pair.xlsx harmonics.xlsx cli.xlsx 2>&1");
        ASSERT_EQ(xlsx.exitStatus, 0) << xlsx.output;
        // One page per sheet, so the chart is not cut at a page border.
        const ShellResult pdf = RunShellCommand(
            office + "'pdf:calc_pdf_Export:{\"SinglePageSheets\":{\"type\":\"boolean\",\"value\":\"true\"}}'"
                     " --outdir office pair.xlsx cli.xlsx 2>&1");
        ASSERT_EQ(pdf.exitStatus, 0) << pdf.output;
    }

    static void TearDownTestSuite()
    {
        if (!s_folder.empty() && !std::getenv("ACSRC_KEEP_WORKBOOKS"))
            RunShellCommand("rm -rf " + Quoted(s_folder));
    }

    static std::string Office(const char* name) { return s_folder + "/office/" + name; }

    static std::string s_folder;
};

std::string WorkbookInOffice::s_folder;

std::string Column(int index) { return std::string(1, static_cast<char>('A' + index)); }

TEST_F(WorkbookInOffice, CellsHoldTheHeadersTheSamplesAndTheScalarTexts)
{
    auto cells = Cells(Office("pair.xlsx"));
    ASSERT_FALSE(cells.empty());
    const std::map<std::string, std::string> texts = {
        {"A1", "Time"},     {"B1", "Voltage (V)"},     {"C1", "Current (A)"},     {"M1", "Ext Time"},
        {"N1", "Ext Voltage (V)"}, {"O1", "Ext Current (A)"}, {"E22", kScalarTexts[0]}, {"E23", kScalarTexts[1]},
        {"E24", kScalarTexts[2]},
    };
    for (const auto& [reference, text] : texts)
        EXPECT_EQ(cells[reference], text) << reference;
    EXPECT_EQ(cells.count("E25"), 0u);

    struct Block {
        int firstColumn;
        ExportedChart chart;
    };
    for (const Block& block : {Block{0, OutputChart()}, Block{12, AnalyzerChart()}}) {
        const ExportedChart& chart = block.chart;
        const int rows = static_cast<int>(chart.x.size());
        for (int i = 0; i < rows; ++i) {
            const std::string row = std::to_string(i + 2);
            const std::vector<double> expected = {chart.x[static_cast<size_t>(i)], chart.y[static_cast<size_t>(i)],
                                                  chart.y2[static_cast<size_t>(i)]};
            for (int column = 0; column < 3; ++column) {
                const std::string reference = Column(block.firstColumn + column) + row;
                if (std::isnan(expected[static_cast<size_t>(column)]))
                    EXPECT_EQ(cells.count(reference), 0u) << reference << " should be empty";
                else
                    EXPECT_SAME_NUMBER(cells[reference], expected[static_cast<size_t>(column)]) << reference;
            }
        }
        EXPECT_EQ(cells.count(Column(block.firstColumn) + std::to_string(rows + 2)), 0u);
    }
}

TEST_F(WorkbookInOffice, TheCommandLineWorkbookHoldsOneMeasurementOfTheSimulatedSource)
{
    auto cells = Cells(Office("cli.xlsx"));
    for (const auto& [reference, text] : std::map<std::string, std::string>{
             {"A1", "Time"}, {"B1", "Voltage (V)"}, {"C1", "Current (A)"}, {"E22", "Vac  120.000V"},
             {"E23", "Vac+dc  120.000V"}})
        EXPECT_EQ(cells[reference], text) << reference;
    // 120 V RMS: the voltage column peaks at 120 x sqrt(2); time rises.
    double peak = 0;
    int rows = 0;
    double lastTime = -1;
    for (int row = 2; cells.count("A" + std::to_string(row)); ++row, ++rows) {
        const double time = Number(cells["A" + std::to_string(row)]);
        EXPECT_GT(time, lastTime) << "A" << row;
        lastTime = time;
        peak = std::max(peak, std::fabs(Number(cells["B" + std::to_string(row)])));
        ASSERT_TRUE(cells.count("C" + std::to_string(row))) << "C" << row;
    }
    EXPECT_GT(rows, 1000);
    EXPECT_NEAR(peak, 120 * std::sqrt(2.0), 2.0);
}

TEST_F(WorkbookInOffice, ChartsSitWhereTheDisplayPutsThem)
{
    const std::vector<std::vector<double>> frames = Frames(Office("pair.xlsx"));
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<std::vector<double>> expected = {{200, 10, 350, 250}, {200, 350, 350, 250}};
    for (size_t chart = 0; chart < 2; ++chart)
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(frames[chart][i], expected[chart][i], 2.0) << "chart " << chart << " value " << i;
}

TEST_F(WorkbookInOffice, VoltageAndCurrentChartsKeepTheirAxesWithTheCurrentOnTheRight)
{
    struct Case {
        size_t frame;
        ExportedChart chart;
        std::string voltageRange;
        std::string currentRange;
    };
    const Case cases[] = {
        {0, OutputChart(), "Sheet1!$B$2:$B$14", "Sheet1!$C$2:$C$14"},
        {1, AnalyzerChart(), "Sheet1!$N$2:$N$8", "Sheet1!$O$2:$O$8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart.title);
        const ExportedChart& d = c.chart;
        const std::string xml = ChartXml(Office("pair.xlsx"), c.frame);
        EXPECT_EQ(TitleOf(First(xml, "c:chart")), d.title);
        const std::vector<Group> groups = Groups(xml);
        ASSERT_EQ(groups.size(), 2u);
        const Group& voltage = groups[0];
        const Group& current = groups[1];
        EXPECT_EQ(voltage.kind, "scatterChart");
        EXPECT_EQ(voltage.values, std::vector<std::string>{c.voltageRange});
        EXPECT_EQ(voltage.colours, std::vector<std::string>{"0000ff"});
        EXPECT_EQ(current.kind, "scatterChart");
        EXPECT_EQ(current.values, std::vector<std::string>{c.currentRange});
        EXPECT_EQ(current.colours, std::vector<std::string>{"ff0000"});

        // Time along the bottom, crossing the voltage axis at its minimum.
        EXPECT_EQ(voltage.x.position, "b");
        EXPECT_FALSE(voltage.x.deleted);
        EXPECT_SAME_NUMBER(voltage.x.minimum, d.x0);
        EXPECT_SAME_NUMBER(voltage.x.maximum, d.x1);
        EXPECT_SAME_NUMBER(voltage.x.majorUnit, (d.x1 - d.x0) / 6);
        EXPECT_SAME_NUMBER(voltage.x.crossesAt, d.y0);
        EXPECT_EQ(voltage.x.format, "0.000");
        EXPECT_EQ(voltage.x.title, d.xTitle);

        EXPECT_EQ(voltage.y.position, "l");
        EXPECT_SAME_NUMBER(voltage.y.minimum, d.y0);
        EXPECT_SAME_NUMBER(voltage.y.maximum, d.y1);
        EXPECT_SAME_NUMBER(voltage.y.majorUnit, (d.y1 - d.y0) / 6);
        EXPECT_EQ(voltage.y.format, "0.00000");
        EXPECT_EQ(voltage.y.title, d.yTitle);
        EXPECT_EQ(voltage.y.labelColour, "0000ff");

        // The current's own value axis on the right, its category axis hidden.
        EXPECT_TRUE(current.x.deleted);
        EXPECT_EQ(current.y.position, "r");
        EXPECT_FALSE(current.y.deleted);
        EXPECT_SAME_NUMBER(current.y.minimum, d.y20);
        EXPECT_SAME_NUMBER(current.y.maximum, d.y21);
        EXPECT_SAME_NUMBER(current.y.majorUnit, (d.y21 - d.y20) / 6);
        EXPECT_EQ(current.y.format, "0.00000");
        EXPECT_EQ(current.y.title, d.y2Title);
        EXPECT_EQ(current.y.labelColour, "ff0000");
    }

    // The program's own workbook has the same two groups.
    const std::vector<Group> groups = Groups(ChartXml(Office("cli.xlsx"), 0));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].y.title, "Voltage (V)");
    EXPECT_EQ(groups[1].y.position, "r");
    EXPECT_EQ(groups[1].y.title, "Current (A)");
    EXPECT_EQ(groups[1].colours, std::vector<std::string>{"ff0000"});
}

TEST_F(WorkbookInOffice, HarmonicChartsAreBlueColumnsWithTheirLabelFormats)
{
    struct Case {
        size_t frame;
        std::string xFormat;
        std::string yFormat;
        double y0, y1;
    };
    const Case cases[] = {
        {0, "0", "0.00000", 0, 12},    // current harmonics by harmonic number
        {1, "0.0", "0.00", -180, 180}, // voltage phases by frequency
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<Group> groups = Groups(ChartXml(Office("harmonics.xlsx"), c.frame));
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].kind, "barChart");
        EXPECT_EQ(groups[0].colours, std::vector<std::string>{"0000ff"});
        EXPECT_EQ(groups[0].x.format, c.xFormat);
        EXPECT_EQ(groups[0].y.format, c.yFormat);
        EXPECT_SAME_NUMBER(groups[0].y.minimum, c.y0);
        EXPECT_SAME_NUMBER(groups[0].y.maximum, c.y1);
        EXPECT_SAME_NUMBER(groups[0].y.majorUnit, (c.y1 - c.y0) / 6);
    }
}

TEST_F(WorkbookInOffice, TheDrawnChartHasTimeAlongTheBottomAndTheCurrentScaleOnTheRight)
{
    std::map<std::string, Word> words = Words(Office("pair.pdf"));
    // Chart A's tick labels (chart B's differ).
    for (const char* label : {"150.00000", "-150.00000", "0.00000", "3.00000", "-3.00000", "0.030", "0.060"})
        ASSERT_TRUE(words.count(label)) << label << " is not drawn";
    auto middleY = [&](const char* label) { return (words[label].yMin + words[label].yMax) / 2; };
    auto middleX = [&](const char* label) { return (words[label].xMin + words[label].xMax) / 2; };
    // The time labels hang below the lowest voltage label, not at zero volts.
    EXPECT_GT(words["0.030"].yMin, middleY("-150.00000"));
    // The current labels start right of the plot, whose right edge is under
    // the last time label, level with the voltage labels.
    EXPECT_GT(words["3.00000"].xMin, middleX("0.060"));
    EXPECT_GT(words["3.00000"].xMin, words["150.00000"].xMax);
    EXPECT_NEAR(middleY("3.00000"), middleY("150.00000"), 2.0);
    EXPECT_NEAR(middleY("-3.00000"), middleY("-150.00000"), 2.0);

    // On request, the top of the program's workbook as drawn: the cells and
    // the chart above the scalar texts.
    const char* screenshot = std::getenv("ACSRC_WORKBOOK_SCREENSHOT");
    if (!screenshot)
        return;
    const std::string pdf = Office("cli.pdf");
    std::map<std::string, Word> cli = Words(pdf);
    ASSERT_TRUE(cli.count("Vac+dc"));
    const std::string size = RunShellCommand("pdfinfo " + Quoted(pdf) + " | sed -n 's/^Page size: *//p'").output;
    const double width = Number(size);
    ASSERT_GT(width, 0) << size;
    constexpr double kPixels = 1200;
    const double resolution = kPixels * 72 / width;
    const double height = (cli["Vac+dc"].yMax + 0.02 * width) * resolution / 72;
    std::string base = screenshot;
    if (base.size() > 4 && base.substr(base.size() - 4) == ".png")
        base.resize(base.size() - 4);
    const ShellResult png =
        RunShellCommand(Format("pdftoppm -png -singlefile -r %.3f -x 0 -y 0 -W %d -H %d ", resolution,
                               static_cast<int>(kPixels), static_cast<int>(height)) +
                        Quoted(pdf) + " " + Quoted(base) + " 2>&1");
    EXPECT_EQ(png.exitStatus, 0) << png.output;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (RunShellCommand("command -v soffice >/dev/null 2>&1").exitStatus != 0) {
        std::puts("soffice (LibreOffice) is not installed: the workbook is not checked in an office suite.");
        return 77;
    }
    return RUN_ALL_TESTS();
}
