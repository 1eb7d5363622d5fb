#pragma once
// Charts drawn the way the program draws them, each on its own image: the
// measurement display's voltage and current record, a long record, bars,
// broken data, a zoomed view whose trace leaves the image, and the buffered
// repaint through a shifted painter. The image test compares them with
// pictures kept in test/data/chart/.

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "ui/chart/PlotChart.h"

struct ChartScene {
    std::string name;
    int width;
    int height;
    QImage::Format format;
    std::function<void(CPlotChart&)> fill;
    bool buffered = false; // through DrawBuffered onto a larger image, at an offset
};

namespace chart_scenes {

inline double Voltage(double t)
{
    const double phase = 2 * std::numbers::pi * 60 * t;
    return 169.7 * std::sin(phase) + 2 * std::sin(7 * phase);
}

inline double Current(double t) { return 12 * std::pow(std::sin(2 * std::numbers::pi * 60 * t), 9); }

// The measurement display's record: 4096 samples 25 us apart.
inline void Pair(CPlotChart& chart)
{
    constexpr int n = 4096;
    constexpr double dt = 25e-6;
    chart.Init(nullptr, n, 0, n * dt, -200, 200, CPlotChart::EDIT_NONE);
    chart.SetTitle("Output vs Time");
    chart.SetAxisText(1, "Voltage (V)");
    chart.SetAxisText(3, "s");
    chart.SetXDigits(1);
    for (int k = 0; k < n; ++k)
        chart.SetPoint(k, (k + 1) * dt, Voltage((k + 1) * dt));
    chart.ShowPlot2(true);
    chart.SetAxisText(2, "Current (A)");
    chart.SetView2(-15, 15);
    for (int k = 0; k < n; ++k)
        chart.SetPoint2(k, (k + 1) * dt, Current((k + 1) * dt));
}

inline std::vector<ChartScene> All()
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    return {
        {"pair-4096", 1200, 700, QImage::Format_ARGB32_Premultiplied, Pair},
        {"long-65536", 1200, 700, QImage::Format_RGB32,
         [](CPlotChart& chart) {
             constexpr int n = 65536;
             chart.Init(nullptr, n, 0, 0.1, -200, 200, CPlotChart::EDIT_NONE);
             chart.SetTitle("Output vs Time");
             chart.SetAxisText(1, "Voltage (V)");
             for (int k = 0; k < n; ++k)
                 chart.SetPoint(k, k * 0.1 / n, Voltage(k * 0.1 / n));
         }},
        {"bars-51", 640, 400, QImage::Format_RGB32,
         [](CPlotChart& chart) {
             chart.Init(nullptr, 51, 0, 50, 0, 150, CPlotChart::EDIT_NONE);
             chart.SetTitle("Voltage Harmonics");
             chart.SetAxisText(0, "Harmonic Number");
             chart.SetAxisText(1, "Amplitude");
             chart.SetXDigits(0);
             chart.SetPlotStyle(CPlotChart::STYLE_BARS);
             for (int k = 0; k < 51; ++k)
                 chart.SetPoint(k, k, k == 1 ? 120 : 40.0 / (k + 1));
             chart.SetCursor(3);
         }},
        // Gaps, a run backwards in X, a steep step, a highlight frame and a
        // cursor mark.
        {"broken", 700, 450, QImage::Format_RGB32,
         [](CPlotChart& chart) {
             constexpr int n = 300;
             chart.Init(nullptr, n, 0, 1, -2, 2, CPlotChart::EDIT_NONE);
             chart.SetTitle("Broken record");
             for (int k = 0; k < n; ++k) {
                 double x = k / double(n - 1);
                 if (k >= 200 && k < 220)
                     x = 1.0 - x; // runs backwards
                 const double y = k % 37 == 0 ? kNaN : k > 120 && k < 125 ? 1.9 : std::sin(9 * x) * std::cos(31 * x);
                 chart.SetPoint(k, x, y);
             }
             chart.SetHighlight(true);
             chart.SetCursor(40);
         }},
        // Zoomed in: the trace leaves the plot and the image.
        {"zoomed", 800, 500, QImage::Format_ARGB32_Premultiplied,
         [](CPlotChart& chart) {
             Pair(chart);
             chart.SetView(0.01, 0.03, -20, 20);
             chart.SetView2(-1, 1);
         }},
        {"buffered", 900, 560, QImage::Format_RGB32, Pair, true},
    };
}

// The scene drawn as the program would draw it.
inline QImage Render(const ChartScene& scene)
{
    CPlotChart chart;
    scene.fill(chart);
    QImage image(scene.width, scene.height, scene.format);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (scene.buffered) {
        const QRect area(37, 21, scene.width - 60, scene.height - 40);
        chart.DrawBuffered(painter, area, Qt::white);
        // Twice: the second repaint comes from the kept labels.
        chart.DrawBuffered(painter, area, Qt::white);
    } else {
        chart.Draw(painter, image.rect(), Qt::white);
        chart.Draw(painter, image.rect(), Qt::white);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace chart_scenes
