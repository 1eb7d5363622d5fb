// The chart's layout: frame, plot area, titles, axis labels and grid, and the
// placement of its scroll bars. The traces are PlotChartTraces.cpp's.
#include <QApplication>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

#include "ui/chart/PlotChart.h"

namespace {

constexpr int kTitlePoints = 11;
constexpr int kLabelPoints = 9;
const QColor kScreenGrid(64, 64, 64);
// Horizontal labels run up to the top of the view; this much of a step past
// it still counts, so a top label that rounding put just above is drawn.
constexpr double kLabelTolerance = 1e-3;

// A printer or a PDF writer: paged output, measured in its own resolution.
bool IsPrinting(const QPaintDevice* device) { return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr; }

bool IsWidget(const QPaintDevice* device) { return device && device->devType() == QInternal::Widget; }

int ScrollBarExtent()
{
    const QStyle* style = QApplication::style();
    return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

// A sans-serif font whose cell (ascent and descent) is the given height, as
// the original asked its fonts by cell height; the glyphs are a little
// smaller than a font of that em size.
QFont ChartFont(int cellHeight, QPaintDevice* device)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
    font.setWeight(QFont::Normal);
    const int cell = std::max(cellHeight, 1);
    font.setPixelSize(cell);
    const qreal height = device ? QFontMetricsF(font, device).height() : QFontMetricsF(font).height();
    if (height > cell)
        font.setPixelSize(std::max(1, static_cast<int>(cell * cell / height)));
    return font;
}

} // namespace

// Text placed by a reference point the way the original's text alignment
// flags placed it: vertically by the top or bottom of the text cell,
// horizontally by its left edge, centre or right edge. On the screen the
// laid-out texts are kept (most labels come back at every redraw); printed
// text is laid out for the printer each time.
enum class CPlotChart::Vertical { Top, Bottom };
enum class CPlotChart::Horizontal { Left, Centre, Right };

void CPlotChart::DrawText(QPainter& painter, const std::string& latin1, int x, int y, Vertical vertical,
                          Horizontal horizontal)
{
    const auto left = [horizontal, x](int width) {
        return horizontal == Horizontal::Left ? x : horizontal == Horizontal::Centre ? x - width / 2 : x - width;
    };
    if (m_printing) {
        const QString text = QString::fromLatin1(latin1);
        const QFontMetrics metrics = painter.fontMetrics();
        const int baseline = vertical == Vertical::Top ? y + metrics.ascent() : y - metrics.descent();
        painter.drawText(QPoint(left(metrics.horizontalAdvance(text)), baseline), text);
        return;
    }
    constexpr size_t kMaximumKept = 256;
    std::string key = latin1;
    key += '\0';
    key += std::to_string(painter.font().pixelSize());
    auto found = m_labelCache.find(key);
    if (found == m_labelCache.end()) {
        if (m_labelCache.size() >= kMaximumKept)
            m_labelCache.clear();
        QStaticText text(QString::fromLatin1(latin1));
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), painter.font());
        found = m_labelCache.emplace(std::move(key), std::move(text)).first;
    }
    const QSize size = found->second.size().toSize();
    const int top = vertical == Vertical::Top ? y : y - size.height();
    painter.drawStaticText(QPoint(left(size.width()), top), found->second);
}


struct CPlotChart::DrawTarget {
    bool printing;
    int vScrollWidth; // w: the vertical bar beside the plot, 0 when none
    int xLabelTop;
    int halfLabelHeight; // hh
    QFont labelFont;
    QPen gridPen;
};

void CPlotChart::Draw(QPainter& painter, const QRect& rc, const QColor& background)
{
    DrawChart(painter, rc, background, IsWidget(painter.device()));
}

void CPlotChart::DrawBuffered(QPainter& painter, const QRect& rc, const QColor& background)
{
    if (!m_visible || rc.isEmpty())
        return;
    // During a sketch drag the image holds the traces the drag redrew.
    if (m_dragIndex >= 0 && rc == m_bufferRect && !m_buffer.isNull()) {
        painter.drawImage(rc.topLeft(), m_buffer);
        return;
    }
    const QPaintDevice* device = painter.device();
    m_buffer = QImage(rc.size(), QImage::Format_RGB32);
    if (device) {
        // The image takes the device's resolution, so fonts come out alike.
        m_buffer.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        m_buffer.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    m_bufferRect = rc;
    {
        QPainter offscreen(&m_buffer);
        offscreen.translate(-rc.topLeft());
        DrawChart(offscreen, rc, background, IsWidget(device));
    }
    painter.drawImage(rc.topLeft(), m_buffer);
}

void CPlotChart::DrawChart(QPainter& painter, const QRect& rc, const QColor& background, bool onScreen)
{
    if (!m_visible)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPaintDevice* device = painter.device();
    const bool printing = IsPrinting(device);
    m_printing = printing;
    const int pixelsPerInch = device ? device->logicalDpiY() : 96;
    FrameLayout layout;
    layout.h = pixelsPerInch * kTitlePoints / 72;
    layout.labelHeight = pixelsPerInch * kLabelPoints / 72;
    layout.scrollExtent = ScrollBarExtent();
    layout.w = (m_showVScroll && !printing) ? layout.scrollExtent : 0;
    layout.hScrollHeight = (m_showHScroll && !printing) ? layout.scrollExtent : 0;
    const int h = layout.h;

    // 2, 3. The plot area; never narrower or lower than a pixel, so the
    // pixel-to-value transforms have something to divide by.
    m_plotTop = rc.y() + 3 * h / 2;
    m_plotBottom = std::max(rc.y() + rc.height() - 2 * h - layout.hScrollHeight, m_plotTop + 1);
    m_plotLeft = rc.x() + 4 * h;
    m_plotRight = std::max(rc.x() + rc.width() - (m_showPlot2 ? 4 * h : 4 * h / 3) - layout.w, m_plotLeft + 1);

    // 5. The scroll bars follow the plot on the screen only.
    if (onScreen && !printing)
        PlaceScrollBars(rc, layout.w, layout.scrollExtent);

    // 1 to 13: everything but the traces. On a raster device the picture of
    // these is kept and copied while nothing it shows has changed, as
    // between two measurements with the same views.
    if (!printing && CanKeepFrame(painter))
        DrawKeptFrame(painter, rc, background, layout);
    else
        DrawFrame(painter, rc, background, layout);

    // 14.
    DrawTraces(painter, false);
    painter.restore();
}

bool CPlotChart::CanKeepFrame(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform transform = painter.deviceTransform();
    // The copy lands on whole pixels only under a whole-pixel shift.
    return engine && engine->type() == QPaintEngine::Raster && transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::floor(transform.dx()) && transform.dy() == std::floor(transform.dy()) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0;
}

void CPlotChart::DrawKeptFrame(QPainter& painter, const QRect& rc, const QColor& background, const FrameLayout& layout)
{
    const QPaintDevice* device = painter.device();
    // Drawn on an opaque image of the target's kind, so text is blended the
    // way it would be on the target.
    QImage::Format format = QImage::Format_RGB32;
    if (device && device->devType() == QInternal::Image &&
        static_cast<const QImage*>(device)->format() == QImage::Format_ARGB32_Premultiplied)
        format = QImage::Format_ARGB32_Premultiplied;
    FrameKey key{rc.size(),
                 format,
                 background.rgba(),
                 device ? device->logicalDpiX() : 96,
                 device ? device->logicalDpiY() : 96,
                 layout.scrollExtent,
                 m_title,
                 m_xTitle,
                 m_plot1Title,
                 m_plot2Title,
                 m_xUnit,
                 m_xDigits,
                 m_y1Digits,
                 m_y2Digits,
                 m_textColor.rgba(),
                 m_showPlot1,
                 m_showPlot2,
                 m_showHScroll,
                 m_showVScroll,
                 m_highlight,
                 {m_viewX.min, m_viewX.max, m_viewY1.min, m_viewY1.max, m_viewY2.min, m_viewY2.max}};
    if (m_frame.isNull() || !(key == m_frameKey)) {
        m_frame = QImage(rc.size(), format);
        m_frame.setDotsPerMeterX(qRound(key.dpiX / 0.0254));
        m_frame.setDotsPerMeterY(qRound(key.dpiY / 0.0254));
        m_frame.fill(background);
        // The layout is in the target's coordinates.
        const int plotLeft = m_plotLeft, plotTop = m_plotTop, plotRight = m_plotRight, plotBottom = m_plotBottom;
        {
            QPainter framePainter(&m_frame);
            framePainter.translate(-rc.topLeft());
            framePainter.setRenderHint(QPainter::Antialiasing, false);
            DrawFrame(framePainter, rc, background, layout);
        }
        m_plotLeft = plotLeft, m_plotTop = plotTop, m_plotRight = plotRight, m_plotBottom = plotBottom;
        m_frameKey = std::move(key);
    }
    // Every pixel of the picture is opaque, so copying it is what drawing
    // it over the target would give, without the blending.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rc.topLeft(), m_frame);
    painter.setCompositionMode(mode);
}

void CPlotChart::DrawFrame(QPainter& painter, const QRect& rc, const QColor& background, const FrameLayout& layout)
{
    const bool printing = m_printing;
    const int w = layout.w;
    // 1. The chart's rectangle.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(background);
    painter.drawRect(rc.x(), rc.y(), rc.width() - 1, rc.height() - 1);

    // 4. The plot's outline (the background is already there), and the
    // highlight frame just inside it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_plotLeft, m_plotTop, m_plotRight - m_plotLeft - 1, m_plotBottom - m_plotTop - 1);
    if (m_highlight) {
        painter.drawRect(m_plotLeft + 2, m_plotTop + 2, m_plotRight - m_plotLeft - 5, m_plotBottom - m_plotTop - 5);
        painter.drawRect(m_plotLeft + 3, m_plotTop + 3, m_plotRight - m_plotLeft - 7, m_plotBottom - m_plotTop - 7);
    }

    // 6, 7. The chart title.
    const QFont titleFont = ChartFont(layout.h, painter.device());
    DrawTarget target{printing, w, 0, 0, ChartFont(layout.labelHeight, painter.device()),
                      QPen(printing ? QColor(Qt::black) : kScreenGrid, 0, Qt::DotLine)};
    painter.setPen(m_textColor);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(titleFont);
    const int centre = rc.x() + (rc.width() + w) / 2;
    DrawText(painter, m_title, centre, m_plotTop, Vertical::Bottom, Horizontal::Centre);

    // 8, 9. The x-axis title under the x labels.
    painter.setFont(target.labelFont);
    const QFontMetrics labelMetrics = painter.fontMetrics();
    target.xLabelTop = m_plotBottom + 3 + layout.hScrollHeight;
    DrawText(painter, m_xTitle, centre, target.xLabelTop + labelMetrics.height(), Vertical::Top,
                Horizontal::Centre);
    target.halfLabelHeight = labelMetrics.height() / 2;

    // 10 to 13.
    DrawXAxis(painter, target);
    if (m_showPlot1)
        DrawPlot1Axis(painter, target);
    if (m_showPlot2)
        DrawPlot2Axis(painter, target);
}

void CPlotChart::PlaceScrollBars(const QRect& rc, int vScrollWidth, int hScrollHeight)
{
    if (m_hScroll) {
        m_hScroll->setGeometry(rc.x(), m_plotBottom, rc.width(), hScrollHeight);
        m_hScroll->setVisible(m_visible && m_showHScroll);
    }
    if (m_vScroll) {
        // Beside the plot area, as high as it is.
        m_vScroll->setGeometry(m_plotRight, m_plotTop, vScrollWidth, m_plotBottom - m_plotTop);
        m_vScroll->setVisible(m_visible && m_showVScroll);
    }
}

void CPlotChart::DrawXAxis(QPainter& painter, const DrawTarget& target)
{
    const double step = m_viewX.Span() / kDivisions;
    const int gridTop = YToPixel(m_viewY1.max);
    const int gridBottom = YToPixel(m_viewY1.min);
    double x = m_viewX.min;
    // No tolerance at the right end; the count bound keeps a step that is
    // lost in rounding from looping for ever.
    for (int k = 0; k <= kDivisions && x <= m_viewX.max; ++k, x += step) {
        const int px = XToPixel(x);
        painter.setPen(m_textColor);
        DrawText(painter, FormatValue(x, m_xDigits, m_xUnit), px, target.xLabelTop, Vertical::Top,
                    Horizontal::Centre);
        if (m_viewX.min < x && x < m_viewX.max) {
            painter.setPen(target.gridPen);
            painter.drawLine(px, gridBottom, px, gridTop);
        }
    }
}

void CPlotChart::DrawPlot1Axis(QPainter& painter, const DrawTarget& target)
{
    const int axisX = XToPixel(m_viewX.min);
    const int hh = target.halfLabelHeight;
    painter.setPen(m_textColor);
    DrawText(painter, m_plot1Title, axisX, YToPixel(m_viewY1.max) - hh, Vertical::Bottom, Horizontal::Centre);
    const double step = m_viewY1.Span() / kDivisions;
    const double last = m_viewY1.max + step * kLabelTolerance;
    double y = m_viewY1.min;
    for (int k = 0; k <= kDivisions && y <= last; ++k, y += step) {
        const int py = YToPixel(y);
        painter.setPen(m_textColor);
        DrawText(painter, FormatValue(y, m_y1Digits, " "), axisX, py + hh, Vertical::Bottom, Horizontal::Right);
        if (m_viewY1.min < y && y < m_viewY1.max) {
            painter.setPen(target.gridPen);
            painter.drawLine(m_plotLeft, py, m_plotRight - 1, py);
        }
    }
}

void CPlotChart::DrawPlot2Axis(QPainter& painter, const DrawTarget& target)
{
    const int axisX = XToPixel(m_viewX.max);
    const int hh = target.halfLabelHeight;
    painter.setPen(Qt::red);
    DrawText(painter, m_plot2Title, axisX, Y2ToPixel(m_viewY2.max) - hh, Vertical::Bottom, Horizontal::Centre);
    const double step = m_viewY2.Span() / kDivisions;
    const double last = m_viewY2.max + step * kLabelTolerance;
    double y = m_viewY2.min;
    for (int k = 0; k <= kDivisions && y <= last; ++k, y += step) {
        const int py = Y2ToPixel(y);
        painter.setPen(Qt::red);
        DrawText(painter, FormatValue(y, m_y2Digits, ""), axisX + target.vScrollWidth + 2, py + hh,
                    Vertical::Bottom, Horizontal::Left);
        // Plot 1's grid serves both plots when it is shown.
        if (!m_showPlot1 && m_viewY2.min < y && y < m_viewY2.max) {
            painter.setPen(target.gridPen);
            painter.drawLine(m_plotLeft, py, m_plotRight - 1, py);
        }
    }
}
