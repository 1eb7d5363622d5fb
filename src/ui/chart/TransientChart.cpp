// The transient chart's state, views, transforms, mouse editing and
// scrolling; the drawing is TransientChartDraw.cpp's.
#include "ui/chart/TransientChart.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "transient/TransientList.h"

namespace {

// SetTimeView turns a time or plot 1 view that does not grow into one of this span: 2 .. 2 becomes
// 2 .. 2.000001.
constexpr double kMinimumSpan1 = 1e-6; // time and plot 1
// Plot 2's minimum span is 1: 5 .. 5 becomes 5 .. 6.
constexpr double kMinimumSpan2 = 1;    // plot 2
// Labels longer than this are cut in FormatLabel.
constexpr int kLabelLength = 64;

// NaN gives 0, and any other value is clamped to the 16-bit range before the cast, so an infinite
// result from a zero span cannot overflow the int; the cast truncates toward zero, so 12.7 gives
// 12.
int ClampToPixel(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -32768.0, 32767.0));
}

} // namespace

// ---- attachment and views ----

void CTransientChart::Attach(QWidget* host, const QRect& plotRect, const QRect& redrawArea, CTransientList* list)
{
    // Each attach resets the drag state and takes a new list and plot rectangle.
    m_host = host;
    m_list = list;
    m_plot = plotRect;
    m_attachedPlot = plotRect;
    // A null redraw area falls back to the plot rectangle.
    m_redrawArea = redrawArea.isNull() ? plotRect : redrawArea;
    m_stepCount = StepCount();
    m_dragIndex = -1;
    m_dragging = false;
    // The bar is made once, on the first attach with a host; later attaches only move and show or
    // hide it.
    if (!m_scroll && host) {
        m_scroll = new QScrollBar(Qt::Horizontal, host);
        // Until UpdateScrollBar runs, the thumb fills the bar.
        m_scroll->setRange(0, 0);
        m_scroll->setPageStep(kScrollRange);
        // Line and page actions scroll at once; thumb actions map to -1 and are skipped here.
        QObject::connect(m_scroll, &QAbstractSlider::actionTriggered, m_scroll, [this](int action) {
            const int code = ScrollCodeOf(action);
            if (code >= 0 && OnHScroll(code, m_scroll->sliderPosition()))
                RequestRepaint();
        });
        // The thumb's position is applied only when it is released.
        QObject::connect(m_scroll, &QAbstractSlider::sliderReleased, m_scroll, [this] {
            if (OnHScroll(SB_THUMBPOSITION, m_scroll->sliderPosition()))
                RequestRepaint();
        });
    }
    if (m_scroll) {
        const QRect strip = StripRect();
        // The bar sits under the strip, which sits under the plot, so its top is one strip height
        // below the plot's bottom.
        m_scroll->setGeometry(strip.left(), strip.top() + strip.height(), strip.width(), StripHeight());
        m_scroll->setVisible(m_showScroll);
    }
}

int CTransientChart::StripHeight() const
{
    // The host's style is used, else the application's, else a fixed 16 pixels.
    const QStyle* style = m_host ? m_host->style() : QApplication::style();
    return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

QRect CTransientChart::StripRect() const
{
    // The strip has the plot's width, sits right under it and is one scroll-bar extent high.
    return QRect(m_plot.left(), m_plot.top() + m_plot.height(), m_plot.width(), StripHeight());
}

// With no list, both the count and the duration are 0.
int CTransientChart::StepCount() const { return m_list ? m_list->GetStepCount() : 0; }
double CTransientChart::TotalDuration() const { return m_list ? m_list->TotalDuration() : 0; }

double CTransientChart::StepValue(int index, int param) const
{
    // A missing list or step gives 0.
    const CTransientListStep* step = m_list ? m_list->GetStep(index) : nullptr;
    return step ? step->GetValue(static_cast<TransientParam>(param)) : 0;
}

double CTransientChart::StartOf(int index) const
{
    // An index at or past the count gives the total duration, so StartOf(count) is the end of the
    // last step and serves as the boundary after it.
    if (index >= StepCount())
        return TotalDuration();
    return StepValue(index, static_cast<int>(TransientParam::StartTime));
}

void CTransientChart::SetTimeView(double xMin, double xMax, double yMin, double yMax)
{
    m_stepCount = StepCount();
    // The full time range is always 0 .. TotalDuration, read again from the list on each call.
    m_fullX = {0, TotalDuration()};
    // A negative or non-finite start becomes 0; the end is not held to the total duration.
    if (!std::isfinite(xMin) || xMin < 0)
        xMin = 0;
    // !(xMax > xMin) also catches a NaN end, which then becomes xMin + kMinimumSpan1.
    if (!(xMax > xMin))
        xMax = xMin + kMinimumSpan1;
    if (!std::isfinite(yMin))
        yMin = 0;
    if (!(yMax > yMin))
        yMax = yMin + kMinimumSpan1;
    m_viewX = {xMin, xMax};
    m_viewY1 = {yMin, yMax};
    // Only the time bar is updated; plot 2's view is left as it is.
    UpdateScrollBar();
}

void CTransientChart::SetView2(double yMin, double yMax)
{
    // A non-finite min becomes 0, and an end that is NaN or not above min gets the span
    // kMinimumSpan2.
    if (!std::isfinite(yMin))
        yMin = 0;
    if (!(yMax > yMin))
        yMax = yMin + kMinimumSpan2;
    m_viewY2 = {yMin, yMax};
}

void CTransientChart::GetView(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    xMin = m_viewX.min;
    xMax = m_viewX.max;
    yMin = m_viewY1.min;
    yMax = m_viewY1.max;
}

void CTransientChart::GetView2(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    xMin = m_viewX.min;
    xMax = m_viewX.max;
    yMin = m_viewY2.min;
    yMax = m_viewY2.max;
}

// The thumb covers the view's share of the list; a list of no length leaves
// the thumb over the whole bar.
void CTransientChart::UpdateScrollBar()
{
    if (!m_scroll)
        return;
    // The scroll bar works from m_fullX as last stored, not from the list.
    const double total = m_fullX.Span();
    int page = kScrollRange;
    int pos = 0;
    if (total > 0) {
        // With kScrollRange 1000, a 2 s view of a 10 s list gives a page of 200; the page is kept
        // between 1 and kScrollRange.
        page = ClampToPixel(std::clamp(m_viewX.Span() * kScrollRange / total, 1.0, double(kScrollRange)));
        // The position is clamped so the thumb never runs past the end of the bar.
        pos = ClampToPixel(std::clamp(m_viewX.min * kScrollRange / total, 0.0, double(kScrollRange - page)));
    }
    // Blocks the bar's signals so setting it here does not start a scroll.
    const QSignalBlocker blocker(m_scroll);
    m_scroll->setRange(0, kScrollRange - page);
    m_scroll->setPageStep(page);
    // One line is a kDivisions-th of the page and never under 1, as in OnHScroll, where a line
    // moves a kDivisions-th of the span.
    m_scroll->setSingleStep(std::max(1, page / kDivisions));
    m_scroll->setSliderPosition(pos);
    m_scroll->setValue(pos);
}

// A parameter of 0 leaves its plot out of the hit test.
void CTransientChart::SetParams(int param1, int param2)
{
    m_param1 = param1;
    m_param2 = param2;
}

void CTransientChart::SetAxisText(int which, const std::string& text)
{
    // 0 is the time axis, 1 plot 1 and 2 plot 2; any other value is ignored here and gives an
    // empty string in GetAxisText.
    if (which == 0)
        m_xTitle = text;
    else if (which == 1)
        m_plot1Title = text;
    else if (which == 2)
        m_plot2Title = text;
}

std::string CTransientChart::GetAxisText(int which) const
{
    return which == 0 ? m_xTitle : which == 1 ? m_plot1Title : which == 2 ? m_plot2Title : std::string();
}

void CTransientChart::SetXDigits(int digits)
{
    // Digits outside 0 .. 6 are ignored.
    if (digits >= 0 && digits <= 6)
        m_xDigits = digits;
}

void CTransientChart::SetCursor(int i)
{
    // The cursor may sit one past the last step, where both read-outs are empty.
    if (i >= 0 && i <= StepCount())
        m_selected = i;
}

// Only the upper end is capped, at StepCount.
void CTransientChart::SetMeasureStep(int i) { m_measureStep = std::min(i, StepCount()); }

// ---- transforms ----

int CTransientChart::XToPixel(double x) const
{
    const int left = m_plot.left();
    const int right = left + m_plot.width();
    // The map is linear: with the plot from pixel 50 and 400 wide and a view of 0 .. 10, x = 2.5
    // gives pixel 150; a NaN from a view of no length gives 0.
    return ClampToPixel(left + (right - left) * (x - m_viewX.min) / m_viewX.Span());
}

int CTransientChart::YToPixel(double y, int plot) const
{
    const Range& view = YView(plot);
    const int top = m_plot.top();
    const int bottom = top + m_plot.height();
    // The value is subtracted from the bottom row, so a larger value sits higher.
    return ClampToPixel(bottom - (bottom - top) * (y - view.min) / view.Span());
}

double CTransientChart::PixelToX(int px) const
{
    // The width is kept at least 1 so a plot of no width does not divide by zero.
    const double width = std::max(m_plot.width(), 1);
    return m_viewX.min + (px - m_plot.left()) * m_viewX.Span() / width;
}

double CTransientChart::PixelToY(int py, int plot) const
{
    const Range& view = YView(plot);
    const double height = std::max(m_plot.height(), 1);
    // top + height is the bottom row, where the view's min lies.
    return view.min + (m_plot.top() + m_plot.height() - py) * view.Span() / height;
}

std::string CTransientChart::FormatLabel(double v, int digits, const char* unit)
{
    const double a = std::fabs(v);
    // Magnitudes above 1e6 or below 0.001 use %g, but not those at 1e-12 or less, so 0 prints as
    // fixed 0.000 and 0.0005 as 0.0005.
    const bool exponent = (a > 1e6 || a < 0.001) && a > 1e-12;
    std::string text = Format(exponent ? "%6.*g%s" : "%6.*f%s", digits, v, unit);
    if (text.size() > kLabelLength)
        text.resize(kLabelLength);
    return text;
}

// ---- read-outs ----

std::string CTransientChart::LeftReadout() const
{
    // No read-out unless a list is attached and the selection is an existing step.
    if (!m_list || m_selected < 0 || m_selected >= StepCount())
        return {};
    const TransientParam p = static_cast<TransientParam>(PickedParam());
    const double t = m_list->RampEndTime(p, m_selected);
    // When frequency is one of the list's parameters, only the time is shown.
    if (m_list->IsParamInList(TransientParam::Frequency))
        return Format(" T= %6.4fs ", t);
    // With a constant frequency the time is also a phase angle.
    const double degrees = t * 360 * StepValue(0, static_cast<int>(TransientParam::Frequency));
    // The clamp keeps the int cast in range, and a non-finite angle counts as 0 cycles.
    const int whole = std::isfinite(degrees) ? static_cast<int>(std::clamp(degrees, -2e9, 2e9)) : 0;
    return Format(" T= %6.4fs, %dCyc %6.2f Deg  ", t, whole / 360, std::fmod(degrees, 360.0));
}

std::string CTransientChart::RightReadout() const
{
    if (!m_list || m_selected < 0 || m_selected >= StepCount())
        return {};
    const int p = PickedParam();
    return Format(" %6.3f%s ", StepValue(m_selected, p),
                  CTransientList::ParamUnit(static_cast<TransientParam>(p)).c_str());
}

// ---- mouse ----

bool CTransientChart::HitTest(QPoint pt)
{
    const QRect strip = StripRect();
    const int left = m_plot.left();
    const int right = left + m_plot.width();
    const int top = m_plot.top();
    const int stripTop = strip.top();
    const int stripBottom = stripTop + strip.height();
    // The hit area runs from 4 pixels left of the plot to its right edge, and from the plot's top
    // to the bottom of the strip.
    if (!m_list || pt.x() < left - 4 || pt.x() > right || pt.y() < top || pt.y() > stripBottom)
        return false;
    const int count = StepCount();
    // Within kPickDistance pixels, exclusive, on one axis.
    const auto near = [](int a, int b) { return std::abs(a - b) < kPickDistance; };
    int index = -1;
    DragKind kind = DragKind::Boundary;
    int plot = 1;
    // A press in the strip picks a step boundary; a press in the plot picks a level point.
    if (pt.y() >= stripTop) {
        // Step 0 always starts at 0: its start is no boundary to drag.
        for (int i = 1; i < count && index < 0; ++i) {
            if (near(pt.x(), XToPixel(StartOf(i))))
                index = i;
        }
        // The end of the last step is the boundary with index count.
        if (index < 0 && count > 0 && near(pt.x(), XToPixel(TotalDuration())))
            index = count;
    } else {
        // The first match wins, in step order, with plot 1 tried before plot 2 at each step.
        for (int i = 0; i < count && index < 0; ++i) {
            for (int k = 1; k <= 2 && index < 0; ++k) {
                const int p = k == 1 ? m_param1 : m_param2;
                if (p == 0)
                    continue;
                const double rampEnd = m_list->RampEndTime(static_cast<TransientParam>(p), i);
                // A level point sits at the ramp's end time and the step's value for that plot's
                // parameter.
                if (near(pt.x(), XToPixel(rampEnd)) && near(pt.y(), YToPixel(StepValue(i, p), k))) {
                    index = i;
                    kind = DragKind::Level;
                    plot = k;
                }
            }
        }
    }
    if (index < 0)
        return false;
    // A hit also selects the step.
    m_dragIndex = index;
    m_dragKind = kind;
    m_pickedPlot = plot;
    m_selected = index;
    return true;
}

bool CTransientChart::OnMouseMove(Qt::MouseButtons buttons, QPoint pt)
{
    // Only a left-button drag on an editable chart with a list edits anything.
    if (!(buttons & Qt::LeftButton) || !m_editable || !m_list)
        return false;
    // The drag starts only if the first move's point hits a boundary or level point; otherwise
    // nothing happens until the button is released.
    if (!m_dragging) {
        if (!HitTest(pt))
            return false;
        m_dragging = true;
    }
    // The time is held to the plot's left edge only; the level is held inside the plot's height.
    const int x = std::max(pt.x(), m_plot.left());
    const int y = std::clamp(pt.y(), m_plot.top(), m_plot.top() + m_plot.height());
    const int count = StepCount();
    // A boundary index past the last step is the end of the whole list.
    const bool endBoundary = m_dragKind == DragKind::Boundary && m_dragIndex >= count;
    double t = PixelToX(x);
    const double previousStart = StartOf(m_dragIndex - 1);
    // A time before the previous step's start is refused: a level snaps to that start, and a
    // boundary stays at its current time.
    if (t < previousStart)
        t = m_dragKind == DragKind::Level ? previousStart : (endBoundary ? TotalDuration() : StartOf(m_dragIndex));

    if (m_dragKind == DragKind::Level) {
        const int p = m_pickedPlot == 2 ? m_param2 : m_param1;
        const TransientParam param = static_cast<TransientParam>(p);
        // The level comes from the pointer's row in the picked plot's view, the ramp end from its
        // time, and the parameter is marked as in the list.
        m_list->SetLevel(param, m_dragIndex, PixelToY(y, m_pickedPlot));
        m_list->SetRampEnd(param, m_dragIndex, t);
        m_list->SetParamInList(param, true);
    } else if (endBoundary) {
        // The end of the list is moved by changing the last step's duration so that it ends at t.
        if (count > 0)
            m_list->SetStepValue(TransientParam::Duration, count - 1, t - StartOf(count - 1));
    } else {
        // Any other boundary is a step's start time.
        m_list->SetStepValue(TransientParam::StartTime, m_dragIndex, t);
    }
    RequestRepaint();
    return true;
}

void CTransientChart::OnLButtonUp(QPoint pt)
{
    // A click with no drag selects whatever HitTest finds under the pointer and drops the drag
    // index.
    if (!m_dragging) {
        HitTest(pt);
        m_dragIndex = -1;
        RequestRepaint();
        return;
    }
    const int count = StepCount();
    m_selected = m_dragIndex;
    double t = StartOf(m_dragIndex);
    // Releasing the end boundary selects the last step.
    if (m_dragKind == DragKind::Boundary && m_dragIndex >= count) {
        t = TotalDuration();
        m_selected = count - 1;
    }
    // The view grows to show a boundary dropped past its right edge: view 0 .. 10 with a boundary
    // at 12 becomes 0 .. 12.
    if (t > m_viewX.max)
        SetTimeView(m_viewX.min, t, m_viewY1.min, m_viewY1.max);
    m_dragging = false;
    m_dragIndex = -1;
    RequestRepaint();
}

void CTransientChart::RequestRepaint()
{
    // The labels and read-outs around the plot change with the list too.
    if (m_host)
        m_host->update();
}

// ---- scrolling and zoom ----

int CTransientChart::ScrollCodeOf(int sliderAction)
{
    // Line and page actions map to scroll codes; -1 is skipped by the actionTriggered handler.
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGERIGHT;
    default:
        return -1; // the thumb counts when it is released
    }
}

bool CTransientChart::OnHScroll(int code, int pos)
{
    const double total = TotalDuration();
    // A list of no length, or a NaN length, does not scroll.
    if (!(total > 0))
        return false;
    // The full range is read from the list again, so the clamps below use its current length.
    m_fullX = {0, total};
    const double span = m_viewX.Span();
    double shift = 0;
    switch (code) {
    case SB_LINELEFT:
        // A line moves a kDivisions-th of the view, a page the whole view.
        shift = -span / kDivisions;
        break;
    case SB_LINERIGHT:
        shift = span / kDivisions;
        break;
    case SB_PAGELEFT:
        shift = -span;
        break;
    case SB_PAGERIGHT:
        shift = span;
        break;
    case SB_THUMBPOSITION:
        // The thumb's pos is a share of the total: with kScrollRange 1000, a total of 10 s, pos
        // 300 and view min 1, the shift is 2.
        shift = total * pos / kScrollRange - m_viewX.min;
        break;
    default:
        return false;
    }
    Range moved{m_viewX.min + shift, m_viewX.max + shift};
    // Clamped as in the plot chart: the right edge first, then the left, so a view longer than the
    // list starts at 0.
    if (moved.max > m_fullX.max)
        moved = {m_fullX.max - span, m_fullX.max};
    if (moved.min < m_fullX.min)
        moved = {m_fullX.min, m_fullX.min + span};
    // A view already at an edge does not move (rounding aside).
    const double tolerance = span * 1e-9;
    // Without a move the bar is still set again, so a thumb released past the edge returns to
    // where the view is.
    if (std::fabs(moved.min - m_viewX.min) <= tolerance && std::fabs(moved.max - m_viewX.max) <= tolerance) {
        UpdateScrollBar();
        return false;
    }
    // Y1 is kept; SetTimeView also updates the bar.
    SetTimeView(moved.min, moved.max, m_viewY1.min, m_viewY1.max);
    return true;
}

void CTransientChart::Zoom(QRect rc)
{
    // The rectangle is clipped to the plot first, and one under 1/20 of the plot's width or height
    // is ignored: on a plot 400 pixels wide, a width under 20 does nothing.
    rc = rc.normalized().intersected(m_plot);
    if (rc.isEmpty() || rc.width() < m_plot.width() / 20 || rc.height() < m_plot.height() / 20)
        return;
    const int bottom = rc.top() + rc.height();
    const int right = rc.left() + rc.width();
    // The bottom row gives plot 2's lower bound, the top row its upper bound.
    const double y2Min = PixelToY(bottom, 2);
    const double y2Max = PixelToY(rc.top(), 2);
    // The new time view never starts before 0.
    SetTimeView(std::max(PixelToX(rc.left()), 0.0), PixelToX(right), PixelToY(bottom, 1), PixelToY(rc.top(), 1));
    SetView2(y2Min, y2Max);
}
