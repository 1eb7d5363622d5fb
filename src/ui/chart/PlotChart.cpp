// The chart's data, appearance, cursor and coordinate transforms.
#include "ui/chart/PlotChart.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "ui/chart/AxisFormat.h"

namespace {

// Init and Clear set each full Y range to 0 .. 1e-6, so the full range always contains 0
// afterwards and an all-zero trace still has a non-zero span.
constexpr double kInitialFullYMax = 1e-6;

// A fresh scroll bar of the original's range 0 .. 1000 with a full page.
QScrollBar* MakeScrollBar(Qt::Orientation orientation, int id, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    // The name carries the ID, for example "chartScroll1001", so the two bars can be told apart.
    bar->setObjectName(QStringLiteral("chartScroll%1").arg(id));
    // An empty range with a full page step leaves the thumb filling the bar until the range is
    // changed.
    bar->setRange(0, 0);
    bar->setPageStep(CPlotChart::kScrollRange);
    // The view moves when the thumb is released, not while it is dragged.
    bar->setTracking(false);
    bar->show();
    return bar;
}

} // namespace

CPlotChart::CPlotChart() = default;

CPlotChart::~CPlotChart()
{
    // The scroll bars belong to the host; a chart that goes first takes them
    // along so the host keeps no orphaned bars.
    delete m_hScroll.data();
    delete m_vScroll.data();
}

void CPlotChart::Range::Widen(double value)
{
    // Infinite and NaN samples are skipped, so the full ranges stay finite.
    if (!std::isfinite(value))
        return;
    if (value < min)
        min = value;
    if (value > max)
        max = value;
}

// ---- construction and data ----

void CPlotChart::Init(QWidget* parent, int count, double xMin, double xMax, double yMin, double yMax, int editMode)
{
    // Bars are created once. If the host deletes them, the QPointers turn null and a later Init
    // with a parent makes new ones.
    if (parent && !m_hScroll && !m_vScroll) {
        m_hScroll = MakeScrollBar(Qt::Horizontal, ID_HSCROLL, parent);
        m_vScroll = MakeScrollBar(Qt::Vertical, ID_VSCROLL, parent);
    }
    m_editMode = editMode;
    // The views obey the same minimum span as SetView, so no transform
    // divides by zero whatever the host starts with.
    m_viewX = {xMin, AtLeastMinimumSpan(xMin, xMax)};
    m_viewY1 = {yMin, AtLeastMinimumSpan(yMin, yMax)};
    m_viewY2 = m_viewY1;
    m_cursor = -1;
    m_dragIndex = -1;
    // A negative count becomes 0, so the arrays still hold the one spare element.
    m_count = std::max(count, 0);
    m_xOrder = XOrder::Unknown;
    m_x.assign(static_cast<size_t>(m_count) + 1, 0.0);
    m_y1.assign(static_cast<size_t>(m_count) + 1, 0.0);
    m_y2.assign(static_cast<size_t>(m_count) + 1, 0.0);
    m_fullX = {xMin, xMax};
    m_fullY1 = {0, kInitialFullYMax};
    m_fullY2 = {0, kInitialFullYMax};
}

int CPlotChart::SetPoint(int i, double x, double y)
{
    // After Clear there are no arrays until the next Init or SetViewCount.
    if (i > m_count || i < 0 || static_cast<size_t>(i) >= m_x.size())
        return 1;
    m_fullX.Widen(x);
    m_fullY1.Widen(y);
    m_x[static_cast<size_t>(i)] = x;
    // The X order must be worked out again by XAscending after any change to X.
    m_xOrder = XOrder::Unknown;
    m_y1[static_cast<size_t>(i)] = y;
    return 0;
}

int CPlotChart::SetPoint2(int i, double x, double y2)
{
    if (i > m_count || i < 0 || static_cast<size_t>(i) >= m_x.size())
        return 1;
    m_fullX.Widen(x);
    m_fullY2.Widen(y2);
    m_x[static_cast<size_t>(i)] = x;
    m_xOrder = XOrder::Unknown;
    m_y2[static_cast<size_t>(i)] = y2;
    return 0;
}

namespace {
double Clamped(const std::vector<double>& values, int i, int count)
{
    if (values.empty())
        return 0;
    // With count 10, index -3 reads element 0 and index 25 reads element 10. The empty arrays
    // after Clear give 0.
    return values[static_cast<size_t>(std::clamp(i, 0, count))];
}
} // namespace

double CPlotChart::GetX(int i) const { return Clamped(m_x, i, m_count); }
double CPlotChart::GetY(int i) const { return Clamped(m_y1, i, m_count); }
double CPlotChart::GetY2(int i) const { return Clamped(m_y2, i, m_count); }

void CPlotChart::Clear()
{
    m_x.clear();
    m_y1.clear();
    m_y2.clear();
    m_count = 0;
    m_xOrder = XOrder::Unknown;
    m_cursor = -1;
    m_dragIndex = -1;
    m_fullX = {0, 0.001};
    m_fullY1 = {0, kInitialFullYMax};
    m_fullY2 = {0, kInitialFullYMax};
}

void CPlotChart::ResizeData(int count)
{
    const size_t size = static_cast<size_t>(count) + 1;
    // Arrays are reallocated and zeroed only when growing. Going from count 100 to 50 keeps the
    // first 51 samples, but then going to 60 zeroes all 61.
    if (count > m_count || m_x.size() < size) {
        m_x.assign(size, 0.0);
        m_y1.assign(size, 0.0);
        m_y2.assign(size, 0.0);
    }
    m_count = count;
    m_xOrder = XOrder::Unknown;
}

// ---- appearance ----

void CPlotChart::SetAxisText(int which, const std::string& text)
{
    switch (which) {
    case 0:
        m_xTitle = text;
        break;
    case 1:
        m_plot1Title = text;
        break;
    case 2:
        m_plot2Title = text;
        break;
    case 3:
        m_xUnit = text;
        break;
    default:
        break;
    }
}

std::string CPlotChart::GetAxisText(int which) const
{
    switch (which) {
    case 0:
        return m_xTitle;
    case 1:
        return m_plot1Title;
    case 2:
        return m_plot2Title;
    case 3:
        return m_xUnit;
    default:
        return {};
    }
}

void CPlotChart::SetPlotStyle(int style)
{
    // Other values are ignored and the previous style stays.
    if (style == STYLE_LINES || style == STYLE_BARS)
        m_plotStyle = style;
}

void CPlotChart::SetXDigits(int digits)
{
    // Digits outside 0 to 6 are ignored.
    if (digits >= 0 && digits <= 6)
        m_xDigits = digits;
}

void CPlotChart::SetYDigits(int digits)
{
    if (digits >= 0 && digits <= 6)
        m_y1Digits = digits;
}

void CPlotChart::ShowScrollBars(bool vertical, bool horizontal)
{
    m_showVScroll = vertical;
    m_showHScroll = horizontal;
}

void CPlotChart::SetVisible(bool visible)
{
    m_visible = visible;
    // Showing the chart again does not show the bars here.
    if (!visible) {
        if (m_hScroll)
            m_hScroll->hide();
        if (m_vScroll)
            m_vScroll->hide();
    }
}

// ---- cursor ----

int CPlotChart::GetCursorPoint(int& i, double& x, double& y) const
{
    // A cursor beyond the current count (after a shrink) or missing data gives -1 and leaves x and
    // y untouched.
    if (m_cursor < 0 || m_cursor > m_count || m_x.empty()) {
        i = -1;
        return -1;
    }
    i = m_cursor;
    x = m_x[static_cast<size_t>(i)];
    y = m_y1[static_cast<size_t>(i)];
    return i;
}

void CPlotChart::SetCursor(int i)
{
    // An index out of range leaves the cursor as it was, so SetCursor(-1) cannot remove it.
    if (i >= 0 && i <= m_count)
        m_cursor = i;
}

// ---- transforms ----

QRect CPlotChart::PlotRect() const
{
    // A QRect built from two corners includes both, so subtracting 1 keeps right and bottom
    // exclusive: left 0 and right 20 give width 20.
    return QRect(QPoint(m_plotLeft, m_plotTop), QPoint(m_plotRight - 1, m_plotBottom - 1));
}

double CPlotChart::AtLeastMinimumSpan(double min, double max)
{
    // For example, min 1 and max 1.00001 give max 1.000025.
    return max <= min + kMinimumSpan ? min + kMinimumSpan : max;
}

CPlotChart::PixelAxis CPlotChart::XAxis() const
{
    // Plot 100 .. 500 with view 0 .. 2 gives scale 200, so x = 0.5 maps to pixel 200.
    return {double(m_plotLeft), m_viewX.min, (m_plotRight - m_plotLeft) / (m_viewX.max - m_viewX.min)};
}

CPlotChart::PixelAxis CPlotChart::YAxis(const Range& view) const
{
    // The scale is negative because pixel Y grows downward. With bottom 300, top 100 and view 0 ..
    // 10, the scale is -20 and y = 5 maps to 200.
    return {double(m_plotBottom), view.min, -(m_plotBottom - m_plotTop) / (view.max - view.min)};
}

int CPlotChart::XToPixel(double x) const { return XAxis()(x); }
int CPlotChart::YToPixel(double y, const Range& view) const { return YAxis(view)(y); }
int CPlotChart::YToPixel(double y) const { return YToPixel(y, m_viewY1); }
int CPlotChart::Y2ToPixel(double y2) const { return YToPixel(y2, m_viewY2); }

double CPlotChart::PixelToX(int px) const
{
    // This is the unclamped inverse of XAxis: px = m_plotLeft gives the view minimum and px =
    // m_plotRight gives the maximum.
    return m_viewX.min + (m_viewX.max - m_viewX.min) * (px - m_plotLeft) / (m_plotRight - m_plotLeft);
}

double CPlotChart::PixelToY(int py, const Range& view) const
{
    // py = m_plotBottom gives view.min and py = m_plotTop gives view.max.
    return view.min + (m_plotBottom - py) * (view.max - view.min) / (m_plotBottom - m_plotTop);
}

double CPlotChart::PixelToY(int py) const { return PixelToY(py, m_viewY1); }
double CPlotChart::PixelToY2(int py) const { return PixelToY(py, m_viewY2); }

std::string CPlotChart::FormatValue(double v, int digits, const std::string& unit)
{
    return FormatAxisValue(v, digits, unit);
}
