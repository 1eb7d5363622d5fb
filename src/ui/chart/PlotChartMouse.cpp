// The mouse as the host forwards it: the cursor, hit testing and sketch
// editing of plot 1.
#include <QPainter>
#include <QWidget>
#include <cstdlib>

#include "ui/chart/PlotChart.h"

bool CPlotChart::OnLButtonDown(Qt::MouseButtons buttons, QPoint pt)
{
    if (!(buttons & Qt::LeftButton))
        return false;
    m_lastMouse = pt;
    m_cursor = -1;
    return true;
}

bool CPlotChart::HitTest(QPoint pt) const
{
    return m_visible && pt.x() >= m_plotLeft && pt.x() < m_plotRight && pt.y() >= m_plotTop && pt.y() < m_plotBottom;
}

bool CPlotChart::OnMouseMove(QWidget* host, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pt)
{
    if (!HitTest(pt))
        return false;
    if (host)
        host->setCursor(Qt::ArrowCursor);
    if (m_editMode != EDIT_SKETCH || !(buttons & Qt::LeftButton))
        return false;
    // Shift keeps the stroke vertical, Ctrl horizontal.
    if (modifiers & Qt::ShiftModifier)
        pt.setX(m_lastMouse.x());
    if (modifiers & Qt::ControlModifier)
        pt.setY(m_lastMouse.y());
    m_lastMouse = pt;
    return SketchAt(host, pt);
}

bool CPlotChart::SketchAt(QWidget* host, QPoint pt)
{
    if (m_count < 1 || m_x.size() < 2)
        return false;
    const int spacing = std::max(XToPixel(m_x[1]) - XToPixel(m_x[0]), 1);
    int i = 0;
    while (i < m_count && std::abs(pt.x() - XToPixel(m_x[static_cast<size_t>(i)])) >= spacing)
        ++i;
    if (i == m_count)
        return false;
    // A bar drag sets one bar at a time.
    if (m_dragIndex < 0 || m_plotStyle == STYLE_BARS)
        m_dragIndex = i;

    pt.setX(std::clamp(pt.x(), m_plotLeft, m_plotRight - 1));
    pt.setY(std::clamp(pt.y(), m_plotTop, m_plotBottom - 1));

    // Only the traces change: they are erased and redrawn on the kept
    // off-screen image, which the host copies to the screen.
    const bool buffered = !m_buffer.isNull();
    QPainter painter;
    if (buffered) {
        painter.begin(&m_buffer);
        painter.translate(-m_bufferRect.topLeft());
        DrawTraces(painter, true);
    }
    const double v = PixelToY(pt.y());
    const int drag = m_dragIndex;
    m_y1[static_cast<size_t>(drag)] = v;
    // Fill the samples the mouse jumped over; sample i gets its value at the
    // next move, once it has become the drag index.
    for (int j = drag + 1; j < i; ++j)
        m_y1[static_cast<size_t>(j)] = v;
    for (int j = drag - 1; j > i; --j)
        m_y1[static_cast<size_t>(j)] = v;
    m_dragIndex = i;
    m_cursor = i;
    if (buffered) {
        DrawTraces(painter, false);
        painter.end();
    }
    if (host)
        host->update(PlotRect());
    return true;
}

void CPlotChart::OnLButtonUp(QWidget* host)
{
    if (m_dragIndex >= 0)
        m_cursor = m_dragIndex;
    m_dragIndex = -1;
    if (host)
        host->update(PlotRect());
}
