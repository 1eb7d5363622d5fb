// The chart's traces: lines collapsed per pixel column, bars, and the cursor
// mark.
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "ui/chart/PlotChart.h"

namespace {

// The same arithmetic as the chart's transforms, with the view and the plot
// edges held in locals for the per-sample loop.
struct PixelMap {
    double origin;  // plot left, or plot bottom
    double extent;  // R - L, or -(B - T)
    double min;
    double span;
    int operator()(double value) const
    {
        const double pixel = origin + extent * (value - min) / span;
        if (std::isnan(pixel))
            return 0;
        return static_cast<int>(std::clamp(pixel, -32768.0, 32767.0));
    }
};

// A printer that cannot show three colours draws every trace in black.
bool IsMonochromePrinter(QPaintDevice* device)
{
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        return printer->colorMode() == QPrinter::GrayScale;
    return device && device->colorCount() < 3;
}

// The original's rectangle from (l, t) to (r, b), right and bottom edges
// excluded, in either corner order.
QRect CornerRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, std::max(r - l - 1, 0), std::max(b - t - 1, 0));
}

// A polyline built from move-to and line-to steps, drawn in runs.
class PolylineRuns {
public:
    explicit PolylineRuns(QPainter& painter) : m_painter(painter) { m_points.reserve(4096); }
    ~PolylineRuns() { Flush(); }
    void MoveTo(int x, int y)
    {
        Flush();
        m_points.emplace_back(x, y);
    }
    void LineTo(int x, int y) { m_points.emplace_back(x, y); }
    void Flush()
    {
        if (m_points.size() >= 2)
            m_painter.drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
        m_points.clear();
    }

private:
    QPainter& m_painter;
    std::vector<QPoint> m_points;
};

} // namespace

void CPlotChart::DrawTraces(QPainter& painter, bool erase)
{
    if (m_count <= 0 || m_x.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(PlotRect());
    const int penWidth = m_printing ? 2 : 0; // 0: one device pixel
    const bool monochrome = m_printing && IsMonochromePrinter(painter.device());
    // Erasing paints everything in white, as drawing with black under
    // "destination or not pen" did.
    const QColor plot1Colour = erase ? QColor(Qt::white) : monochrome ? QColor(Qt::black) : m_traceColor;
    const QColor plot2Colour = erase ? QColor(Qt::white) : monochrome ? QColor(Qt::black) : QColor(Qt::red);
    const QColor barColour = erase ? QColor(Qt::white) : QColor(Qt::blue);
    const QColor cursorBarColour = erase ? QColor(Qt::white) : QColor(Qt::red);
    const int halfWidth = BarHalfWidth();

    const auto drawTrace = [&](const std::vector<double>& ys, const Range& view, const QColor& colour) {
        painter.setPen(QPen(colour, penWidth));
        if (m_plotStyle == STYLE_BARS) {
            painter.setBrush(barColour);
            DrawBarTrace(painter, ys, view, halfWidth);
        } else {
            painter.setBrush(Qt::NoBrush);
            DrawLineTrace(painter, ys, view);
        }
    };
    if (m_showPlot1)
        drawTrace(m_y1, m_viewY1, plot1Colour);
    if (m_showPlot2)
        drawTrace(m_y2, m_viewY2, plot2Colour);

    const int k = m_cursor;
    if (k >= 0 && k <= m_count && std::isfinite(m_x[static_cast<size_t>(k)]) &&
        std::isfinite(m_y1[static_cast<size_t>(k)])) {
        const int px = XToPixel(m_x[static_cast<size_t>(k)]);
        const int py = YToPixel(m_y1[static_cast<size_t>(k)]);
        painter.setPen(QPen(erase ? QColor(Qt::white) : QColor(Qt::black), 0));
        if (m_plotStyle == STYLE_BARS) {
            painter.setBrush(cursorBarColour);
            painter.drawRect(CornerRect(px - halfWidth - 1, py, px + halfWidth, YToPixel(0.0)));
        } else if (m_dragIndex < 0) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(CornerRect(px - 5, py - 5, px + 4, py + 4));
        }
    }
    painter.restore();
}

int CPlotChart::BarHalfWidth() const
{
    if (m_count <= 0)
        return 1;
    const long long width = static_cast<long long>(XToPixel(m_fullX.max)) - XToPixel(m_fullX.min);
    return static_cast<int>(std::max(width / (2LL * m_count), 1LL));
}

// One pass over the samples. Samples that share a pixel column with the one
// before are collapsed: the column's highest and lowest pixels are kept and
// drawn as one vertical stroke when the trace reaches the next column, so a
// column never gets more than two line ends however many samples fall on it.
// The pen lifts where X runs backwards and at samples that are not finite.
void CPlotChart::DrawLineTrace(QPainter& painter, const std::vector<double>& ys, const Range& view) const
{
    const PixelMap toColumn{double(m_plotLeft), double(m_plotRight - m_plotLeft), m_viewX.min, m_viewX.Span()};
    const PixelMap toRow{double(m_plotBottom), -double(m_plotBottom - m_plotTop), view.min, view.Span()};
    PolylineRuns trace(painter);
    const double* xs = m_x.data();
    const double* values = ys.data();
    bool started = false;
    bool single = true;
    int previousColumn = 0;
    int top = 0;
    int bottom = 0;
    for (int i = 0; i < m_count; ++i) {
        const double x = xs[i];
        const double y = values[i];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            trace.Flush();
            started = false;
            continue;
        }
        const int column = toColumn(x);
        const int p = toRow(y);
        if (!started) {
            previousColumn = column - 1;
            trace.MoveTo(previousColumn, p);
            single = true;
            top = bottom = p;
            started = true;
        }
        if (column == previousColumn) {
            single = false;
            if (p > top)
                top = p;
            else if (p < bottom)
                bottom = p;
        } else {
            if (single) {
                if (column < previousColumn)
                    trace.MoveTo(column, p);
                else
                    trace.LineTo(column, p);
            } else {
                if (p > top)
                    top = p;
                else if (p < bottom)
                    bottom = p;
                trace.LineTo(column, top + 1);
                trace.LineTo(column, bottom);
            }
            single = true;
            top = bottom = p;
        }
        previousColumn = column;
    }
}

void CPlotChart::DrawBarTrace(QPainter& painter, const std::vector<double>& ys, const Range& view,
                              int halfWidth) const
{
    const int zero = YToPixel(0.0, view);
    painter.drawLine(XToPixel(m_viewX.min), zero, XToPixel(m_viewX.max), zero);
    for (int i = 0; i < m_count; ++i) {
        const double x = m_x[static_cast<size_t>(i)];
        const double y = ys[static_cast<size_t>(i)];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        const int px = XToPixel(x);
        painter.drawRect(CornerRect(px - halfWidth, YToPixel(y, view), px + halfWidth, zero));
    }
}
