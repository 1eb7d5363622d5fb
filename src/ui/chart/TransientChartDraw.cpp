// The transient chart's drawing: frame, titles, time labels with the
// measurement marker, the two vertical axes, and the profile (traces,
// handles, step strip, selection).
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "transient/TransientList.h"
#include "ui/chart/TransientChart.h"

namespace {

// Title and label sizes are given in points. PointsToPixels scales them by the device's dpi, so
// text on a printed page keeps the same physical size it has on screen.
constexpr int kTitlePoints = 11;
constexpr int kLabelPoints = 9;
const QColor kGridColor(64, 64, 64);
const QColor kStripColor(128, 128, 128);
const QColor kMeasureColor(255, 127, 127);
// Lets the top axis label at view.max through when view.min + step * k lands a hair above max
// through rounding.
constexpr double kLabelTolerance = 0.0001;

// A paged device such as a printer or PDF writer counts as printing. Draw then lays the plot out
// by the page width and leaves the scroll bar alone.
bool IsPrinting(const QPaintDevice* device) { return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr; }

// The pixel size is clamped to at least 1, so a strip or device too small for one pixel still
// yields a usable font.
QFont ChartFont(int pixelHeight)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(pixelHeight, 1));
    return font;
}

// With no device, 96 dpi is assumed. The integer division truncates: 9 points at 96 dpi gives 864
// / 72 = 12 pixels, and 11 points gives 1056 / 72 = 14.
int PointsToPixels(const QPaintDevice* device, int points)
{
    const int dpi = device ? device->logicalDpiY() : 96;
    return points * dpi / 72;
}

enum class Align { TopCentre, BottomCentre, BottomLeft, BottomRight, TopLeft, TopRight };

// Text placed by a reference point, as the original's alignment flags did.
QRect DrawAligned(QPainter& painter, const std::string& latin1, int x, int y, Align align)
{
    const QString text = QString::fromLatin1(latin1.c_str());
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    // x is the box's left edge for the Left alignments, its centre for the Centre ones and its
    // right edge for the Right ones. y is the box's top for the Top alignments and its bottom
    // otherwise. For example, a 40-pixel text centred at x = 100 starts at 80.
    int left = x;
    if (align == Align::TopCentre || align == Align::BottomCentre)
        left = x - width / 2;
    else if (align == Align::BottomRight || align == Align::TopRight)
        left = x - width;
    const bool top = align == Align::TopCentre || align == Align::TopLeft || align == Align::TopRight;
    const QRect box(left, top ? y : y - height, width, height);
    // TextDontClip lets glyphs that overhang the metrics box still show in full.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    return box;
}

} // namespace

void CTransientChart::Draw(QPainter& painter)
{
    painter.save();
    m_printing = IsPrinting(painter.device());
    // Every helper below reads m_plot. The screen rectangle is therefore saved here and put back
    // at the end, so a print never alters the screen layout.
    const QRect screenPlot = m_plot;
    if (m_printing) {
        // Laid out on the page by its width.
        const int w = painter.device()->width();
        // Example: on a page 5000 pixels wide with m_attachedPlot.top() at 20, top is 20 + 714 =
        // 734 and the plot spans x 1000 to 4000 with height 2500 - 734 = 1766. The max(1, …) keeps
        // a short page from giving a zero or negative size.
        const int top = m_attachedPlot.top() + w / 7;
        m_plot = QRect(w / 5, top, std::max(1, w - 2 * (w / 5)), std::max(1, w / 2 - top));
    }
    const QFont labelFont = ChartFont(PointsToPixels(painter.device(), kLabelPoints));
    const QFont titleFont = ChartFont(PointsToPixels(painter.device(), kTitlePoints));

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(m_plot, Qt::white);
    painter.setPen(QPen(Qt::black, m_printing ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so the outline's right and bottom edges fall inside the
    // area just filled.
    painter.drawRect(m_plot.adjusted(0, 0, -1, -1));

    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    // The title sits on the frame, with its bottom edge on the plot's top.
    DrawAligned(painter, m_title, m_plot.center().x(), m_plot.top(), Align::BottomCentre);
    if (m_scroll && !m_printing)
        m_scroll->setVisible(m_showScroll);

    painter.setFont(labelFont);
    // The time labels are pushed below the scroll bar, which is taken to be as tall as the strip.
    // No room is left when printing or when the bar is hidden.
    const int scrollHeight = m_showScroll && !m_printing ? StripHeight() : 0;
    DrawLabels(painter, labelFont, scrollHeight);
    // Half the label height is used to centre each vertical-axis label on its tick.
    const int halfLabel = painter.fontMetrics().height() / 2;
    if (m_showPlot1)
        DrawPlotAxis(painter, 1, halfLabel);
    if (m_showPlot2)
        DrawPlotAxis(painter, 2, halfLabel);
    // The profile is drawn last, so traces and handles cover the grid lines.
    DrawProfile(painter, false);

    m_plot = screenPlot;
    m_printing = false;
    painter.restore();
}

// The time labels under the strip (and the scroll bar), one per step
// boundary and one at the list's end, with the measurement marker.
void CTransientChart::DrawLabels(QPainter& painter, const QFont& labelFont, int scrollHeight)
{
    painter.setFont(labelFont);
    const QRect strip = StripRect();
    const int stripBottom = strip.top() + strip.height();
    // Labels start 3 pixels below the strip, plus the scroll bar's height.
    const int labelTop = stripBottom + 3 + scrollHeight;
    const int left = m_plot.left();
    const int right = left + m_plot.width();
    QPen gridPen(kGridColor, 1, Qt::DotLine);
    const int count = StepCount();
    // k runs to count inclusive, because StartOf(count) is the list's end and gets a label too.
    for (int k = 0; k <= count; ++k) {
        const double t = StartOf(k);
        // The measurement marker is tested before the visibility check. It shows whenever t plus
        // the offset lies within the plot, even if boundary t itself is out of view. It is 10
        // pixels wide, from x - 4 to x + 5.
        if (k == m_measureStep) {
            const int x = XToPixel(t + m_measureOffset);
            if (x >= left && x <= right)
                painter.fillRect(QRect(x - 4, m_plot.top(), 10, m_plot.height()), kMeasureColor);
        }
        if (t < m_viewX.min || t > m_viewX.max)
            continue;
        const int px = XToPixel(t);
        painter.setPen(gridPen);
        // Each boundary's grid line runs through the step strip down to its bottom.
        painter.drawLine(px, m_plot.top(), px, stripBottom);
        painter.setPen(Qt::blue);
        DrawAligned(painter, FormatLabel(t, m_xDigits, ""), px, labelTop, Align::TopCentre);
    }
    painter.setPen(Qt::black);
    DrawAligned(painter, m_xTitle, m_plot.center().x(), labelTop + painter.fontMetrics().height(), Align::TopCentre);
}

// Plot 1 is labelled on the left, plot 2 in red on the right; plot 2 draws
// horizontal grid lines only when plot 1 is hidden.
void CTransientChart::DrawPlotAxis(QPainter& painter, int plot, int halfLabel)
{
    const Range& view = YView(plot);
    const int left = m_plot.left();
    const int right = left + m_plot.width();
    const QColor color = plot == 1 ? QColor(Qt::black) : QColor(Qt::red);
    const int axisX = plot == 1 ? left : right;
    painter.setPen(color);
    // The axis title is centred on its axis line, with its bottom half a label above the top tick.
    DrawAligned(painter, plot == 1 ? m_plot1Title : m_plot2Title, axisX, YToPixel(view.max, plot) - halfLabel,
                Align::BottomCentre);
    const bool grid = plot == 1 || !m_showPlot1;
    const double step = view.Span() / kDivisions;
    double y = view.min;
    // y is recomputed from view.min + step * k rather than summed, so error does not build up.
    // Example: a view of 0 to 3 gives step 0.5 and labels at 0, 0.5, … 3.
    for (int k = 0; k <= kDivisions && y <= view.max + kLabelTolerance; ++k, y = view.min + step * k) {
        const int py = YToPixel(y, plot);
        painter.setPen(color);
        // Adding halfLabel with a bottom alignment centres the text on the tick. Plot 1's labels
        // end 2 pixels left of the frame; plot 2's start 3 pixels right of it.
        if (plot == 1)
            DrawAligned(painter, FormatLabel(y, m_yDigits, " "), axisX - 2, py + halfLabel, Align::BottomRight);
        else
            DrawAligned(painter, FormatLabel(y, m_yDigits, ""), axisX + 3, py + halfLabel, Align::BottomLeft);
        // Grid lines are drawn only strictly inside the view, since the frame already marks min
        // and max.
        if (grid && view.min < y && y < view.max) {
            painter.setPen(QPen(kGridColor, 1, Qt::DotLine));
            painter.drawLine(left, py, right - 1, py);
        }
    }
}

void CTransientChart::DrawProfile(QPainter& painter, bool erase)
{
    painter.save();
    const QRect strip = StripRect();
    // The clip reaches 3 pixels left of the plot, so a handle on the left edge draws whole, and
    // down over the strip.
    painter.setClipRect(QRect(m_plot.left() - 3, m_plot.top(), m_plot.width() + 3, m_plot.height() + strip.height()));
    painter.fillRect(strip, erase ? QColor(Qt::white) : kStripColor);
    // Parameter 0 means no trace is drawn for that plot.
    if (m_showPlot1 && m_param1 != 0)
        DrawTrace(painter, m_param1, 1, erase ? QColor(Qt::white) : QColor(Qt::blue));
    if (m_showPlot2 && m_param2 != 0)
        DrawTrace(painter, m_param2, 2, erase ? QColor(Qt::white) : QColor(Qt::red));
    DrawStrip(painter, erase);
    painter.restore();
    // The selection is drawn outside the clip and only when not erasing. An erase pass leaves the
    // read-outs to the host's repaint.
    if (!erase) {
        painter.save();
        DrawSelection(painter, ChartFont(PointsToPixels(painter.device(), kLabelPoints)));
        painter.restore();
    }
}

// The staircase: from the level before the list, each step ramps to its
// level by its ramp end, holds it to the step's end, and after the last step
// the output returns to its state before the list.
void CTransientChart::DrawTrace(QPainter& painter, int param, int plot, const QColor& color)
{
    const TransientParam p = static_cast<TransientParam>(param);
    const double initial = StepValue(-1, param);
    const int count = StepCount();
    QPolygon line;
    // The trace starts at the view's left edge, at the level before the list.
    line << QPoint(XToPixel(m_viewX.min), YToPixel(initial, plot));
    std::vector<QPoint> handles;
    double end = 0;
    for (int i = 0; i < count; ++i) {
        // The segment from the previous point to (r, level) is the ramp, and the next one holds
        // the level to the step's end. Example: a step starting at 0 with duration 2, ramp end 0.5
        // and level 5 adds (0.5, 5) and (2, 5).
        const double r = m_list->RampEndTime(p, i);
        end = StartOf(i) + StepValue(i, static_cast<int>(TransientParam::Duration));
        const int py = YToPixel(StepValue(i, param), plot);
        line << QPoint(XToPixel(r), py) << QPoint(XToPixel(end), py);
        handles.emplace_back(XToPixel(r), py);
    }
    const int initialY = YToPixel(initial, plot);
    // After the last step the trace drops straight back to the initial level at the list's end,
    // then runs flat to the plot's right edge.
    if (count > 0)
        line << QPoint(XToPixel(end), initialY);
    line << QPoint(m_plot.left() + m_plot.width(), initialY);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    // Handles are drawn after the polyline so they cover it. When erasing, their outline is white
    // as well, so nothing of them remains.
    for (const QPoint& h : handles) {
        painter.fillRect(QRect(h.x() - 3, h.y() - 3, 6, 6), color);
        painter.setPen(color == Qt::white ? QColor(Qt::white) : QColor(Qt::black));
        painter.drawRect(QRect(h.x() - 3, h.y() - 3, 5, 5));
    }
}

// Green pentagon markers at the step boundaries and the list's end, with the
// step numbers between them.
void CTransientChart::DrawStrip(QPainter& painter, bool erase)
{
    const QRect strip = StripRect();
    const int top = strip.top();
    const int bottom = top + strip.height() - 1;
    const int middle = top + strip.height() / 2;
    const int count = StepCount();
    // An empty list leaves the strip as its plain fill.
    if (count == 0)
        return;
    painter.setFont(ChartFont(strip.height()));
    const QColor marker = erase ? QColor(Qt::white) : QColor(Qt::green);
    // previous starts at the plot's left edge, so number 1 is centred between that edge and the
    // first boundary marker.
    int previous = m_plot.left();
    for (int v = 1; v <= count; ++v) {
        const int x = XToPixel(StartOf(v));
        QPolygon pentagon;
        // The pentagon is 8 pixels wide, with its point at the strip's top on the boundary.
        pentagon << QPoint(x, top) << QPoint(x + 4, middle) << QPoint(x + 4, bottom) << QPoint(x - 4, bottom)
                 << QPoint(x - 4, middle);
        painter.setPen(marker);
        painter.setBrush(marker);
        painter.drawPolygon(pentagon);
        painter.setPen(Qt::white);
        DrawAligned(painter, std::to_string(v), (previous + x) / 2, bottom + 1, Align::BottomCentre);
        previous = x;
    }
    painter.setBrush(Qt::NoBrush);
}

// The selected step: its ramp end boxed, the time (and, at a constant
// frequency, the phase angle) on the left, the value on the right.
void CTransientChart::DrawSelection(QPainter& painter, const QFont& labelFont)
{
    // Nothing is drawn with no selection or with an index left over from a longer list.
    if (m_selected < 0 || m_selected >= StepCount())
        return;
    // The read-outs and the box follow the plot last picked, using that plot's parameter.
    const int p = PickedParam();
    const double v = StepValue(m_selected, p);
    const double t = m_list->RampEndTime(static_cast<TransientParam>(p), m_selected);
    painter.setFont(labelFont);
    const QFontMetrics metrics = painter.fontMetrics();
    const QString left = QString::fromLatin1(LeftReadout().c_str());
    const QString right = QString::fromLatin1(RightReadout().c_str());
    // The read-outs sit on white boxes in the plot's top corners, so the traces beneath do not
    // show through them.
    const QRect leftBox(m_plot.left() + 1, m_plot.top() + 1, metrics.horizontalAdvance(left), metrics.height());
    const int rightWidth = metrics.horizontalAdvance(right);
    const QRect rightBox(m_plot.left() + m_plot.width() - 1 - rightWidth, m_plot.top() + 1, rightWidth,
                         metrics.height());
    painter.fillRect(leftBox, Qt::white);
    painter.fillRect(rightBox, Qt::white);
    painter.setPen(Qt::red);
    painter.drawText(leftBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, left);
    painter.drawText(rightBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, right);
    const int px = XToPixel(t);
    const int py = YToPixel(v, m_pickedPlot == 2 ? 2 : 1);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The 10 by 10 box, from px - 5 to px + 4, surrounds the 6-pixel handle at the ramp end.
    painter.drawRect(QRect(QPoint(px - 5, py - 5), QPoint(px + 4, py + 4)));
}
