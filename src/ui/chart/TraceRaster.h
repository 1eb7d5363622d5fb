#pragma once
// Draws the chart's trace polylines straight into the pixels of a 32-bit
// image, bypassing the paint engine's general path set-up, which costs far
// more than the few pixels of each short segment a dense trace is made of.
//
// The pixels are the raster paint engine's own for the only case this is
// used for: a one-pixel (cosmetic) solid opaque pen with square caps, no
// antialiasing, source-over onto an RGB32 or premultiplied ARGB32 image, a
// rectangular clip, and integer points that lie on the image. That engine
// walks each segment in 26.6 fixed point along its major axis, leaves out
// the pixel a segment shares with the one before, puts back the pixel that
// would leave a gap where a polyline turns, and adds half a pixel at the
// ends of the polyline and where it reverses its direction. The tests hold
// this class to the engine pixel for pixel on random polylines.
//
// For anything else ForPainter gives nothing and the caller draws through
// the painter.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

class QPainter;

class CTraceRaster {
public:
    // A raster for the painter's current state with a one-pixel pen of
    // colour, clipped to clip (logical coordinates), when the painter draws
    // on an image this class can draw on exactly; otherwise nothing.
    static std::optional<CTraceRaster> ForPainter(QPainter& painter, const QRect& clip, const QColor& colour);

    // Draws the polyline; false (nothing drawn) when a point is off the
    // image, a point repeats the one before or the polyline closes on
    // itself, which the caller then draws through the painter.
    bool Polyline(const QPoint* points, int count);

private:
    CTraceRaster(uint32_t* pixels, int pixelsPerLine, QRect device, QRect clip, QPoint offset, uint32_t colour)
        : m_pixels(pixels), m_pixelsPerLine(pixelsPerLine), m_device(device), m_clip(clip),
          m_clipWidth(static_cast<unsigned>(std::max(clip.width(), 0))),
          m_clipHeight(static_cast<unsigned>(std::max(clip.height(), 0))), m_offset(offset), m_colour(colour)
    {
    }
    enum Direction : int { TopToBottom = 1, BottomToTop = 2, LeftToRight = 4, RightToLeft = 8 };
    enum Caps : int { NoCaps = 0, CapBegin = 1, CapEnd = 2 };
    struct Pixel {
        int x;
        int y;
    };
    // Images up to this size each way keep the fixed-point walk in 32 bits.
    static constexpr int kMaximumExtent = 16384;
    void Segment(int x1, int y1, int x2, int y2, int caps);
    template <bool Steep>
    void Walk(int x1, int y1, int x2, int y2, int caps);

    uint32_t* m_pixels;
    int m_pixelsPerLine;
    QRect m_device;
    QRect m_clip; // device pixels
    unsigned m_clipWidth;
    unsigned m_clipHeight;
    QPoint m_offset; // logical to device
    uint32_t m_colour;
    // The walk's memory from one segment to the next.
    static constexpr int kNoPixel = INT_MIN;
    Pixel m_lastPixel{kNoPixel, kNoPixel};
    int m_lastDirection = LeftToRight;
    bool m_lastAxisAligned = false;
};
