// Copy and Save Waveform on the main view of the simulated source: the
// clipboard's image and SVG of the active chart, the text and Mathcad files,
// and a file that cannot be written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <fstream>

#include "GuiTestApplication.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "ShellCommand.h"
#include "platform/Format.h"
#include "app/InstrumentFactory.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewExports.h"
#include "TestBuildPaths.h"

namespace {

// getline drops a final line break, so a trailing empty element means the file ends with a blank
// line, and a file that cannot be opened gives an empty vector that the size checks then catch.
std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Members are built in declaration order, so the working directory, the data folder setting, the
// clock, the profile and the prompt are all in place before the document is built, and the view is
// made in the constructor body after them.
class ViewExports : public testing::Test {
protected:
    ViewExports()
    {
        GuiTestApplication();
        m_doc.NewDocument(true, nullptr);
        m_doc.Instrument().Open();
        // Voltage AC and both waveforms, so chart A carries a voltage curve and a current curve
        // that the workbook test splits into two groups.
        m_doc.Settings().mainMeasurementMask = MM_VOLT_AC | MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM;
        // The view is made after the mask is set, so its initial update already sees the
        // waveforms.
        m_view = std::make_unique<CACsrcView>(m_doc);
        m_view->resize(1000, 600);
        m_view->show();
        m_view->OnInitialUpdate();
    }

    // The tests write and read files by relative names such as "waveform.txt" and "chart.xlsx", so
    // those files sit in this member's working directory.
    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_dataDir{"ACSRC_DATA_DIR", ACSRC_BUILD_DATA_DIR};
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    MemoryProfile m_profile;
    ScopedService<Profile> m_profileScope{m_profile};
    ScopedScriptedPrompt m_prompt;
    CKestrixDoc m_doc{&MakeInstrument};
    std::unique_ptr<CACsrcView> m_view;
};

TEST_F(ViewExports, CopyPutsTheActiveChartOnTheClipboardAsImageAndSvg)
{
    CViewExports exports(*m_view, m_doc);
    ASSERT_TRUE(exports.OnCopy());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The copied picture has a fixed 500 by 350 size, not the view's 1000 by 600, matching the SVG
    // viewBox checked below.
    EXPECT_EQ(image.size(), QSize(500, 350));
    // Converting to RGB32 first compares pixels only, whatever format the clipboard returns,
    // against the render of chart A as the reference.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), CViewExports::ChartImage(m_view->ChartA()));
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 500 350\""));
    EXPECT_TRUE(svg.contains("<title>Output vs Time</title>"));
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(ViewExports, SaveWaveformWritesTextWithHeaderOrMathcadRowsOnly)
{
    CViewExports exports(*m_view, m_doc);
    EXPECT_TRUE(exports.CanSaveWaveform());
    // The number of data rows equals the chart's point count; more than ten keeps the data rows
    // from being mistaken for the ten header lines.
    const size_t rows = static_cast<size_t>(m_view->ChartA().GetCount());
    ASSERT_GT(rows, 10u);

    ASSERT_TRUE(exports.SaveWaveform("waveform.txt", true));
    auto lines = FileLines("waveform.txt");
    // Ten header lines with the column titles last at index 9, one row per point and a blank line;
    // for 480 points that makes 491 lines.
    ASSERT_EQ(lines.size(), 10 + rows + 1);
    EXPECT_EQ(lines[9], "< Time  >,<Voltage>,<Current>");
    EXPECT_EQ(lines.back(), "");

    // Saved again under the same name: truncated, not appended.
    ASSERT_TRUE(exports.SaveWaveform("waveform.txt", false));
    lines = FileLines("waveform.txt");
    ASSERT_EQ(lines.size(), rows + 1);
    // Two commas mean three columns: time, voltage, current.
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 2);

    EXPECT_FALSE(exports.SaveWaveform("no/such/folder/w.prn", false));
    // The message quotes the path and adds the system's text for the missing folder.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{
                                    "Unable to write the waveform to \"no/such/folder/w.prn\".\nNo such file or directory"});

    // Harmonics alone leave no waveform, so saving is not offered.
    m_doc.Settings().mainMeasurementMask = MM_VOLT_HARMONICS;
    EXPECT_FALSE(exports.CanSaveWaveform());
}

} // namespace

namespace {

std::string Unzipped(const std::string& archive, const std::string& member)
{
    // An xlsx is a zip archive; unzip -p prints one member to standard output, giving its XML as
    // text.
    return RunShellCommand("unzip -p '" + archive + "' '" + member + "'").output;
}

TEST_F(ViewExports, TheWorkbookHoldsTheHeadersDataScalarsAndAChartWithTheDisplaysAxes)
{
    CViewExports exports(*m_view, m_doc);
    ASSERT_TRUE(exports.WriteWorkbook("chart.xlsx"));
    // Header texts are shared strings, which is why the header cells carry t="s".
    const std::string strings = Unzipped("chart.xlsx", "xl/sharedStrings.xml");
    for (const char* text : {"<t>Time</t>", "<t>Voltage (V)</t>", "<t>Current (A)</t>"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    const std::string sheet = Unzipped("chart.xlsx", "xl/worksheets/sheet1.xml");
    // Headers in A1 to C1, numbers from row 2, the scalar texts from E22.
    for (const char* cell : {"<c r=\"A1\" t=\"s\">", "<c r=\"B1\" t=\"s\">", "<c r=\"C1\" t=\"s\">", "<c r=\"A2\"><v>",
                             "<c r=\"B2\"><v>", "<c r=\"C2\"><v>", "<c r=\"E22\" t=\"s\">"})
        EXPECT_NE(sheet.find(cell), std::string::npos) << cell;

    double x0, x1, y0, y1;
    // The primary plot's axis ranges, which the workbook's chart has to repeat.
    m_view->ChartA().GetView(x0, x1, y0, y1);
    const std::string chart = Unzipped("chart.xlsx", "xl/charts/chart1.xml");
    EXPECT_NE(chart.find("<c:scatterChart>"), std::string::npos);
    // %.16g writes the doubles as the chart file does; the major unit is a sixth of the range, so
    // -200 to 200 gives 66.66666666666667.
    for (const std::string& setting :
         {Format("<c:max val=\"%.16g\"/>", y1), Format("<c:min val=\"%.16g\"/>", y0),
          Format("<c:majorUnit val=\"%.16g\"/>", (y1 - y0) / 6), Format("<c:max val=\"%.16g\"/>", x1),
          std::string("<c:numFmt formatCode=\"0.00000\" sourceLinked=\"0\"/>"),
          std::string("<c:numFmt formatCode=\"0.000\" sourceLinked=\"0\"/>"), std::string("FF0000"),
          std::string("0000FF")})
        EXPECT_NE(chart.find(setting), std::string::npos) << setting;

    // The time axis crosses the voltage axis at its minimum, so it runs along
    // the bottom of the plot.
    const size_t timeAxis = chart.find("<c:axPos val=\"b\"/>");
    ASSERT_NE(timeAxis, std::string::npos);
    // The time axis is a value axis, since a scatter chart has no category axis; the substring
    // runs to the end of that axis element.
    const std::string time = chart.substr(timeAxis, chart.find("</c:valAx>", timeAxis) - timeAxis);
    EXPECT_NE(time.find(Format("<c:crossesAt val=\"%.16g\"/>", y0)), std::string::npos) << time;

    // The current on the secondary axis: its own scatter group on a hidden
    // category axis and a value axis on the right with plot 2's range.
    double y20, y21;
    // GetView2 also rewrites x0 and x1; only plot 2's vertical range is used afterwards.
    m_view->ChartA().GetView2(x0, x1, y20, y21);
    // The second group is the first scatterChart that opens after the first group closes.
    const size_t secondGroup = chart.find("<c:scatterChart>", chart.find("</c:scatterChart>"));
    ASSERT_NE(secondGroup, std::string::npos);
    EXPECT_NE(chart.find("<c:axId val=\"73010001\"/><c:axId val=\"73010002\"/></c:scatterChart>"), std::string::npos);
    const size_t rightAxis = chart.find("<c:axPos val=\"r\"/>");
    ASSERT_NE(rightAxis, std::string::npos);
    // Searching back from the right-hand position finds that axis's opening tag; the substring
    // runs from there to the end of the chart.
    const std::string secondary = chart.substr(chart.rfind("<c:valAx>", rightAxis));
    for (const std::string& setting :
         {Format("<c:max val=\"%.16g\"/><c:min val=\"%.16g\"/>", y21, y20),
          Format("<c:majorUnit val=\"%.16g\"/>", (y21 - y20) / 6), std::string("<a:t>Current (A)</a:t>"),
          std::string("<c:crosses val=\"max\"/>"), std::string("<c:numFmt formatCode=\"0.00000\" sourceLinked=\"0\"/>")})
        EXPECT_NE(secondary.find(setting), std::string::npos) << setting;
    // The first group keeps only the voltage.
    const std::string firstGroup = chart.substr(0, secondGroup);
    // No second series tag after the first one in the first group means it holds a single series.
    EXPECT_EQ(firstGroup.find("<c:ser>", firstGroup.find("<c:ser>") + 1), std::string::npos);
}

} // namespace
