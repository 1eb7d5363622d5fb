// The chart's traces: lines collapsed per pixel column, bars, and the cursor
// mark.
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ui/chart/PlotChart.h"
#include "ui/chart/TraceRaster.h"

namespace {

// How many samples of a column's run are looked at one by one before the
// run's end is searched for.
constexpr int kProbedSamples = 8;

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

// A polyline built from move-to and line-to steps, drawn in runs: straight
// into the image where the raster can draw the painter's pixels, else
// through the painter.
class PolylineRuns {
public:
    PolylineRuns(QPainter& painter, CTraceRaster* raster) : m_painter(painter), m_raster(raster)
    {
        m_points.reserve(4096);
    }
    ~PolylineRuns() { Flush(); }
    void MoveTo(int x, int y)
    {
        Flush();
        m_points.emplace_back(x, y);
    }
    void LineTo(int x, int y) { m_points.emplace_back(x, y); }
    void Flush()
    {
        const int count = static_cast<int>(m_points.size());
        if (count >= 2 && !(m_raster && m_raster->Polyline(m_points.data(), count)))
            m_painter.drawPolyline(m_points.data(), count);
        m_points.clear();
    }

private:
    QPainter& m_painter;
    CTraceRaster* m_raster;
    std::vector<QPoint> m_points;
};

// The collapsing pass over samples already converted to pixels, one by one
// (Sample) or a column's remaining samples at once (SameColumn).
class ColumnCollapse {
public:
    explicit ColumnCollapse(PolylineRuns& runs) : m_runs(runs) {}

    void Sample(int column, int p)
    {
        if (!m_started) {
            m_previousColumn = column - 1;
            m_runs.MoveTo(m_previousColumn, p);
            m_single = true;
            m_top = m_bottom = p;
            m_started = true;
        }
        if (column == m_previousColumn) {
            Widen(p);
            m_single = false;
        } else {
            if (m_single) {
                if (column < m_previousColumn)
                    m_runs.MoveTo(column, p);
                else
                    m_runs.LineTo(column, p);
            } else {
                Widen(p);
                m_runs.LineTo(column, m_top + 1);
                m_runs.LineTo(column, m_bottom);
            }
            m_single = true;
            m_top = m_bottom = p;
        }
        m_previousColumn = column;
    }

    // More samples on the column of the last one, with their largest and
    // smallest pixel rows.
    void SameColumn(int largest, int smallest)
    {
        Widen(largest);
        Widen(smallest);
        m_single = false;
    }

    // A sample that is not a number: the pen lifts, the next sample starts
    // afresh.
    void Lift()
    {
        m_runs.Flush();
        m_started = false;
    }

private:
    void Widen(int p)
    {
        if (p > m_top)
            m_top = p;
        else if (p < m_bottom)
            m_bottom = p;
    }

    PolylineRuns& m_runs;
    bool m_started = false;
    bool m_single = true;
    int m_previousColumn = 0;
    int m_top = 0;
    int m_bottom = 0;
};

// The lowest and highest of n values; false when one is not finite. This is
// where a dense trace spends its time, so the values are compared two at a
// time where the processor can. A NaN never wins a comparison, so it is
// looked for apart.
bool FiniteExtent(const double* values, int n, double& lowest, double& highest)
{
    if (n <= 0)
        return true;
    double low = values[0];
    double high = values[0];
    bool nan = false;
    int k = 0;
#if defined(__SSE2__)
    __m128d low2 = _mm_set1_pd(low);
    __m128d high2 = low2;
    __m128d unordered = _mm_setzero_pd();
    for (; k + 2 <= n; k += 2) {
        const __m128d v = _mm_loadu_pd(values + k);
        low2 = _mm_min_pd(v, low2);
        high2 = _mm_max_pd(v, high2);
        unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(v, v));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, low2);
    low = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, high2);
    high = std::max(lanes[0], lanes[1]);
    nan = _mm_movemask_pd(unordered) != 0;
#endif
    for (; k < n; ++k) {
        const double v = values[k];
        low = v < low ? v : low;
        high = v > high ? v : high;
        nan |= v != v;
    }
    lowest = low;
    highest = high;
    return !nan && std::isfinite(low) && std::isfinite(high);
}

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
            // The one-pixel screen pen can go straight into an image.
            std::optional<CTraceRaster> raster;
            if (penWidth == 0)
                raster = CTraceRaster::ForPainter(painter, PlotRect(), colour);
            DrawLineTrace(painter, ys, view, raster ? &*raster : nullptr);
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
//
// When X never decreases (every waveform the program draws), the samples of
// one column are a contiguous run: the run's end is found by searching X, and
// only the lowest and highest Y of the run are converted to pixels. The
// result is the same as taking the samples one by one, because the pixel of
// a value is monotonic in it; the cost follows the plot's width plus one
// comparison per sample.
void CPlotChart::DrawLineTrace(QPainter& painter, const std::vector<double>& ys, const Range& view,
                               CTraceRaster* raster) const
{
    PolylineRuns runs(painter, raster);
    ColumnCollapse trace(runs);
    const PixelAxis toColumn = XAxis();
    const PixelAxis toRow = YAxis(view);
    const double* xs = m_x.data();
    const double* values = ys.data();
    const auto sampleByOne = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (std::isfinite(xs[i]) && std::isfinite(values[i]))
                trace.Sample(toColumn(xs[i]), toRow(values[i]));
            else
                trace.Lift();
        }
    };
    if (!XAscending()) {
        sampleByOne(0, m_count);
        return;
    }
    int i = 0;
    while (i < m_count) {
        const int column = toColumn(xs[i]);
        // The end of the column's run: a few samples one by one (a record
        // of a few samples per column), then gallop and bisect.
        int inside = i;
        const int probeEnd = std::min(i + kProbedSamples, m_count);
        while (inside + 1 < probeEnd && toColumn(xs[inside + 1]) == column)
            ++inside;
        if (inside + 1 == probeEnd) {
            int step = 1;
            while (inside + step < m_count && toColumn(xs[inside + step]) == column) {
                inside += step;
                step *= 2;
            }
            int outside = std::min(inside + step, m_count);
            while (outside - inside > 1) {
                const int middle = inside + (outside - inside) / 2;
                if (toColumn(xs[middle]) == column)
                    inside = middle;
                else
                    outside = middle;
            }
        }
        const int end = inside + 1;
        double lowest = 0;
        double highest = 0;
        if (std::isfinite(values[i]) && FiniteExtent(values + i + 1, end - i - 1, lowest, highest)) {
            trace.Sample(column, toRow(values[i]));
            if (end - i > 1)
                trace.SameColumn(toRow(lowest), toRow(highest));
        } else {
            sampleByOne(i, end);
        }
        i = end;
    }
}

bool CPlotChart::XAscending() const
{
    if (m_xOrder == XOrder::Unknown) {
        bool ascending = m_count == 0 || std::isfinite(m_x[0]);
        for (int i = 1; ascending && i < m_count; ++i)
            ascending = m_x[static_cast<size_t>(i)] >= m_x[static_cast<size_t>(i) - 1] &&
                        std::isfinite(m_x[static_cast<size_t>(i)]);
        m_xOrder = ascending ? XOrder::Ascending : XOrder::Other;
    }
    return m_xOrder == XOrder::Ascending;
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
