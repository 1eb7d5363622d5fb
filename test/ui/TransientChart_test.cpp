// The transient profile chart in a plain host widget: drags of boundaries,
// the list end and level handles, the read-outs, scrolling and zoom, and
// degenerate lists.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "GuiTestApplication.h"
#include "transient/TransientList.h"
#include "ui/chart/TransientChart.h"

namespace {

using P = TransientParam;

class TransientChartTest : public testing::Test {
protected:
    TransientChartTest()
    {
        CTransientListStep& initial = list.InitialState();
        initial.SetValue(P::Voltage, 120);
        initial.SetValue(P::Frequency, 60);
        initial.SetValue(P::VoltageSlew, TRANSIENT_SLEW_IMMEDIATE);
        list.MaxLimits().SetValue(P::Voltage, 300);
        list.MaxLimits().SetValue(P::Frequency, 1000);
        list.ResizeWithDefaults(3); // steps at 0, 0.1 and 0.2 s; the list ends at 0.3 s
        host.resize(700, 400);
        chart.Attach(&host, kPlot, kPlot, &list);
        chart.SetTimeView(0, list.TotalDuration(), 0, 300);
        chart.SetView2(0, 1000);
        chart.SetParams(3, 0);
    }

    // Pixels of a time and of a voltage on plot 1.
    int X(double t) const { return chart.XToPixel(t); }
    int Y(double volts) const { return chart.YToPixel(volts, 1); }
    int StripY() const { return chart.StripRect().center().y(); }
    double Start(int i) const { return list.GetStep(i)->GetValue(P::StartTime); }
    double Duration(int i) const { return list.GetStep(i)->GetValue(P::Duration); }

    void Drag(QPoint from, QPoint to)
    {
        chart.OnMouseMove(Qt::LeftButton, from);
        chart.OnMouseMove(Qt::LeftButton, to);
        chart.OnLButtonUp(to);
    }

    QImage Paint()
    {
        QImage image(host.size(), QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        QPainter painter(&image);
        chart.Draw(painter);
        return image;
    }

    const QRect kPlot{80, 40, 480, 240};
    QApplication& app = GuiTestApplication(); // before the first widget
    QWidget host;
    CTransientList list;
    CTransientChart chart;
};

TEST_F(TransientChartTest, BoundaryDraggedLeftOfThePreviousStartDoesNotMove)
{
    // The boundary between steps 2 and 3 (at 0.2 s) dragged to before step 2's start.
    // (Picking it puts it on the pointer's pixel: 0.000625 s wide here.)
    Drag({X(0.2), StripY()}, {X(0.05), StripY()});
    EXPECT_NEAR(Start(2), 0.2, 0.001);
    EXPECT_NEAR(Duration(1), Start(2) - 0.1, 1e-12);
    // Within the previous step it moves, and the later steps keep their lengths.
    Drag({X(0.2), StripY()}, {X(0.15), StripY()});
    EXPECT_NEAR(Start(2), 0.15, 0.002);
    EXPECT_NEAR(Duration(1), Start(2) - 0.1, 1e-9);
    EXPECT_NEAR(Duration(2), 0.1, 1e-9);
    EXPECT_EQ(chart.GetCursor(), 2);
}

TEST_F(TransientChartTest, DraggingTheListEndLengthensTheLastStepAndExtendsTheView)
{
    // Beyond the plot's right edge: 0.4 s on a view that ends at 0.3 s.
    const int beyond = X(0.4);
    Drag({X(0.3), StripY()}, {beyond, StripY()});
    EXPECT_NEAR(Duration(2), 0.2, 0.002);
    EXPECT_NEAR(list.TotalDuration(), 0.4, 0.002);
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_DOUBLE_EQ(xMin, 0);
    EXPECT_NEAR(xMax, list.TotalDuration(), 1e-12);
    EXPECT_EQ(chart.GetCursor(), 2); // the last step
    EXPECT_DOUBLE_EQ(yMax, 300);
}

TEST_F(TransientChartTest, LevelDragSetsLevelRampEndAndProgramsTheParameter)
{
    for (int code = 3; code <= 11; ++code)
        list.SetParamInList(static_cast<P>(code), false);
    // Step 1's handle sits at its start (0.1 s) and 120 V.
    Drag({X(0.1), Y(120)}, {X(0.15), Y(60)});
    const CTransientListStep& step = *list.GetStep(1);
    EXPECT_NEAR(step.GetValue(P::Voltage), 60, 1.5);
    EXPECT_NEAR(step.GetValue(P::VoltageRampEnd), 0.15, 0.002);
    // The slew follows from the ramp: about 60 V in 0.05 s.
    EXPECT_NEAR(step.GetValue(P::VoltageSlew), std::fabs(step.GetValue(P::Voltage) - 120) /
                                                   (step.GetValue(P::VoltageRampEnd) - 0.1), 1e-6);
    EXPECT_TRUE(list.IsParamInList(P::Voltage));
    EXPECT_TRUE(list.IsParamInList(P::VoltageSlew));
    EXPECT_EQ(chart.GetCursor(), 1);
}

TEST_F(TransientChartTest, ReadoutShowsCyclesAndDegreesAtAConstantFrequency)
{
    list.SetParamInList(P::Frequency, false);
    list.SetRampEnd(P::Voltage, 0, 0.0125);
    list.SetStepValue(P::Voltage, 0, 100); // ramps from 120 V, ending at 0.0125 s
    chart.SetCursor(0);
    EXPECT_EQ(chart.LeftReadout(), " T= 0.0125s, 0Cyc 270.00 Deg  ");
    EXPECT_EQ(chart.RightReadout(), " 100.000V ");
    list.SetRampEnd(P::Voltage, 0, 0.05); // three whole cycles
    EXPECT_EQ(chart.LeftReadout(), " T= 0.0500s, 3Cyc   0.00 Deg  ");
    // A programmed frequency makes the angle meaningless.
    list.SetParamInList(P::Frequency, true);
    EXPECT_EQ(chart.LeftReadout(), " T= 0.0500s ");
}

TEST_F(TransientChartTest, LabelFormats)
{
    struct Case {
        double v;
        int digits;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {0.25, 3, "", " 0.250"},     {120, 2, " ", "120.00 "}, {0, 2, "", "  0.00"},
        {0.0005, 2, "", "0.0005"},  {2.5e6, 2, "V", "2.5e+06V"}, {1e-13, 2, "", "  0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTransientChart::FormatLabel(c.v, c.digits, c.unit), c.text) << c.v;
}

TEST_F(TransientChartTest, ScrollingStaysWithinTheListAndZoomNeedsARealRectangle)
{
    chart.SetTimeView(0, 0.1, 0, 300);
    EXPECT_TRUE(chart.OnHScroll(CTransientChart::SB_PAGERIGHT, 0));
    EXPECT_TRUE(chart.OnHScroll(CTransientChart::SB_PAGERIGHT, 0));
    EXPECT_FALSE(chart.OnHScroll(CTransientChart::SB_PAGERIGHT, 0)); // at the end
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMin, 0.2, 1e-9);
    EXPECT_NEAR(xMax, 0.3, 1e-9);
    EXPECT_EQ(chart.ScrollBar()->value(), 666);

    chart.Zoom(QRect(X(0.2), Y(200), 5, 5)); // smaller than a twentieth: ignored
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMin, 0.2, 1e-9);
    chart.Zoom(QRect(QPoint(X(0.22), Y(200)), QPoint(X(0.28), Y(100))));
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMin, 0.22, 0.001);
    EXPECT_NEAR(xMax, 0.28, 0.001);
    EXPECT_NEAR(yMin, 100, 2);
    EXPECT_NEAR(yMax, 200, 2);
}

TEST_F(TransientChartTest, EmptyAndZeroLengthListsNeitherDivideByZeroNorCrash)
{
    struct Case {
        const char* what;
        int steps;
        double duration;
    };
    const Case cases[] = {{"empty", 0, 0}, {"zero length", 3, 0}};
    for (const Case& c : cases) {
        list.SetStepCount(0);
        list.ResizeWithDefaults(c.steps);
        for (int i = 0; i < c.steps; ++i)
            list.SetStepValue(P::Duration, i, c.duration);
        chart.SetTimeView(0, list.TotalDuration(), 0, 300);
        chart.SetCursor(0);
        EXPECT_FALSE(Paint().isNull()) << c.what;
        EXPECT_FALSE(chart.OnHScroll(CTransientChart::SB_LINERIGHT, 0)) << c.what;
        EXPECT_FALSE(chart.OnHScroll(CTransientChart::SB_THUMBPOSITION, 500)) << c.what;
        chart.Zoom(QRect(kPlot.left() + 10, kPlot.top() + 10, 200, 100));
        Drag({X(0), StripY()}, {X(0) + 100, StripY()});
        Drag({X(0), Y(120)}, {X(0) + 50, Y(60)});
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        chart.GetView(xMin, xMax, yMin, yMax);
        EXPECT_TRUE(std::isfinite(xMin) && std::isfinite(xMax) && xMax > xMin) << c.what;
        EXPECT_TRUE(std::isfinite(list.TotalDuration())) << c.what;
        EXPECT_FALSE(Paint().isNull()) << c.what;
    }
}

TEST_F(TransientChartTest, DrawsTheProfileStripAndMeasurementMarker)
{
    list.SetStepValue(P::Voltage, 1, 60);
    chart.SetMeasureStep(1);
    chart.SetCursor(1);
    const QImage image = Paint();
    // The staircase of plot 1 in blue at 60 V during step 1, away from the handle.
    EXPECT_EQ(image.pixelColor(X(0.16), Y(60)), QColor(Qt::blue));
    // The strip is grey, the marker at the start of step 1 green.
    EXPECT_EQ(image.pixelColor(X(0.02), chart.StripRect().top() + 2), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(X(0.1), chart.StripRect().bottom() - 1), QColor(Qt::green));
    // The measurement bar at the start of step 1, light red, above the trace.
    EXPECT_EQ(image.pixelColor(X(0.1) + 3, Y(230)), QColor(255, 127, 127));
}

} // namespace
