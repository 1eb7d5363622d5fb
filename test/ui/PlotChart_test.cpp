// The chart on offscreen images: label texts, the data and view rules, the
// transforms, scrolling, zooming, sketch editing, and what the drawing puts
// on the pixels, including the per-column collapse of dense traces.
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "GuiTestApplication.h"
#include "ui/chart/PlotChart.h"

namespace {

// Every pixel check and the recording engine below compare against this exact colour, so these
// tests expect plot 1's trace to be drawn in pure blue with no antialiasing.
const QColor kTrace(0, 0, 255);
const QColor kBackground(Qt::white);
// The bad-data tests feed these values in as y, and some as x, to check that drawing, scaling and
// scrolling still run and skip them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test gets a fresh chart. PlotRect and the pixel transforms are read only after a draw,
// because the draw lays the plot out for that image's size; the layout test shows the rectangle
// changing after a redraw.
class Chart : public testing::Test {
protected:
    Chart() { GuiTestApplication(); }

    // Draws the chart on a fresh white image of the benchmark's size.
    QImage Render(int width = 1200, int height = 700)
    {
        // RGB32 gives exact colour reads with pixelColor, so equality against kTrace or
        // kBackground works without any alpha blending.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The passed background is also white, so pixels that the chart leaves untouched and
        // pixels it paints as background look the same in the result.
        chart.Draw(painter, image.rect(), kBackground);
        return image;
    }

    // count samples of fn over x = 0 .. 1 (the spare element stays 0).
    template <class Fn>
    void Fill(int count, Fn fn, double yMin = -1, double yMax = 1)
    {
        // Init's arguments are the parent, the sample count, the x view, the y view and the edit
        // mode. Index count is the spare element, so Fill leaves it at whatever Init put there.
        chart.Init(nullptr, count, 0, 1, yMin, yMax, CPlotChart::EDIT_NONE);
        for (int i = 0; i < count; ++i) {
            // The count > 1 guard keeps a single sample from dividing by zero; it sits at x = 0.
            // With count 5, x runs 0, 0.25, 0.5, 0.75, 1.
            const double x = count > 1 ? double(i) / (count - 1) : 0;
            chart.SetPoint(i, x, fn(x));
        }
    }

    CPlotChart chart;
};

// Pixels of antialiased text count when they lean clearly to its colour:
// each channel on the colour's side of the midpoint from white.
int CountTinted(const QImage& image, const QRect& area, const QColor& colour)
{
    // Each channel must lie within 100 of the colour's channel, and pure white never counts. For
    // blue (0, 0, 255), a pixel (90, 90, 255) counts but (120, 120, 255) does not, and nothing
    // counts for white itself.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const auto near = [](int value, int target) { return std::abs(value - target) < 100; };
            count += near(pixel.red(), colour.red()) && near(pixel.green(), colour.green()) &&
                     near(pixel.blue(), colour.blue()) && pixel != QColor(Qt::white);
        }
    return count;
}

// Exact match only, so antialiased edges are not counted; used where the whole image should still
// be the fill colour.
int CountColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// ---- labels ----

TEST(ChartLabels, FormatValueTable)
{
    // Each row pins one prefix boundary. 999 stays unscaled while 999.5 already prints as 1.00k,
    // 2e-13 falls below the pico row and prints 0.00, and 5e-8 prints in micro because there is no
    // nano row.
    struct Case {
        double value;
        int digits;
        const char* unit;
        const char* expected;
    };
    const Case cases[] = {
        {1500, 2, "s", "    1.50ks"},
        {0.0005, 2, "", "  500.00u"}, // below 0.000999 there is no milli
        {999, 2, "", "  999.00"},
        {999.5, 2, "", "    1.00k"},
        {0, 2, "", "    0.00"},
        {2e-13, 2, "", "    0.00"},
        {-2.5e6, 1, "V", "    -2.5MV"},
        {0.0015, 0, "", "      2.m"}, // the # flag keeps the point at 0 digits
        {5e-8, 2, "A", "    0.05uA"}, // no nano row
        {3e-11, 3, "", "  30.000p"},
    };
    // Streaming the value names the failing row, since the expected strings alone do not show
    // which input they came from.
    for (const Case& c : cases)
        EXPECT_EQ(CPlotChart::FormatValue(c.value, c.digits, c.unit), c.expected) << c.value;
}

// ---- data and views ----

TEST_F(Chart, SetPointAcceptsTheSpareElementOnly)
{
    // With a count of 4, indices 0 .. 3 are data and 4 is the spare element. SetPoint and
    // SetPoint2 return 0 when they store a sample and 1 when they refuse it.
    chart.Init(nullptr, 4, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    EXPECT_EQ(chart.SetPoint(4, 2.0, 3.0), 0);
    EXPECT_EQ(chart.SetPoint2(4, 2.0, -3.0), 0);
    EXPECT_EQ(chart.SetPoint(5, 9.0, 9.0), 1);
    EXPECT_EQ(chart.SetPoint2(5, 9.0, 9.0), 1);
    EXPECT_EQ(chart.GetX(4), 2.0);
    EXPECT_EQ(chart.GetY(4), 3.0);
    EXPECT_EQ(chart.GetY2(4), -3.0);
    // The refused sample widened nothing.
    double xMin, xMax, yMin, yMax;
    chart.GetFullRange(xMin, xMax, yMin, yMax);
    // The full range does take in the spare element: x reaches 2 and y reaches 3 from index 4,
    // while the refused 9s at index 5 leave no trace.
    EXPECT_EQ(xMax, 2.0);
    EXPECT_EQ(yMax, 3.0);
}

TEST_F(Chart, GettersClampTheIndex)
{
    chart.Init(nullptr, 3, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    for (int i = 0; i <= 3; ++i)
        chart.SetPoint(i, i * 10.0, i + 0.5);
    // Indices below 0 read element 0 (x 0, y 0.5), and indices above count read the spare element
    // at index 3 (x 30, y 3.5), which the loop above filled.
    EXPECT_EQ(chart.GetY(-3), 0.5);
    EXPECT_EQ(chart.GetX(-1), 0.0);
    EXPECT_EQ(chart.GetY(3 + 10), 3.5);
    EXPECT_EQ(chart.GetX(100), 30.0);
    chart.Clear();
    EXPECT_EQ(chart.GetCount(), 0);
    EXPECT_EQ(chart.GetY(5), 0.0); // no data at all reads 0
    EXPECT_EQ(chart.SetPoint(0, 1, 1), 1); // nowhere to store it
}

TEST_F(Chart, ViewsAreAtLeastTwoAndAHalfMicroWide)
{
    chart.Init(nullptr, 10, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    // A zero-wide view on both axes is widened upward from its minimum to 2.5e-5, so neither axis
    // divides by zero in the transforms.
    chart.SetView(0, 0, 0, 0);
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMin, 0);
    EXPECT_EQ(xMax, 2.5e-5);
    EXPECT_EQ(yMin, 0);
    EXPECT_EQ(yMax, 2.5e-5);
    chart.SetView2(5, 1); // reversed: the maximum moves up
    double y2Min, y2Max;
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_EQ(y2Min, 5);
    EXPECT_EQ(y2Max, 5 + 2.5e-5);
    // A bound that is not a number leaves that axis as it was.
    chart.SetView(kNaN, 1, -2, kInf);
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMax, 2.5e-5);
    EXPECT_EQ(yMax, 2.5e-5);
}

TEST_F(Chart, SetViewCountGrowsTheArraysZeroed)
{
    chart.Init(nullptr, 2, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    chart.SetPoint(1, 0.5, 7);
    // Shrinking only lowers the count. The old index 1 becomes the new spare element and still
    // reads 7.
    chart.SetViewCount(0, 1, -1, 1, 1); // smaller: the data stays
    EXPECT_EQ(chart.GetCount(), 1);
    EXPECT_EQ(chart.GetY(1), 7);
    // Growing replaces the arrays, so the old 7 is gone and the new spare index 100 is accepted.
    chart.SetViewCount(0, 1, -1, 1, 100); // larger: fresh zeroed arrays
    EXPECT_EQ(chart.GetCount(), 100);
    EXPECT_EQ(chart.GetY(1), 0);
    EXPECT_EQ(chart.SetPoint(100, 1, 1), 0);
}

TEST_F(Chart, AutoScaleRules)
{
    // Worked through the data: y runs 0.5 .. 2, and each bound moves 5% of its own size away from
    // zero, giving 0.475 and 2.1. With the view included, -4 joins in and becomes -4.2. Symmetric
    // mirrors the larger magnitude. X takes the data's 1 .. 3 with no margin, unless keepX holds
    // the old 0 .. 10.
    struct Case {
        const char* what;
        bool includeView, symmetric, keepX;
        double xMin, xMax, yMin, yMax;
    };
    // Data: x 1 .. 3, y 0.5 .. 2; the view before is x 0 .. 10, y -4 .. 1.
    const Case cases[] = {
        {"plain", false, false, false, 1, 3, 0.5 - 0.025, 2.1},
        {"symmetric", false, true, false, 1, 3, -2.1, 2.1},
        {"with the view", true, false, false, 1, 3, -4.2, 2.1},
        {"with the view, symmetric", true, true, false, 1, 3, -4.2, 4.2},
        {"keeping x", false, false, true, 0, 10, 0.475, 2.1},
    };
    for (const Case& c : cases) {
        chart.Init(nullptr, 3, 0, 10, -4, 1, CPlotChart::EDIT_NONE);
        chart.SetPoint(0, 1, 0.5);
        chart.SetPoint(1, 2, 2);
        chart.SetPoint(2, 3, 1);
        // If the spare element counted as data, the 99s would push every expected bound in the
        // table.
        chart.SetPoint(3, 99, 99); // the spare element is not data
        chart.AutoScale(c.includeView, c.symmetric, c.keepX);
        double xMin, xMax, yMin, yMax;
        chart.GetView(xMin, xMax, yMin, yMax);
        EXPECT_DOUBLE_EQ(xMin, c.xMin) << c.what;
        EXPECT_DOUBLE_EQ(xMax, c.xMax) << c.what;
        EXPECT_DOUBLE_EQ(yMin, c.yMin) << c.what;
        EXPECT_DOUBLE_EQ(yMax, c.yMax) << c.what;
    }
}

TEST_F(Chart, AutoScaleSkipsValuesThatAreNotNumbers)
{
    chart.Init(nullptr, 4, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    // Only 2 and -1 are finite, so y2 scales to -1.05 .. 2.1 by the same 5% rule. The NaN and the
    // infinity are skipped rather than poisoning the minimum and maximum.
    const double ys[] = {kNaN, 2, kInf, -1};
    for (int i = 0; i < 4; ++i)
        chart.SetPoint2(i, i, ys[i]);
    chart.AutoScale2(false, false);
    double xMin, xMax, y2Min, y2Max;
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_DOUBLE_EQ(y2Min, -1.05);
    EXPECT_DOUBLE_EQ(y2Max, 2.1);

    // Nothing but NaN: nothing to scale to, the view stays.
    Fill(5, [](double) { return kNaN; });
    // Even the symmetric case has nothing to mirror, so the -1 .. 1 view that Fill's Init set
    // stays.
    chart.AutoScale(false, true, false);
    double yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(yMin, -1);
    EXPECT_EQ(yMax, 1);
}

TEST_F(Chart, SyncXViewTakesTheOtherTimeAxis)
{
    CPlotChart other;
    other.Init(nullptr, 1, 0.2, 0.4, -9, 9, CPlotChart::EDIT_NONE);
    chart.Init(nullptr, 1, 0, 1, -3, 3, CPlotChart::EDIT_NONE);
    // Only the x view is copied; y keeps this chart's own -3 .. 3 rather than the other chart's -9
    // .. 9.
    chart.SyncXView(other);
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMin, 0.2);
    EXPECT_EQ(xMax, 0.4);
    EXPECT_EQ(yMin, -3);
    EXPECT_EQ(yMax, 3);
}

// ---- transforms ----

TEST_F(Chart, TransformsTruncateTowardZeroAndClamp)
{
    // A 0 .. 1000 by 0 .. 100 view makes the unit sizes easy to derive from the measured plot
    // rectangle.
    chart.Init(nullptr, 1, 0, 1000, 0, 100, CPlotChart::EDIT_NONE);
    chart.ShowScrollBars(false);
    Render();
    const QRect plot = chart.PlotRect();
    const int left = plot.left();
    const int width = plot.width();
    // One pixel is 1000 / width units.
    const double unitsPerPixel = 1000.0 / width;
    // 10.9 pixels right of the left edge maps to pixel left + 10, because the fraction is cut off.
    EXPECT_EQ(chart.XToPixel(10.9 * unitsPerPixel), left + 10);
    // Half a pixel left of x = 0 from the left edge of the image: -0.5 is
    // truncated toward zero.
    EXPECT_EQ(chart.XToPixel(-(left + 0.5) * unitsPerPixel), 0);
    // Results are clamped to the 16-bit range, so a far-off value lands at 32767 or -32768 instead
    // of overflowing an int. Y grows downward, so a very low y gives the large positive pixel.
    EXPECT_EQ(chart.XToPixel(1e12), 32767);
    EXPECT_EQ(chart.XToPixel(-1e12), -32768);
    EXPECT_EQ(chart.YToPixel(-1e12), 32767);
    // NaN maps to pixel 0 rather than to a clamp bound.
    EXPECT_EQ(chart.XToPixel(kNaN), 0);
    EXPECT_EQ(chart.YToPixel(100), plot.top());
    EXPECT_EQ(chart.YToPixel(0), plot.bottom() + 1); // the exclusive bottom edge
    EXPECT_DOUBLE_EQ(chart.PixelToX(left), 0);
    // The right edge is exclusive: left + width is one past the last plot column, and it maps to
    // exactly the view's maximum.
    EXPECT_DOUBLE_EQ(chart.PixelToX(left + width), 1000);
    EXPECT_DOUBLE_EQ(chart.PixelToY(plot.top()), 100);
    // Y2 has its own view but shares the plot's rows, so -50 lands on the same exclusive bottom
    // edge that y = 0 did.
    chart.SetView2(-50, 50);
    EXPECT_DOUBLE_EQ(chart.PixelToY2(plot.top()), 50);
    EXPECT_EQ(chart.Y2ToPixel(-50), plot.bottom() + 1);
}

TEST_F(Chart, LayoutFollowsTheTitleFontHeight)
{
    // 96 pixels per inch: h = 96 * 11 / 72 = 14.
    chart.Init(nullptr, 1, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    chart.ShowScrollBars(false);
    Render(1200, 700);
    // With h = 14, the margins work out to 56 = 4h on the left, 21 = 1.5h at the top and 28 = 2h
    // at the bottom, with 18 on the right.
    EXPECT_EQ(chart.PlotRect(), QRect(QPoint(56, 21), QPoint(1200 - 18 - 1, 700 - 28 - 1)));
    chart.ShowPlot2(true); // room for the right axis labels
    Render(1200, 700);
    // With plot 2 shown, the right margin becomes 56 like the left one, leaving room for its
    // labels.
    EXPECT_EQ(chart.PlotRect().right(), 1200 - 56 - 1);
}

// ---- zoom ----

TEST_F(Chart, ZoomRectangleNarrowerThanAFortiethIsIgnored)
{
    chart.Init(nullptr, 10, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    chart.ShowScrollBars(false);
    // 574 = 500 + 56 + 18 makes the plot exactly 500 pixels wide, so the 1/40 limit is 12.5 pixels
    // and a 10-pixel rectangle falls short of it.
    Render(500 + 56 + 18, 600); // a plot 500 pixels wide
    ASSERT_EQ(chart.PlotRect().width(), 500);
    const QRect plot = chart.PlotRect();
    chart.Zoom(true, {}, QRect(plot.left() + 100, plot.top() + 10, 10, 200));
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMin, 0);
    EXPECT_EQ(xMax, 1);

    // 14 pixels (at least 500 / 40 = 12) zooms; the right and bottom edges
    // are exclusive.
    const double yTop = chart.PixelToY(plot.top() + 10);
    const double yBottom = chart.PixelToY(plot.top() + 211);
    chart.Zoom(true, {}, QRect(plot.left() + 100, plot.top() + 10, 14, 201));
    chart.GetView(xMin, xMax, yMin, yMax);
    // The x bounds follow from the left edge at 100 pixels and the exclusive right edge at 114,
    // each divided by the 500-pixel width over the 0 .. 1 view.
    EXPECT_DOUBLE_EQ(xMin, 100.0 / 500);
    EXPECT_DOUBLE_EQ(xMax, 114.0 / 500);
    EXPECT_DOUBLE_EQ(yMin, yBottom);
    EXPECT_DOUBLE_EQ(yMax, yTop);
}

TEST_F(Chart, ZoomByPointHalvesTheViewsAboutIt)
{
    chart.Init(nullptr, 10, 0, 8, -4, 4, CPlotChart::EDIT_NONE);
    // Zooming about a point halves y2 too: 0 .. 100 becomes 25 .. 75 about its centre.
    chart.SetView2(0, 100);
    chart.ShowScrollBars(false);
    Render();
    chart.Zoom(false, QPoint(0, 0), {}); // (0, 0): about the centre
    double xMin, xMax, yMin, yMax, y2Min, y2Max;
    chart.GetView(xMin, xMax, yMin, yMax);
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_EQ(std::make_pair(xMin, xMax), std::make_pair(2.0, 6.0));
    EXPECT_EQ(std::make_pair(yMin, yMax), std::make_pair(-2.0, 2.0));
    EXPECT_EQ(std::make_pair(y2Min, y2Max), std::make_pair(25.0, 75.0));

    // The zoom centre is the view value of the chosen pixel, not exactly 5 and 1, because XToPixel
    // and YToPixel truncate; so the expected bounds are built from the read-back x and y.
    const QPoint at(chart.XToPixel(5), chart.YToPixel(1));
    const double x = chart.PixelToX(at.x());
    const double y = chart.PixelToY(at.y());
    chart.Zoom(false, at, {});
    chart.GetView(xMin, xMax, yMin, yMax);
    // The x view was 4 wide after the first halving and is now 2 wide, so the new view runs from x
    // - 1 to x + 1.
    EXPECT_DOUBLE_EQ(xMin, x - 1);
    EXPECT_DOUBLE_EQ(xMax, x + 1);
    EXPECT_DOUBLE_EQ(yMin, y - 1);
    EXPECT_DOUBLE_EQ(yMax, y + 1);
}

// ---- scroll bars ----

TEST_F(Chart, ScrollBarsFollowTheViewAndMoveIt)
{
    QWidget host;
    chart.Init(&host, 10, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    // The scroll bars are created as children of the parent passed to Init, and are found by these
    // object names.
    QScrollBar* horizontal = host.findChild<QScrollBar*>(QStringLiteral("chartScroll1001"));
    QScrollBar* vertical = host.findChild<QScrollBar*>(QStringLiteral("chartScroll1002"));
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(horizontal, chart.HorizontalScrollBar());
    EXPECT_EQ(horizontal->orientation(), Qt::Horizontal);

    chart.SetView(0.25, 0.5, -1, 1);
    // The bar works on a 1000-step scale of the full 0 .. 1 range. A quarter-wide view gives a
    // page of 250, a maximum of 1000 - 250 = 750, and a value of 250 for the 0.25 start.
    EXPECT_EQ(horizontal->pageStep(), 250);
    EXPECT_EQ(horizontal->maximum(), 750);
    EXPECT_EQ(horizontal->value(), 250);

    struct Step {
        int code;
        int pos;
        bool changed;
        double xMin;
    };
    // A line step moves a sixth of the view width, 0.25 / 6, and a page step moves one view width.
    // THUMBTRACK moves nothing, while THUMBPOSITION 100 sets the start to 100 / 1000 = 0.1. A step
    // that the range edge stops completely reports no change.
    const Step steps[] = {
        {CPlotChart::SB_LINEDOWN, 0, true, 0.25 + 0.25 / 6},
        {CPlotChart::SB_PAGEDOWN, 0, true, 0.5 + 0.25 / 6},
        {CPlotChart::SB_PAGEDOWN, 0, true, 0.75}, // cut at the end of the full range
        {CPlotChart::SB_LINEDOWN, 0, false, 0.75},
        {CPlotChart::SB_THUMBTRACK, 100, false, 0.75},
        {CPlotChart::SB_THUMBPOSITION, 100, true, 0.1},
        {CPlotChart::SB_PAGEUP, 0, true, 0}, // cut at the start
        {CPlotChart::SB_LINEUP, 0, false, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(chart.OnHScroll(step.code, step.pos), step.changed) << step.code;
        double xMin, xMax, yMin, yMax;
        chart.GetView(xMin, xMax, yMin, yMax);
        EXPECT_NEAR(xMin, step.xMin, 1e-12) << step.code;
        // The width stays 0.25 through every step; at the ends the view is shifted back into the
        // full range rather than narrowed.
        EXPECT_NEAR(xMax - xMin, 0.25, 1e-12) << step.code;
    }
    EXPECT_EQ(horizontal->value(), 0);

    // Vertically the full Y1 range is -1 .. 1 (the view of Init); a view of
    // 0 .. 0.5 is a quarter of it.
    chart.SetView(0, 0.25, 0, 0.5);
    EXPECT_EQ(vertical->pageStep(), 250);
    // The vertical value counts from the top: the view's top at 0.5 lies 0.5 below the full
    // range's top at 1, which is 0.5 / 2 of the range, or 250.
    EXPECT_EQ(vertical->value(), 500 - 250);
    EXPECT_TRUE(chart.OnVScroll(CPlotChart::SB_LINEUP, 0));
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    // A line up moves the view up by 0.5 / 6, a sixth of its height, so 0 .. 0.5 becomes 0.5 / 6
    // .. 0.5 + 0.5 / 6.
    EXPECT_DOUBLE_EQ(yMin, 0.5 / 6);
    EXPECT_TRUE(chart.OnVScroll(CPlotChart::SB_PAGEUP, 0));
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_DOUBLE_EQ(yMax, 1); // cut at the top of the full range
    EXPECT_FALSE(chart.OnVScroll(CPlotChart::SB_LINEUP, 0));
    // Code 7 is passed in raw and also reports no change.
    EXPECT_FALSE(chart.OnVScroll(7, 0));
}

TEST_F(Chart, VerticalThumbLinesUpTheZerosOfBothPlots)
{
    chart.Init(nullptr, 10, 0, 1, -2, 2, CPlotChart::EDIT_NONE);
    chart.ShowPlot2(true);
    chart.ShowScrollBars(false);
    // The first SetView widens the full Y1 range to -2 .. 2; the second narrows only the view,
    // leaving a view 2 high inside a full range 4 high.
    chart.SetView(0, 1, -2, 2); // full Y1 -2 .. 2
    chart.SetView(0, 1, -1, 1);
    chart.SetView2(-10, 10);
    Render();
    // Position 0 puts the view's top at the top of the full range: the view
    // becomes 0 .. 2 and plot 1's zero is the bottom edge; plot 2 follows so
    // that its zero is there too.
    EXPECT_TRUE(chart.OnVScroll(CPlotChart::SB_THUMBPOSITION, 0));
    double xMin, xMax, yMin, yMax, y2Min, y2Max;
    chart.GetView(xMin, xMax, yMin, yMax);
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_DOUBLE_EQ(yMin, 0);
    EXPECT_DOUBLE_EQ(yMax, 2);
    EXPECT_DOUBLE_EQ(y2Min, 0);
    EXPECT_DOUBLE_EQ(y2Max, 20);

    // Plot 1 hidden: plot 2 scrolls in its own full range (-10 .. 20 now).
    chart.ShowPlot1(false);
    // Position 1000 is the far end of the scale, so the view ends at the bottom of that range, at
    // -10 .. 10.
    EXPECT_TRUE(chart.OnVScroll(CPlotChart::SB_THUMBPOSITION, 1000));
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_DOUBLE_EQ(y2Min, -10);
    EXPECT_DOUBLE_EQ(y2Max, 10);
}

// ---- mouse ----

TEST_F(Chart, SketchEditingFillsTheSamplesTheMouseJumpedOver)
{
    // Samples 0 .. 9 sit at x = 0 .. 9 over a 0 .. 9 view, so each sample has its own pixel
    // column. The loop also sets the spare element at index 10.
    chart.Init(nullptr, 10, 0, 9, -1, 1, CPlotChart::EDIT_SKETCH);
    for (int i = 0; i <= 10; ++i)
        chart.SetPoint(i, i, 0);
    chart.ShowScrollBars(false);
    QImage image(800, 400, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        // The draw sets the plot rectangle and transforms that the at() helper and the mouse
        // handlers depend on.
        chart.DrawBuffered(painter, image.rect(), kBackground);
    }
    QWidget host;
    const auto at = [this](int sample, double value) { return QPoint(chart.XToPixel(sample), chart.YToPixel(value)); };

    EXPECT_FALSE(chart.OnLButtonDown(Qt::RightButton, at(2, 0)));
    // Only the left button starts a drag. While dragging, the cursor reads -1.
    EXPECT_TRUE(chart.OnLButtonDown(Qt::LeftButton, at(2, 0)));
    EXPECT_EQ(chart.GetCursor(), -1);
    EXPECT_FALSE(chart.OnMouseMove(&host, Qt::NoButton, {}, at(2, 0.5))); // button up: no edit

    EXPECT_TRUE(chart.OnMouseMove(&host, Qt::LeftButton, {}, at(2, 0.5)));
    EXPECT_EQ(chart.GetDragIndex(), 2);
    const double v1 = chart.GetY(2);
    EXPECT_NEAR(v1, 0.5, 0.01);

    // The sample being dragged (2) takes the new height, and 3 and 4 between it and the new column
    // are filled with that height. The new column 5 becomes the drag index but keeps its old 0 for
    // now.
    EXPECT_TRUE(chart.OnMouseMove(&host, Qt::LeftButton, {}, at(5, -0.5)));
    const double v2 = chart.GetY(2);
    EXPECT_NEAR(v2, -0.5, 0.01);
    EXPECT_EQ(chart.GetY(3), v2);
    EXPECT_EQ(chart.GetY(4), v2);
    EXPECT_EQ(chart.GetY(5), 0); // gets its value at the next move
    EXPECT_EQ(chart.GetDragIndex(), 5);

    // Moving left fills down to the new sample, exclusive.
    EXPECT_TRUE(chart.OnMouseMove(&host, Qt::LeftButton, {}, at(1, 0.25)));
    EXPECT_NEAR(chart.GetY(5), 0.25, 0.01);
    EXPECT_EQ(chart.GetY(4), chart.GetY(5));
    EXPECT_EQ(chart.GetY(2), chart.GetY(5));
    EXPECT_EQ(chart.GetY(1), 0);

    // Shift keeps x: the same sample gets the new height.
    EXPECT_TRUE(chart.OnMouseMove(&host, Qt::LeftButton, Qt::ShiftModifier, QPoint(at(7, 0).x(), at(1, -0.9).y())));
    EXPECT_NEAR(chart.GetY(1), -0.9, 0.01);

    // Releasing ends the drag, and the cursor moves to the last dragged sample: GetCursorPoint
    // reports sample 1 at x = 1.
    chart.OnLButtonUp(&host);
    EXPECT_EQ(chart.GetDragIndex(), -1);
    EXPECT_EQ(chart.GetCursor(), 1);
    int i;
    double x, y;
    EXPECT_EQ(chart.GetCursorPoint(i, x, y), 1);
    EXPECT_EQ(x, 1);

    // Outside the plot nothing is edited.
    EXPECT_FALSE(chart.OnMouseMove(&host, Qt::LeftButton, {}, QPoint(2, 2)));
    // Without sketch editing nothing either.
    chart.Init(nullptr, 10, 0, 9, -1, 1, CPlotChart::EDIT_NONE);
    EXPECT_FALSE(chart.OnMouseMove(&host, Qt::LeftButton, {}, at(2, 0.5)));
}

TEST_F(Chart, SketchRedrawsOnlyTheTracesOfTheKeptImage)
{
    chart.Init(nullptr, 10, 0, 9, -1, 1, CPlotChart::EDIT_SKETCH);
    for (int i = 0; i <= 10; ++i)
        chart.SetPoint(i, i, 0);
    chart.ShowScrollBars(false);
    QImage screen(800, 400, QImage::Format_RGB32);
    {
        QPainter painter(&screen);
        chart.DrawBuffered(painter, screen.rect(), kBackground);
    }
    // Column 4.5 lies between samples 4 and 5 on the flat zero trace, so it shows the trace's
    // segment and not a sample's own column.
    const int zeroRow = chart.YToPixel(0);
    const int column = chart.XToPixel(4.5);
    ASSERT_EQ(screen.pixelColor(column, zeroRow), kTrace);

    QWidget host;
    chart.OnLButtonDown(Qt::LeftButton, {});
    // These moves set samples 3 .. 5 to 0.5, leaving 4 and 5 on the new height, so the segment at
    // column 4.5 now runs at 0.5.
    chart.OnMouseMove(&host, Qt::LeftButton, {}, QPoint(chart.XToPixel(3), chart.YToPixel(0.5)));
    chart.OnMouseMove(&host, Qt::LeftButton, {}, QPoint(chart.XToPixel(6), chart.YToPixel(0.5)));
    // During the drag the kept image is copied as the drag left it: the old
    // trace is gone from the edited part, the new one is there, and the
    // titles were not drawn again (the title text is changed behind the
    // chart's back to prove it).
    chart.SetTitle("Changed");
    QImage during(800, 400, QImage::Format_RGB32);
    // The green fill shows that a kept-image copy covers the frame; a partial paint would leave
    // green where the checks look.
    during.fill(Qt::green);
    {
        QPainter painter(&during);
        chart.DrawBuffered(painter, during.rect(), kBackground);
    }
    EXPECT_EQ(during.pixelColor(column, zeroRow), kBackground);
    EXPECT_EQ(during.pixelColor(column, chart.YToPixel(chart.GetY(4))), kTrace);
    const QRect titleArea(0, 0, 800, chart.PlotRect().top() - 1);
    // The area stops one row above the plot, so it holds the title and not the edited traces.
    EXPECT_EQ(during.copy(titleArea), screen.copy(titleArea));
    chart.OnLButtonUp(&host);
}

TEST_F(Chart, HitTestCoversThePlotOfAVisibleChart)
{
    chart.Init(nullptr, 10, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    Render();
    const QRect plot = chart.PlotRect();
    // The plot rectangle's edges are inclusive: its top-left and bottom-right pixels hit, and the
    // pixels one column outside do not.
    EXPECT_TRUE(chart.HitTest(plot.topLeft()));
    EXPECT_TRUE(chart.HitTest(plot.bottomRight()));
    EXPECT_FALSE(chart.HitTest(plot.bottomRight() + QPoint(1, 0)));
    EXPECT_FALSE(chart.HitTest(plot.topLeft() - QPoint(1, 0)));
    chart.SetVisible(false);
    EXPECT_FALSE(chart.HitTest(plot.center()));
}

TEST_F(Chart, CursorIsAcceptedWithinTheSamples)
{
    chart.Init(nullptr, 5, 0, 1, -1, 1, CPlotChart::EDIT_NONE);
    int i = 9;
    double x = 0, y = 0;
    // With no cursor set, GetCursorPoint returns -1 and sets the index to -1 as well.
    EXPECT_EQ(chart.GetCursorPoint(i, x, y), -1);
    EXPECT_EQ(i, -1);
    // The spare index, equal to the count of 5, is accepted as a cursor; 6 and -2 are ignored and
    // leave it at 5.
    chart.SetCursor(5);
    EXPECT_EQ(chart.GetCursor(), 5);
    chart.SetCursor(6);
    chart.SetCursor(-2);
    EXPECT_EQ(chart.GetCursor(), 5);
}

TEST_F(Chart, SettersIgnoreValuesOutOfRange)
{
    // Digits outside the accepted range and unknown plot styles are ignored, leaving the defaults
    // of 2 digits and lines; 0 digits is inside the range.
    chart.SetXDigits(7);
    chart.SetYDigits(-1);
    chart.SetPlotStyle(2);
    EXPECT_EQ(chart.GetXDigits(), 2);
    EXPECT_EQ(chart.GetYDigits(), 2);
    EXPECT_EQ(chart.GetPlotStyle(), CPlotChart::STYLE_LINES);
    chart.SetXDigits(0);
    chart.SetPlotStyle(CPlotChart::STYLE_BARS);
    EXPECT_EQ(chart.GetXDigits(), 0);
    EXPECT_EQ(chart.GetPlotStyle(), CPlotChart::STYLE_BARS);
    // Axis texts 0 .. 3 have these defaults. Index 4 reads an empty string, and setting it is
    // ignored.
    const std::pair<int, const char*> defaults[] = {{0, "Time"}, {1, "Plot 1"}, {2, "Plot 2"}, {3, "s"}, {4, ""}};
    for (const auto& [which, text] : defaults)
        EXPECT_EQ(chart.GetAxisText(which), text);
    chart.SetAxisText(4, "ignored");
    chart.SetAxisText(3, "Hz");
    EXPECT_EQ(chart.GetAxisText(3), "Hz");
    EXPECT_EQ(chart.GetTitle(), "Unknown");
}

// ---- pixels ----

TEST_F(Chart, HiddenChartDrawsNothing)
{
    Fill(100, [](double x) { return std::sin(10 * x); });
    chart.SetVisible(false);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    chart.Draw(painter, image.rect(), kBackground);
    // DrawBuffered is checked too, since a hidden chart must not paint from its kept image either.
    chart.DrawBuffered(painter, image.rect(), kBackground);
    painter.end();
    EXPECT_EQ(CountColour(image, image.rect(), Qt::green), 400 * 300);
}

TEST_F(Chart, BarsAreOnePixelHalfWideWhenTheyOutnumberThePixels)
{
    struct Case {
        int count;
        int barWidth; // 2 x the half width
    };
    chart.ShowScrollBars(false);
    // The plot is 1126 wide. With 2000 samples, each bar is 1 pixel on either side, 2 columns in
    // all. With 10 samples, the half width is 1126 / 20 = 56, so 112 columns.
    for (const Case c : {Case{2000, 2}, Case{10, 2 * (1126 / 20)}}) {
        // One bar of height 1 in the middle; all others at zero.
        chart.Init(nullptr, c.count, 0, 1, -2, 2, CPlotChart::EDIT_NONE);
        for (int i = 0; i < c.count; ++i)
            chart.SetPoint(i, double(i) / (c.count - 1), i == c.count / 2 ? 1.0 : 0.0);
        chart.SetPlotStyle(CPlotChart::STYLE_BARS);
        const QImage image = Render();
        ASSERT_EQ(chart.PlotRect().width(), 1126);
        // The bar's columns: blue fill or blue outline above the baseline.
        const int row = chart.YToPixel(0.5);
        int columns = 0;
        for (int x = chart.PlotRect().left(); x <= chart.PlotRect().right(); ++x)
            columns += image.pixelColor(x, row) == kTrace;
        EXPECT_EQ(columns, c.barWidth) << c.count;
    }
}

TEST_F(Chart, PlotTwoIsLabelledInRedOnTheRight)
{
    Fill(100, [](double x) { return std::sin(10 * x); });
    chart.ShowPlot2(true);
    chart.SetView2(-5, 5);
    chart.ShowScrollBars(false);
    const QImage image = Render();
    const QRect plot = chart.PlotRect();
    // Both areas leave out the frame and the image border, so only the axis labels are counted:
    // red for plot 2 on the right, black for plot 1 on the left.
    const QRect right(plot.right() + 2, plot.top(), image.width() - plot.right() - 3, plot.height());
    const QRect left(1, plot.top(), plot.left() - 2, plot.height());
    EXPECT_GT(CountTinted(image, right, Qt::red), 20);
    EXPECT_EQ(CountTinted(image, left, Qt::red), 0);
    EXPECT_GT(CountTinted(image, left, Qt::black), 20);
}

TEST_F(Chart, HighlightIsATwoPixelFrameInsideThePlot)
{
    Fill(2, [](double) { return 0.0; });
    chart.ShowScrollBars(false);
    chart.SetHighlight(true);
    const QImage image = Render();
    const QRect plot = chart.PlotRect();
    // A quarter of the way down the plot avoids grid lines, so only the highlight frame sets these
    // pixels.
    const int y = plot.top() + plot.height() / 4; // between two grid lines
    EXPECT_EQ(image.pixelColor(plot.left() + 1, y), kBackground);
    EXPECT_EQ(image.pixelColor(plot.left() + 2, y), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(plot.left() + 3, y), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(plot.left() + 4, y), kBackground);
    chart.SetHighlight(false);
    // The layout does not change with the highlight, so the plot rectangle from the first render
    // still applies.
    EXPECT_EQ(Render().pixelColor(plot.left() + 2, y), kBackground);
}

TEST_F(Chart, VerticalLabelsStopAtTheTopOfATinyView)
{
    // A view 1e-5 high: an absolute tolerance of 1e-4 would run the label
    // loop about sixty steps past the top of the plot.
    chart.Init(nullptr, 10, 0, 1, 0, 1e-5, CPlotChart::EDIT_NONE);
    // Emptying the axis text and the title leaves the tick labels as the only text in the green
    // label colour, so green found above the plot can only be a stray label.
    chart.SetAxisText(1, "");
    chart.SetTitle("");
    chart.ShowScrollBars(false);
    const QColor labels(0, 160, 0);
    chart.SetTextColor(labels);
    const QImage image = Render();
    const QRect plot = chart.PlotRect();
    // The eight rows just above the plot's top go to the second area, because a label at the top
    // edge can reach up to 8 rows above it.
    const QRect aboveThePlot(1, 1, plot.left() - 2, plot.top() - 9);
    const QRect besideThePlot(1, plot.top() - 8, plot.left() - 2, plot.height() + 8);
    EXPECT_EQ(CountTinted(image, aboveThePlot, labels), 0);
    EXPECT_GT(CountTinted(image, besideThePlot, labels), 50);
}

TEST_F(Chart, BadDataDrawsWhatItCan)
{
    struct Case {
        const char* what;
        int count;
        std::function<double(int)> y;
        double viewMax;
    };
    const Case cases[] = {
        {"no samples", 0, [](int) { return 0.0; }, 1},
        {"negative count", -5, [](int) { return 0.0; }, 1},
        {"NaN and infinities", 200,
         [](int i) { return i % 7 == 0 ? kNaN : i % 11 == 0 ? kInf : i % 13 == 0 ? -kInf : std::sin(i * 0.1); }, 1},
        {"huge values", 50, [](int i) { return i % 2 ? 1e300 : -1e300; }, 1},
        {"degenerate view", 50, [](int i) { return i; }, 0},
    };
    for (const Case& c : cases) {
        // Each case goes through both plots, both styles, autoscaling, a cursor, scrolling and
        // zooming. For these cases only the frame is asserted; the other calls just have to run
        // through.
        chart.Init(nullptr, c.count, 0, 1, 0, c.viewMax, CPlotChart::EDIT_NONE);
        for (int i = 0; i < c.count; ++i) {
            chart.SetPoint(i, double(i) / c.count, c.y(i));
            chart.SetPoint2(i, double(i) / c.count, c.y(i));
        }
        chart.ShowPlot2(true);
        chart.SetView(0, c.viewMax, 0, c.viewMax);
        chart.AutoScale(false, true, false);
        chart.AutoScale2(false, true);
        for (const int style : {CPlotChart::STYLE_LINES, CPlotChart::STYLE_BARS}) {
            chart.SetPlotStyle(style);
            chart.SetCursor(1);
            const QImage image = Render(300, 200);
            // The frame is drawn whatever the data.
            EXPECT_EQ(image.pixelColor(0, 100), QColor(Qt::black)) << c.what;
        }
        // Half-way thumb positions and a zoom near the centre run the scroll and zoom arithmetic
        // on views built from bad data.
        chart.OnHScroll(CPlotChart::SB_THUMBPOSITION, 500);
        chart.OnVScroll(CPlotChart::SB_THUMBPOSITION, 500);
        chart.Zoom(false, QPoint(150, 100), {});
    }
    // A NaN gap lifts the pen: the trace's columns left and right of the gap
    // are drawn, the gap's own columns are not.
    chart.Init(nullptr, 300, 0, 300, -1, 1, CPlotChart::EDIT_NONE);
    chart.ShowScrollBars(false);
    for (int i = 0; i < 300; ++i)
        chart.SetPoint(i, i, i >= 100 && i < 200 ? kNaN : 0.5);
    const QImage image = Render(1200, 700);
    const int row = chart.YToPixel(0.5);
    EXPECT_EQ(image.pixelColor(chart.XToPixel(40), row), kTrace);
    EXPECT_EQ(image.pixelColor(chart.XToPixel(140), row), kBackground);
    EXPECT_EQ(image.pixelColor(chart.XToPixel(260), row), kTrace);
}

// A paint device that records the polylines drawn in the trace colour, to
// count the line ends each pixel column gets.
class RecordingEngine : public QPaintEngine {
public:
    // AllFeatures tells QPainter that the engine handles every primitive itself, so polylines
    // reach drawPolygon as they are rather than being broken into other calls.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The pen is tracked here because drawPolygon needs the current pen colour to keep only trace
    // strokes.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Frames, grid lines and other colours are dropped; only polylines in the trace colour
        // count.
        if (mode != PolylineMode || m_pen.color() != kTrace)
            return;
        std::vector<QPoint> line;
        for (int i = 0; i < count; ++i)
            line.push_back(points[i].toPoint());
        polylines.push_back(line);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        if (mode != PolylineMode || m_pen.color() != kTrace)
            return;
        polylines.emplace_back(points, points + count);
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<std::vector<QPoint>> polylines;

private:
    QPen m_pen;
};

class RecordingDevice : public QPaintDevice {
public:
    // paintEngine() is const while the engine records state, which is why the engine member is
    // mutable.
    QPaintEngine* paintEngine() const override { return &engine; }
    // These metrics match Render's 1200 by 700 image at 96 dpi, so the chart lays out the same
    // plot rectangle as on a real image. The sizes in millimetres follow from that: 1200 px / 96
    // dpi = 12.5 in = 317 mm when truncated.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 1200;
        case PdmHeight:
            return 700;
        case PdmWidthMM:
            return 1200 * 254 / 960;
        case PdmHeightMM:
            return 700 * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    mutable RecordingEngine engine;
};

// The collapsing pass exactly as the chart's documentation gives it, one
// sample at a time, over the chart's own transforms: the polylines it draws
// (a move starts a new one; one of a single point draws nothing).
std::vector<std::vector<QPoint>> ReferenceTrace(const CPlotChart& chart)
{
    // Non-finite x or y ends the current polyline. The next finite sample starts a fresh one, one
    // column to its left.
    std::vector<std::vector<QPoint>> lines;
    std::vector<QPoint> line;
    const auto flush = [&] {
        if (line.size() >= 2)
            lines.push_back(line);
        line.clear();
    };
    const auto moveTo = [&](int x, int y) {
        flush();
        line.emplace_back(x, y);
    };
    bool started = false, single = true;
    int previous = 0, top = 0, bottom = 0;
    for (int i = 0; i < chart.GetCount(); ++i) {
        const double x = chart.GetX(i), y = chart.GetY(i);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            flush();
            started = false;
            continue;
        }
        const int col = chart.XToPixel(x), p = chart.YToPixel(y);
        if (!started) {
            // Starting at col - 1 makes the first sample look like a step into a new column, so it
            // is drawn with the single-sample rule. For example, samples (col 10, row 50), (10,
            // 60), (11, 55) give a move to (9, 50), a line to (10, 50), then (11, 61) and (11,
            // 50).
            previous = col - 1;
            moveTo(previous, p);
            single = true;
            top = bottom = p;
            started = true;
        }
        // While samples stay in one column, their rows are gathered: top keeps the largest row,
        // the lowest on screen, and bottom keeps the smallest.
        if (col == previous) {
            single = false;
            if (p > top)
                top = p;
            else if (p < bottom)
                bottom = p;
        } else {
            // A column that held one sample is joined by a line to the new sample. If x went back
            // to an earlier column, the pen moves there instead, starting a new polyline.
            if (single) {
                if (col < previous)
                    moveTo(col, p);
                else
                    line.emplace_back(col, p);
            } else {
                // A column that held several samples is drawn as one vertical stroke in the new
                // column. The stroke runs from top + 1 to bottom over the old column's rows
                // together with the new sample's row, giving two vertices per column.
                if (p > top)
                    top = p;
                else if (p < bottom)
                    bottom = p;
                line.emplace_back(col, top + 1);
                line.emplace_back(col, bottom);
            }
            single = true;
            top = bottom = p;
        }
        previous = col;
    }
    flush();
    return lines;
}

TEST_F(Chart, DenseSineDrawsAtMostTwoStrokesPerPixelColumn)
{
    // 4096 samples of 20 periods on a plot 1126 pixels wide: three or four
    // samples per column, crossing the plot from bottom to top.
    constexpr int kSamples = 4096;
    const auto sine = [](double x) { return std::sin(2 * std::numbers::pi * 20 * x); };
    // 4096 samples over 1126 columns is about 3.6 samples per column.
    Fill(kSamples, sine);
    chart.ShowScrollBars(false);

    RecordingDevice device;
    {
        QPainter painter(&device);
        chart.Draw(painter, QRect(0, 0, 1200, 700), kBackground);
    }
    std::map<int, int> endsPerColumn;
    size_t vertices = 0;
    for (const auto& line : device.engine.polylines) {
        vertices += line.size();
        for (const QPoint& point : line)
            ++endsPerColumn[point.x()];
    }
    const QRect plot = chart.PlotRect();
    // More vertices than columns shows that the collapsed strokes were drawn. At most two per
    // column plus the start vertex shows that no column got more.
    EXPECT_GT(vertices, size_t(plot.width()));
    EXPECT_LE(vertices, size_t(2 * (plot.width() + 1) + 1)); // columns L .. R, and the first point
    for (const auto& [column, ends] : endsPerColumn)
        EXPECT_LE(ends, 2) << "column " << column;

    // On the pixels: in every column the trace is at most two vertical runs,
    // and it reaches every sample of the column before (the stroke of a
    // column's samples is drawn when the trace reaches the next column).
    const QImage image = Render();
    // The pair holds the smallest and the largest row number among each column's samples, that is,
    // the highest and the lowest point on screen.
    std::map<int, std::pair<int, int>> sampleRows; // column -> lowest and highest row
    for (int i = 0; i < kSamples; ++i) {
        const int column = chart.XToPixel(chart.GetX(i));
        const int row = chart.YToPixel(chart.GetY(i));
        auto [it, fresh] = sampleRows.try_emplace(column, row, row);
        it->second.first = std::min(it->second.first, row);
        it->second.second = std::max(it->second.second, row);
    }
    // The plot's first and last columns are skipped, since the frame is drawn there.
    for (int x = plot.left() + 1; x < plot.right(); ++x) {
        int runs = 0;
        bool inside = false;
        int top = plot.bottom(), bottom = plot.top();
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            const bool trace = image.pixelColor(x, y) == kTrace;
            runs += trace && !inside;
            inside = trace;
            if (trace) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        EXPECT_LE(runs, 2) << "column " << x;
        const auto previous = sampleRows.find(x - 1);
        if (previous != sampleRows.end()) {
            // The stroke for column x - 1's samples is drawn in column x. Its reach is clipped to
            // the plot, hence the max with the top and the min with the bottom, and the bottom is
            // allowed one row of slack.
            EXPECT_LE(top, std::max(previous->second.first, plot.top())) << "column " << x;
            EXPECT_GE(bottom, std::min(previous->second.second, plot.bottom()) - 1) << "column " << x;
        }
    }
}

} // namespace

namespace {

TEST_F(Chart, TraceMatchesTheOneByOnePassForEveryKindOfData)
{
    struct Case {
        const char* what;
        int count;
        std::function<double(int)> x;
        std::function<double(int)> y;
    };
    const auto sine = [](int i) { return 150 * std::sin(i * 0.013); };
    const Case cases[] = {
        {"dense ascending", 100000, [](int i) { return i * 1e-5; }, sine},
        {"sparse ascending", 300, [](int i) { return i / 299.0; }, sine},
        {"repeated x", 5000, [](int i) { return (i / 7) / 714.0; }, sine},
        {"NaN and infinity inside column runs", 20000, [](int i) { return i / 20000.0; },
         [&](int i) { return i % 997 == 5 ? kNaN : i % 1499 == 3 ? -kInf : sine(i); }},
        {"x running backwards", 3000, [](int i) { return std::fmod(i * 0.37, 1.0); }, sine},
        {"x beyond the view on both sides", 50000, [](int i) { return -1 + i * 6e-5; }, sine},
        {"not-a-number x", 4000, [](int i) { return i == 2000 ? kNaN : i / 4000.0; }, sine},
    };
    for (const Case& c : cases) {
        // A -200 .. 200 y view around a sine of amplitude 150 keeps most rows inside the plot. Two
        // cases feed in x beyond the 0 .. 1 view, NaN and infinite y, x that runs backward, and x
        // repeated seven times in a row, each exercising a branch of the reference pass.
        chart.Init(nullptr, c.count, 0, 1, -200, 200, CPlotChart::EDIT_NONE);
        chart.ShowScrollBars(false);
        for (int i = 0; i < c.count; ++i)
            chart.SetPoint(i, c.x(i), c.y(i));
        RecordingDevice device;
        {
            QPainter painter(&device);
            chart.Draw(painter, QRect(0, 0, 1200, 700), kBackground);
        }
        // ReferenceTrace reads the transforms left by this Draw, so the order matters. The
        // recorded polylines must equal it point for point, polyline for polyline.
        EXPECT_EQ(device.engine.polylines, ReferenceTrace(chart)) << c.what;
    }
}

} // namespace
