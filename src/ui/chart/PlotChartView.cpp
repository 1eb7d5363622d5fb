// The chart's views: setting and reading them, auto-scaling, zooming and
// scrolling within the full ranges.
#include <QAbstractSlider>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "ui/chart/PlotChart.h"

namespace {

// Only the X axis is held to this span in Zoom; a narrower X view keeps its min and gets max = min
// + 5e-6.
constexpr double kMinimumZoomSpan = 5e-6;
constexpr double kAutoScaleMargin = 0.05;

// True only when both bounds are finite; a NaN or infinity in either rejects the pair.
bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Minimum and maximum of the finite values among the first count; false
// when there is none.
bool FiniteExtent(const std::vector<double>& values, int count, double& min, double& max)
{
    bool found = false;
    // count is clamped to 0 .. values.size(), so a negative count scans nothing and a count past
    // the vector never reads beyond it.
    const size_t n = std::min(values.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        if (!std::isfinite(v))
            continue;
        // The first finite value seeds both bounds; after that a value can only lower min or raise
        // max, so an else-if chain is enough.
        if (!found) {
            min = max = v;
            found = true;
        } else if (v < min) {
            min = v;
        } else if (v > max) {
            max = v;
        }
    }
    return found;
}

void MakeSymmetric(double& min, double& max)
{
    // The bound with the larger magnitude wins: -3 .. 2 becomes -3 .. 3, and -1 .. 4 becomes -4 ..
    // 4.
    if (std::fabs(min) <= std::fabs(max))
        min = -max;
    else
        max = -min;
}

void AddMargin(double& min, double& max)
{
    // fabs makes both bounds move outward whatever their sign: max -10 becomes -9.5 and min 4
    // becomes 3.8.
    max += std::fabs(max * kAutoScaleMargin);
    min -= std::fabs(min * kAutoScaleMargin);
}

// A scroll-bar quantity (0 .. 1000 of the full range) as an int.
int ScrollUnits(double value) { return TruncateToInt(std::clamp(value, -1e6, 1e6)); }

} // namespace

// ---- views ----

void CPlotChart::SetViewCount(double xMin, double xMax, double yMin, double yMax, int count)
{
    // A negative count is passed on as 0 before the views change.
    ResizeData(std::max(count, 0));
    // A bound that is not a number would spread to every transform; such an
    // axis keeps its view.
    if (Finite(xMin, xMax))
        m_viewX = {xMin, AtLeastMinimumSpan(xMin, xMax)};
    // Each axis is checked on its own, so a finite Y view is still taken when the X bounds are
    // rejected.
    if (Finite(yMin, yMax))
        m_viewY1 = {yMin, AtLeastMinimumSpan(yMin, yMax)};
    // The full Y range is made to take in the view, even when the view kept its old value.
    m_fullY1.Widen(m_viewY1.min);
    m_fullY1.Widen(m_viewY1.max);
    // Run after the views are stored, so the bars show the new views.
    UpdateScrollBars();
}

void CPlotChart::SetView(double xMin, double xMax, double yMin, double yMax)
{
    // Keeps the current data count.
    SetViewCount(xMin, xMax, yMin, yMax, m_count);
}

void CPlotChart::SetView2(double yMin, double yMax)
{
    // A non-finite bound leaves plot 2 untouched; no scroll bar is updated here because the
    // vertical bar follows plot 1 only.
    if (!Finite(yMin, yMax))
        return;
    m_viewY2 = {yMin, AtLeastMinimumSpan(yMin, yMax)};
    m_fullY2.Widen(m_viewY2.min);
    m_fullY2.Widen(m_viewY2.max);
}

void CPlotChart::GetView(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    xMin = m_viewX.min;
    xMax = m_viewX.max;
    yMin = m_viewY1.min;
    yMax = m_viewY1.max;
}

void CPlotChart::GetView2(double& xMin, double& xMax, double& y2Min, double& y2Max) const
{
    xMin = m_viewX.min;
    xMax = m_viewX.max;
    y2Min = m_viewY2.min;
    y2Max = m_viewY2.max;
}

void CPlotChart::GetFullRange(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    xMin = m_fullX.min;
    xMax = m_fullX.max;
    yMin = m_fullY1.min;
    yMax = m_fullY1.max;
}

void CPlotChart::GetFullRange2(double& y2Min, double& y2Max) const
{
    y2Min = m_fullY2.min;
    y2Max = m_fullY2.max;
}

void CPlotChart::SyncXView(const CPlotChart& other)
{
    // Takes the other chart's X view and keeps this chart's Y view; going through SetView also
    // applies the minimum span and updates the scroll bars.
    SetView(other.m_viewX.min, other.m_viewX.max, m_viewY1.min, m_viewY1.max);
}

// ---- auto-scaling ----

void CPlotChart::AutoScale(bool includeView, bool symmetric, bool keepX)
{
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // Both X and Y1 need at least one finite value; the two extents are found separately and need
    // not come from the same index.
    if (!FiniteExtent(m_x, m_count, xMin, xMax) || !FiniteExtent(m_y1, m_count, yMin, yMax))
        return; // nothing to scale to
    // Merging the current view in means auto-scaling can only grow the Y view.
    if (includeView) {
        yMin = std::min(yMin, m_viewY1.min);
        yMax = std::max(yMax, m_viewY1.max);
    }
    if (symmetric)
        MakeSymmetric(yMin, yMax);
    // The X extent from the data is dropped in favour of the current X view.
    if (keepX) {
        xMin = m_viewX.min;
        xMax = m_viewX.max;
    }
    // The margin is vertical only: a kept X view must not grow at every call.
    AddMargin(yMin, yMax);
    SetView(xMin, xMax, yMin, yMax);
}

void CPlotChart::AutoScale2(bool includeView, bool symmetric)
{
    double yMin = 0, yMax = 0;
    // Only plot 2's values are scanned, over the same m_count as plot 1.
    if (!FiniteExtent(m_y2, m_count, yMin, yMax))
        return;
    if (includeView) {
        yMin = std::min(yMin, m_viewY2.min);
        yMax = std::max(yMax, m_viewY2.max);
    }
    if (symmetric)
        MakeSymmetric(yMin, yMax);
    AddMargin(yMin, yMax);
    // SetView2 also widens the full Y2 range to take in the new view.
    SetView2(yMin, yMax);
}

// ---- zoom ----

void CPlotChart::Zoom(bool byRect, QPoint pt, QRect rc)
{
    Range x = m_viewX;
    Range y1 = m_viewY1;
    Range y2 = m_viewY2;
    if (byRect) {
        // Normalising lets a rectangle dragged up or to the left zoom the same as one dragged down
        // and right.
        rc = rc.normalized();
        const int left = rc.x();
        const int top = rc.y();
        const int right = rc.x() + rc.width();
        const int bottom = rc.y() + rc.height();
        // A rectangle under 1/40 of the plot's width or height is ignored, with integer division:
        // on a plot 400 pixels wide, a width under 10 does nothing.
        if (rc.width() < (m_plotRight - m_plotLeft) / 40 || rc.height() < (m_plotBottom - m_plotTop) / 40)
            return;
        x = {PixelToX(left), PixelToX(right)};
        // Pixel rows grow downward, so the bottom edge gives the lower Y bound.
        y1 = {PixelToY(bottom), PixelToY(top)};
        y2 = {PixelToY2(bottom), PixelToY2(top)};
    } else {
        // A quarter span off each side keeps half the view, a zoom by 2.
        const double qx = x.Span() / 4;
        const double qy1 = y1.Span() / 4;
        const double qy2 = y2.Span() / 4;
        // QPoint::isNull is true for (0, 0), so a point at that pixel also zooms about the view's
        // centre.
        if (pt.isNull()) {
            x = {x.min + qx, x.max - qx};
            y1 = {y1.min + qy1, y1.max - qy1};
            y2 = {y2.min + qy2, y2.max - qy2};
        } else {
            // The new views are centred on the data value under the point.
            const double cx = PixelToX(pt.x());
            const double cy1 = PixelToY(pt.y());
            const double cy2 = PixelToY2(pt.y());
            x = {cx - qx, cx + qx};
            y1 = {cy1 - qy1, cy1 + qy1};
            y2 = {cy2 - qy2, cy2 + qy2};
        }
    }
    // Only X is forced here; the Y spans go through AtLeastMinimumSpan in SetView and SetView2.
    if (x.Span() < kMinimumZoomSpan)
        x.max = x.min + kMinimumZoomSpan;
    SetView(x.min, x.max, y1.min, y1.max);
    SetView2(y2.min, y2.max);
}

// ---- scrolling ----

void CPlotChart::UpdateScrollBars()
{
    // Sets one bar for a page and position in kScrollRange units; a missing bar is skipped.
    const auto place = [](QScrollBar* bar, double page, double position) {
        if (!bar)
            return;
        // The original's bar covers 0 .. 1000 including the page; Qt's range
        // is that of the thumb's position.
        const int pageUnits = std::clamp(ScrollUnits(page), 1, kScrollRange);
        // Blocks the bar's signals so setting it here does not call back into the scroll handlers.
        const QSignalBlocker block(bar);
        bar->setRange(0, kScrollRange - pageUnits);
        bar->setPageStep(pageUnits);
        bar->setValue(ScrollUnits(position));
    };
    const double fullX = m_fullX.Span();
    const double fullY = m_fullY1.Span();
    // With kScrollRange 1000, a full X range 0 .. 100 and a view 20 .. 45 give page 250 and
    // position 200; a full range of no length shows the thumb over the whole bar.
    if (fullX > 0)
        place(m_hScroll, m_viewX.Span() * kScrollRange / fullX, m_viewX.min * kScrollRange / fullX);
    else
        place(m_hScroll, kScrollRange, 0);
    // The vertical position counts down from the view's max and is offset by 500, so with
    // kScrollRange 1000 a view max of 0 puts the thumb at 500 and a higher max moves it up.
    if (fullY > 0)
        place(m_vScroll, m_viewY1.Span() * kScrollRange / fullY, 500 - m_viewY1.max * kScrollRange / fullY);
    else
        place(m_vScroll, kScrollRange, 0);
}

// Line and page actions map to their scroll codes; every other action, dragging the thumb
// included, becomes SB_THUMBTRACK, which both scroll handlers reject.
int CPlotChart::ScrollCodeOf(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    default:
        return SB_THUMBTRACK;
    }
}

bool CPlotChart::OnHScroll(int code, int pos)
{
    const double r = m_viewX.Span();
    double shift = 0;
    switch (code) {
    case SB_LINEUP:
        // The !(a > b) form also rejects a NaN bound; a view already at the left edge has no line
        // to scroll.
        if (!(m_viewX.min > m_fullX.min))
            return false;
        // A line moves a sixth of the view's span, a page its whole span.
        shift = -r / 6;
        break;
    case SB_LINEDOWN:
        if (!(m_viewX.max < m_fullX.max))
            return false;
        shift = r / 6;
        break;
    case SB_PAGEUP:
        if (!(m_viewX.min > m_fullX.min))
            return false;
        shift = -r;
        break;
    case SB_PAGEDOWN:
        if (!(m_viewX.max < m_fullX.max))
            return false;
        shift = r;
        break;
    case SB_THUMBPOSITION:
        // The thumb's pos is read as thousandths of the full range from its min: with full 0 ..
        // 100, pos 400 and view min 20, the shift is 20.
        shift = m_fullX.min + m_fullX.Span() * pos * 0.001 - m_viewX.min;
        break;
    default:
        return false;
    }
    Range x = m_viewX;
    // False when the clamped view would not move, so the caller skips the repaint.
    if (!ShiftWithin(x, m_fullX, shift))
        return false;
    SetView(x.min, x.max, m_viewY1.min, m_viewY1.max);
    return true;
}

// Moves view by shift, cut so it stays inside full (first against the top,
// then against the bottom). A cut view ends exactly on the edge it met, so
// the next step towards it finds nothing left to scroll. True when it moved.
bool CPlotChart::ShiftWithin(Range& view, const Range& full, double shift)
{
    // A NaN or infinite shift, such as one from a NaN full range, leaves the view as it is.
    if (!std::isfinite(shift))
        return false;
    const double span = view.Span();
    Range moved{view.min + shift, view.max + shift};
    // The top edge is met first and the bottom edge last, so a view wider than full starts at
    // full.min: full 0 .. 10 with a span of 12 goes to -2 .. 10, then to 0 .. 12.
    if (moved.max > full.max)
        moved = {full.max - span, full.max};
    if (moved.min < full.min)
        moved = {full.min, full.min + span};
    // Exact equality is used: any move, however small, counts.
    if (moved.min == view.min && moved.max == view.max)
        return false;
    view = moved;
    return true;
}

bool CPlotChart::OnVScroll(int code, int pos)
{
    Range y1 = m_viewY1;
    Range y2 = m_viewY2;
    bool moved1 = false;
    bool moved2 = false;
    // pos counts from the top of the bar, so kScrollRange - pos counts from the bottom; with
    // kScrollRange 1000, full -10 .. 10 and pos 250, the view's max is moved to 5.
    const auto thumbShift = [pos](const Range& view, const Range& full) {
        return full.min + full.Span() * (kScrollRange - pos) * 0.001 - view.max;
    };
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        // A line moves a sixth of each plot's own span, a page the whole span.
        const double fraction = (code == SB_LINEUP || code == SB_LINEDOWN) ? 1.0 / 6 : 1.0;
        // Up raises the Y values shown, so its shift is positive.
        const double sign = (code == SB_LINEUP || code == SB_PAGEUP) ? 1.0 : -1.0;
        // Only plots that are shown move, each within its own full range.
        if (m_showPlot1)
            moved1 = ShiftWithin(y1, m_fullY1, sign * y1.Span() * fraction);
        if (m_showPlot2)
            moved2 = ShiftWithin(y2, m_fullY2, sign * y2.Span() * fraction);
        break;
    }
    case SB_THUMBPOSITION:
        if (m_showPlot1) {
            moved1 = ShiftWithin(y1, m_fullY1, thumbShift(y1, m_fullY1));
            if (m_showPlot2) {
                // Line the zeros of both plots up: plot 2 moves so that its
                // zero sits on the pixel row of plot 1's zero.
                const double y2AtZeroRow = PixelToY(YToPixel(0.0, y1), y2);
                // No shift when plot 2's zero is already on the row or the value is not finite;
                // this shift does not go through ShiftWithin, and SetView2 widens m_fullY2 to take
                // it in.
                if (std::isfinite(y2AtZeroRow) && y2AtZeroRow != 0) {
                    y2 = {y2.min - y2AtZeroRow, y2.max - y2AtZeroRow};
                    moved2 = true;
                }
            }
        } else if (m_showPlot2) {
            moved2 = ShiftWithin(y2, m_fullY2, thumbShift(y2, m_fullY2));
        }
        break;
    default:
        return false;
    }
    // Each plot is stored only when it moved, and plot 1 keeps the current X view.
    if (moved1)
        SetView(m_viewX.min, m_viewX.max, y1.min, y1.max);
    if (moved2)
        SetView2(y2.min, y2.max);
    return moved1 || moved2;
}
