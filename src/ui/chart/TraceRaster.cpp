#include "ui/chart/TraceRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kHalfPixel = 32; // in 26.6 fixed point

// a / b in 16.16 fixed point, where a and b are 26.6.
int64_t FixedDivide(int64_t a, int64_t b) { return (a * 65536) / b; }

bool IsIntegral(qreal value) { return value == std::floor(value) && std::abs(value) < (1 << 20); }

} // namespace

std::optional<CTraceRaster> CTraceRaster::ForPainter(QPainter& painter, const QRect& clip, const QColor& colour)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached() || image->bytesPerLine() % 4 != 0)
        return std::nullopt;
    if (painter.testRenderHint(QPainter::Antialiasing) || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0 || colour.alpha() != 255)
        return std::nullopt;
    // Only a whole-pixel shift between the chart's coordinates and the image's.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || !IsIntegral(transform.dx()) || !IsIntegral(transform.dy()))
        return std::nullopt;
    const QPoint offset(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    const QRect deviceRect = image->rect();
    if (deviceRect.width() > kMaximumExtent || deviceRect.height() > kMaximumExtent)
        return std::nullopt;
    const QRect deviceClip = clip.translated(offset) & deviceRect;
    // The premultiplied opaque colour is the pixel value on both formats.
    return CTraceRaster(reinterpret_cast<uint32_t*>(image->bits()), static_cast<int>(image->bytesPerLine() / 4),
                        deviceRect, deviceClip, offset, colour.rgba());
}

bool CTraceRaster::Polyline(const QPoint* points, int count)
{
    if (count < 2)
        return true;
    // A polyline that ends where it began is drawn as a closed outline, and
    // the engine's handling of a repeated point is its own: both are left
    // to it (the chart's traces have neither).
    if (points[0] == points[count - 1])
        return false;
    for (int i = 0; i < count; ++i)
        if (!m_device.contains(points[i] + m_offset) || (i > 0 && points[i] == points[i - 1]))
            return false;
    m_lastPixel = {kNoPixel, kNoPixel};
    m_lastDirection = LeftToRight;
    m_lastAxisAligned = false;
    for (int i = 1; i < count; ++i) {
        int caps = i == 1 ? CapBegin : NoCaps;
        if (i == count - 1)
            caps |= CapEnd;
        const QPoint from = points[i - 1] + m_offset;
        const QPoint to = points[i] + m_offset;
        Segment(from.x(), from.y(), to.x(), to.y(), caps);
    }
    return true;
}

namespace {

int SwapCaps(int caps) { return ((caps & 1) << 1) | ((caps & 2) >> 1); }

} // namespace

void CTraceRaster::Segment(int x1, int y1, int x2, int y2, int caps)
{
    if (std::abs(x2 - x1) < std::abs(y2 - y1))
        Walk<true>(x1, y1, x2, y2, caps);
    else
        Walk<false>(x1, y1, x2, y2, caps);
}

// One segment, walked along its major axis: "along" is the major axis (y
// for a steep segment), "across" the other; positions are 26.6 fixed point,
// the across position during the walk 16.16. The image is at most
// kMaximumExtent pixels each way, so every product fits in 32 bits.
template <bool Steep>
void CTraceRaster::Walk(int x1Pixels, int y1Pixels, int x2Pixels, int y2Pixels, int caps)
{
    int along1 = 64 * (Steep ? y1Pixels : x1Pixels);
    int along2 = 64 * (Steep ? y2Pixels : x2Pixels);
    int across1 = 64 * (Steep ? x1Pixels : y1Pixels);
    int across2 = 64 * (Steep ? x2Pixels : y2Pixels);
    constexpr int forward = Steep ? TopToBottom : LeftToRight;
    constexpr int backward = Steep ? BottomToTop : RightToLeft;

    int direction = forward;
    bool swapped = false;
    if (along1 > along2) {
        swapped = true;
        std::swap(along1, along2);
        std::swap(across1, across2);
        caps = SwapCaps(caps);
        direction = backward;
    }
    const int increment = static_cast<int>(FixedDivide(across2 - across1, along2 - along1));
    int across = across1 * 1024;
    // Reversing along the same axis caps the joint.
    if ((m_lastDirection ^ (forward | backward)) == direction)
        caps |= swapped ? CapEnd : CapBegin;
    if (caps & CapBegin) {
        along1 -= kHalfPixel;
        across -= increment >> 1;
    }
    if (caps & CapEnd)
        along2 += kHalfPixel;

    int step = (along1 + kHalfPixel) >> 6;
    int stop = (along2 + kHalfPixel) >> 6;
    const int round = increment > 0 ? kHalfPixel : 0;
    // A begin cap that rounded back onto the pixel before the previous
    // segment's last one starts a pixel later.
    if ((caps & CapBegin) && (Steep ? m_lastPixel.y : m_lastPixel.x) == step + 1)
        ++step;
    if (step == stop)
        return;
    across += (((step << 6) + round - along1) * increment) >> 6;

    const auto toPixel = [](int alongPixel, int acrossFixed) {
        return Steep ? Pixel{acrossFixed >> 16, alongPixel} : Pixel{alongPixel, acrossFixed >> 16};
    };
    Pixel first = toPixel(step, across);
    Pixel last = toPixel(stop - 1, across + (stop - step - 1) * increment);
    if (swapped)
        std::swap(first, last);

    const bool axisAligned = std::abs(increment) < (1 << 14);
    if (m_lastPixel.x > kNoPixel) {
        if (first.x == m_lastPixel.x && first.y == m_lastPixel.y) {
            // The joint pixel is the previous segment's.
            if (swapped) {
                --stop;
            } else {
                ++step;
                across += increment;
            }
        } else if (m_lastDirection != direction &&
                   ((axisAligned && m_lastAxisAligned && m_lastPixel.x != first.x && m_lastPixel.y != first.y) ||
                    std::abs(m_lastPixel.x - first.x) > 1 || std::abs(m_lastPixel.y - first.y) > 1)) {
            // A turn would leave a gap: one more pixel closes it.
            if (swapped) {
                ++stop;
            } else {
                --step;
                across -= increment;
            }
        } else if (m_lastDirection == direction && std::abs(m_lastPixel.x - first.x) <= 1 &&
                   std::abs(m_lastPixel.y - first.y) > 1) {
            // Going on the same way after a jump across: the walk shifts by
            // half a step.
            across += increment >> 1;
            last = swapped ? toPixel(step, across) : toPixel(stop - 1, across + (stop - step - 1) * increment);
        }
    }
    m_lastDirection = direction;
    m_lastAxisAligned = axisAligned;
    m_lastPixel = last;

    // The walk always sets at least one pixel.
    do {
        const Pixel pixel = toPixel(step, across);
        if (static_cast<unsigned>(pixel.x - m_clip.left()) < m_clipWidth &&
            static_cast<unsigned>(pixel.y - m_clip.top()) < m_clipHeight)
            m_pixels[pixel.y * m_pixelsPerLine + pixel.x] = m_colour;
        across += increment;
    } while (++step < stop);
}
