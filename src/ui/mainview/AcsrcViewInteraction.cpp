// The user's hands on the measurement display: which chart is active and
// highlighted, the zoom click with its cursor, the rubber band, the context
// menu, zoom out and autoscale, and the charts' scroll bars. The display
// area's events come here through the view's event filter; the charts get
// what concerns them.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QScrollBar>

#include "app/KestrixDoc.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"

namespace {

// The zoom cursor: a magnifying glass with a plus, its hot spot in the lens.
QCursor ZoomCursor()
{
    // The white strokes are drawn first and wider, then the same shapes in narrower black on top,
    // so every black line carries a white rim and stays visible on dark and light charts alike.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(3, 3, 16, 16));
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QRectF(3, 3, 16, 16));
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(QPointF(17, 17), QPointF(28, 28));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(7, 11), QPointF(15, 11));
    painter.drawLine(QPointF(11, 7), QPointF(11, 15));
    painter.end();
    // The hot spot (11, 11) is the centre of the lens ellipse (3 to 19 on each axis) and the
    // crossing of the plus, so the zoom lands where the plus points.
    return QCursor(picture, 11, 11);
}

} // namespace

// ---- active and highlighted chart ----

CPlotChart& CACsrcView::ActiveChart()
{
    // Chart B is active when only the external display shows, or when both show and B is
    // highlighted; in every other case, including when neither shows, chart A is.
    const bool mainShows = m_mainMask & MM_DISPLAY_MASK;
    const bool externalShows = m_externalMask & MM_DISPLAY_MASK;
    if (!mainShows && externalShows)
        return m_chartB;
    if (mainShows && externalShows && m_chartB.GetHighlight())
        return m_chartB;
    return m_chartA;
}

bool CACsrcView::ChartBHighlighted() const { return m_chartB.GetHighlight(); }

// Highlighting only means something with both displays shown; otherwise both highlights are
// cleared.
void CACsrcView::HighlightChartAt(const QPoint& pt)
{
    const bool both = (m_mainMask & MM_DISPLAY_MASK) && (m_externalMask & MM_DISPLAY_MASK);
    if (!both) {
        m_chartA.SetHighlight(false);
        m_chartB.SetHighlight(false);
        RedrawDisplay();
        return;
    }
    const bool onA = m_chartAreaA.contains(pt);
    const bool onB = m_chartAreaB.contains(pt);
    // A click outside both chart areas keeps the current highlight and scale lists unchanged.
    if (!onA && !onB)
        return;
    m_chartA.SetHighlight(onA);
    m_chartB.SetHighlight(onB);
    // The scale lists switch to the indices remembered for the clicked chart, 0 for A and 1 for B;
    // if the point lies in both areas, both charts are highlighted and B's indices are shown.
    const int chart = onB ? 1 : 0;
    ScaleList(IDC_VOLT_SCALE)->setCurrentIndex(m_voltScaleIndex[chart]);
    ScaleList(IDC_AMP_SCALE)->setCurrentIndex(m_ampScaleIndex[chart]);
    RedrawDisplay();
}

void CACsrcView::SyncOtherChart(const CPlotChart& active)
{
    // The other chart is chosen by address: passing chart B syncs A, and passing anything else
    // syncs B.
    CPlotChart& other = &active == &m_chartA ? m_chartB : m_chartA;
    other.SyncXView(active);
}

// ---- events of the display area ----

bool CACsrcView::DisplayEvent(QEvent* event)
{
    QWidget* display = Control(IDC_DISPLAY_AREA);
    switch (event->type()) {
    case QEvent::Paint: {
        // The frame draws its border over the charts afterwards.
        QPainter painter(display);
        DrawDisplay(painter, static_cast<QFrame*>(display)->contentsRect());
        // Returning false lets the display frame run its own paint after this one.
        return false;
    }
    case QEvent::MouseButtonPress:
        OnDisplayPress(static_cast<QMouseEvent*>(event));
        // Mouse events are consumed here, so the display widget itself never sees them.
        return true;
    case QEvent::MouseMove:
        OnDisplayMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        OnDisplayRelease(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void CACsrcView::OnDisplayPress(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // During a pending zoom click the press is ignored; the release does the zoom.
    if (event->button() != Qt::LeftButton || m_zoomClickPending)
        return;
    CPlotChart& chart = ActiveChart();
    // The chart sees every left press, but a rubber band starts only when the press hits its plot
    // area.
    chart.OnLButtonDown(event->buttons(), pt);
    if (!chart.HitTest(pt))
        return;
    m_dragging = true;
    m_dragStart = pt;
    // The rubber band is created once, as a child of the display area, and reused for every drag.
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, Control(IDC_DISPLAY_AREA));
    m_rubberBand->setGeometry(QRect(pt, QSize()));
    m_rubberBand->show();
}

void CACsrcView::OnDisplayMove(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    ActiveChart().OnMouseMove(Control(IDC_DISPLAY_AREA), event->buttons(), event->modifiers(), pt);
    // Normalizing keeps the band valid when the drag goes up or left of its start.
    if (m_dragging && m_rubberBand)
        m_rubberBand->setGeometry(QRect(m_dragStart, pt).normalized());
}

void CACsrcView::OnDisplayRelease(QMouseEvent* event)
{
    QWidget* display = Control(IDC_DISPLAY_AREA);
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // Only the right button's release opens the menu, at the screen position of the click.
        ShowContextMenu(display->mapToGlobal(pt));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    CPlotChart& chart = ActiveChart();
    if (m_zoomClickPending) {
        // The grab is released before zooming; while it lasted, events could arrive from outside
        // the display, so the point is checked against the display rectangle.
        EndZoomClick();
        if (display->rect().contains(pt) && chart.HitTest(pt)) {
            chart.Zoom(false, pt, {});
            RedrawDisplay();
        }
        return;
    }
    chart.OnLButtonUp(display);
    // This must be computed before m_dragging is cleared. A move of 3 right and 4 down has
    // Manhattan length 7, and it counts as a drag only if that reaches the platform's drag
    // distance.
    const bool dragged = m_dragging && (pt - m_dragStart).manhattanLength() >= QApplication::startDragDistance();
    if (m_dragging) {
        m_dragging = false;
        if (m_rubberBand)
            m_rubberBand->hide();
    }
    if (!dragged) {
        // A click without a drag selects the chart under the point instead of zooming.
        HighlightChartAt(pt);
        return;
    }
    // The band is spanned by the corner coordinates' minima and maxima and clipped to the display,
    // so a drag that leaves the area zooms only the visible part.
    const QRect band = QRect(QPoint(std::min(pt.x(), m_dragStart.x()), std::min(pt.y(), m_dragStart.y())),
                             QPoint(std::max(pt.x(), m_dragStart.x()), std::max(pt.y(), m_dragStart.y()))) &
                       display->rect();
    chart.Zoom(true, {}, band);
    // The time axes are shared only while neither chart shows harmonics, whose axis is harmonic
    // number or frequency.
    if (!(m_mainMask & MM_HARMONIC_MASK) && !(m_externalMask & MM_HARMONIC_MASK))
        SyncOtherChart(chart);
    RedrawDisplay();
}

void CACsrcView::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu134"));
    menu.addAction(QStringLiteral("Zoom In"), this, &CACsrcView::OnZoomIn);
    menu.addAction(QStringLiteral("Zoom Out"), this, &CACsrcView::OnZoomOut);
    menu.addAction(QStringLiteral("AutoScale"), this, &CACsrcView::OnAutoScale);
    // exec blocks until the menu closes; the chosen action's slot runs before it returns.
    menu.exec(globalPos);
}

// ---- zoom and scale commands ----

void CACsrcView::OnZoomIn()
{
    if (m_zoomClickPending)
        return;
    // Zoom In does not zoom by itself: it arms the next left click and grabs the mouse with the
    // zoom cursor until EndZoomClick.
    m_zoomClickPending = true;
    Control(IDC_DISPLAY_AREA)->grabMouse(ZoomCursor());
}

void CACsrcView::EndZoomClick()
{
    // Calling this without a pending zoom click does nothing, so it never releases a grab it did
    // not take.
    if (!m_zoomClickPending)
        return;
    m_zoomClickPending = false;
    Control(IDC_DISPLAY_AREA)->releaseMouse();
}

void CACsrcView::OnZoomOut()
{
    CPlotChart& chart = ActiveChart();
    // The mask belongs to whichever chart is active.
    const int mask = &chart == &m_chartA ? m_mainMask : m_externalMask;
    if (mask & MM_DISPLAY_MASK) {
        chart.AutoScale(false, true, false);
        if (mask & MM_CURR_WAVEFORM)
            chart.AutoScale2(false, true);
    } else {
        // With nothing displayed, the view is rebuilt from the source's limits: 1024 kept points
        // at 0.0001 s give a time axis of 0 to 0.1024 s. Peak current uses the source's peak limit
        // when it has one, else four times its current limit.
        CACPowerSource& source = Source();
        const double volts = 1.414 * source.GetVoltageMax();
        const double peakAmps =
            (source.GetCapabilities() & CAP_PEAK_CURRENT) ? source.GetPeakCurrentMax() : 4 * source.GetCurrentMax();
        chart.SetView(0, m_keptPointCount * m_doc.Settings().sampleInterval, -volts, volts);
        chart.SetView2(-1.414 * peakAmps, 1.414 * peakAmps);
        chart.AutoScale(true, true, false);
        chart.AutoScale2(true, true);
    }
    if (m_externalMask & MM_DISPLAY_MASK)
        SyncOtherChart(chart);
    RedrawDisplay();
}

void CACsrcView::OnAutoScale()
{
    CPlotChart& chart = ActiveChart();
    // The second flag is false while the main display shows a harmonic magnitude.
    chart.AutoScale(false, !(m_mainMask & MM_HARMONIC_MAGNITUDE_MASK), false);
    chart.AutoScale2(false, true);
    if (m_externalMask & MM_DISPLAY_MASK)
        SyncOtherChart(chart);
    RedrawDisplay();
}

// ---- scroll bars ----

// Chart A's horizontal bar moves both time axes (unless a harmonic display
// has its own axis); each chart's vertical bar scrolls that chart. A step
// that changes nothing puts the bar back where the view is.
void CACsrcView::ConnectScrollBars()
{
    const auto resync = [](CPlotChart& chart) {
        // Writing the chart's own view back changes nothing on the chart but sets its scroll bars
        // from that view again.
        double xMin, xMax, yMin, yMax;
        chart.GetView(xMin, xMax, yMin, yMax);
        chart.SetView(xMin, xMax, yMin, yMax);
    };
    const auto afterHorizontal = [this, resync](bool changed) {
        if (!changed) {
            resync(m_chartA);
            return;
        }
        // Chart B takes chart A's time axis only while chart A does not show harmonics.
        if (!(m_mainMask & MM_HARMONIC_MASK))
            m_chartB.SyncXView(m_chartA);
        RedrawDisplay();
    };
    if (QScrollBar* bar = m_chartA.HorizontalScrollBar()) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, afterHorizontal](int action) {
            const int code = CPlotChart::ScrollCodeOf(action);
            // Thumb tracking is skipped: a dragged thumb is applied once, on release, with the
            // slider position.
            if (code != CPlotChart::SB_THUMBTRACK)
                afterHorizontal(m_chartA.OnHScroll(code, 0));
        });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar, afterHorizontal] {
            afterHorizontal(m_chartA.OnHScroll(CPlotChart::SB_THUMBPOSITION, bar->sliderPosition()));
        });
    }
    for (CPlotChart* chart : {&m_chartA, &m_chartB}) {
        QScrollBar* bar = chart->VerticalScrollBar();
        // A chart without a vertical bar gets no connections.
        if (!bar)
            continue;
        const auto after = [this, chart, resync](bool changed) {
            if (changed)
                RedrawDisplay();
            else
                resync(*chart);
        };
        // The lambdas hold raw chart pointers; the charts are members of this view, which is also
        // the connection context, so a connection ends with them.
        connect(bar, &QScrollBar::actionTriggered, this, [chart, after](int action) {
            const int code = CPlotChart::ScrollCodeOf(action);
            if (code != CPlotChart::SB_THUMBTRACK)
                after(chart->OnVScroll(code, 0));
        });
        connect(bar, &QScrollBar::sliderReleased, this, [chart, bar, after] {
            after(chart->OnVScroll(CPlotChart::SB_THUMBPOSITION, bar->sliderPosition()));
        });
    }
}
