/*
 * Paints the two fixed-size explanatory diagrams with QPainter. Each paintEvent clears the canvas
 * with PrepareCanvas, places its time boundaries as fractions of the width between a left margin
 * and a 12-pixel right margin, and draws the output sine through DrawSignal with lambdas for
 * amplitude and offset. It then labels the levels with text and the time spans with DrawTick and
 * DrawSpan. Colours come from the palette, except the blue signal and the red dashed reference.
 */
#include "tests/BuilderPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace {

// Used only for the sine's phase in DrawSignal.
constexpr double kPi = 3.14159265358979323846;

// A horizontal dimension line between x0 and x1 at y with arrow heads and
// its name centred above it.
void DrawSpan(QPainter& p, double x0, double x1, double y, const QString& name)
{
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    const double head = 4;
    p.drawLine(QPointF(x0, y), QPointF(x0 + head, y - head / 2));
    p.drawLine(QPointF(x0, y), QPointF(x0 + head, y + head / 2));
    p.drawLine(QPointF(x1, y), QPointF(x1 - head, y - head / 2));
    p.drawLine(QPointF(x1, y), QPointF(x1 - head, y + head / 2));
    // The text box reaches 20 pixels past each end, so a name wider than a short span still shows
    // centred and unclipped; it sits one pixel above the line.
    const QRectF box(x0 - 20, y - p.fontMetrics().height() - 1, x1 - x0 + 40, p.fontMetrics().height());
    p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, name);
}

// A vertical marker from y0 to y1 at x.
void DrawTick(QPainter& p, double x, double y0, double y1)
{
    // The current pen is copied so the tick keeps its colour; save and restore keep the dotted
    // style from leaking into later drawing.
    QPen pen = p.pen();
    pen.setStyle(Qt::DotLine);
    p.save();
    p.setPen(pen);
    p.drawLine(QPointF(x, y0), QPointF(x, y1));
    p.restore();
}

// The sine of the output over [x0, x1] with the given envelope (amplitude in
// pixels) about the centre line.
void DrawSignal(QPainter& p, double x0, double x1, double centre, double cyclePixels,
                const std::function<double(double)>& amplitudeAt, const std::function<double(double)>& offsetAt)
{
    QPainterPath path;
    // Points are taken every half pixel. The phase runs from x0, so the wave starts on its offset
    // line, and cyclePixels is one period: with 14, x0 + 3.5 is a quarter cycle, sin is 1 and y =
    // centre - offset - amplitude.
    for (double x = x0; x <= x1; x += 0.5) {
        const double y = centre - offsetAt(x) - amplitudeAt(x) * std::sin(2 * kPi * (x - x0) / cyclePixels);
        // The exact comparison holds on the first pass only, since x starts equal to x0 and then
        // only grows.
        if (x == x0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.drawPath(path);
}

void PrepareCanvas(QPainter& p, const QWidget& widget)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(widget.rect(), widget.palette().base());
    p.setPen(widget.palette().mid().color());
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the border inside
    // the widget.
    p.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

} // namespace

CSurgeSagPicture::CSurgeSagPicture(QWidget* parent) : QWidget(parent)
{
    // The size hint becomes the minimum and the policy is fixed, so the picture keeps 340 by 170
    // pixels.
    setMinimumSize(sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CSurgeSagPicture::sizeHint() const { return {340, 170}; }

void CSurgeSagPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PrepareCanvas(p, *this);
    const QColor ink = palette().text().color();
    const double w = width();
    const double h = height();
    // With a height of 170: centre 76.5, full amplitude 54.4, sag amplitude 24.48.
    const double centre = h * 0.45;
    const double full = h * 0.32; // amplitude at V
    const double sag = full * 0.45; // amplitude at Vs
    const double left = 30;
    const double right = w - 12;
    // Boundaries: V, ramp T1, hold T2, ramp T3, V.
    const double a = left + (right - left) * 0.18;
    const double b = left + (right - left) * 0.32;
    const double c = left + (right - left) * 0.66;
    const double d = left + (right - left) * 0.80;
    // Full outside [a, d], a straight ramp down over [a, b], the sag level over [b, c] and a ramp
    // back up over [c, d].
    const auto envelope = [=](double x) {
        if (x < a || x > d)
            return full;
        if (x < b)
            return full + (sag - full) * (x - a) / (b - a);
        if (x <= c)
            return sag;
        return sag + (full - sag) * (x - c) / (d - c);
    };
    // The zero line and the envelope.
    p.setPen(QPen(palette().mid().color(), 1));
    p.drawLine(QPointF(left, centre), QPointF(right, centre));
    p.setPen(QPen(QColor(0, 90, 200), 1.4));
    // A 14-pixel period on the centre line with no offset.
    DrawSignal(p, left, right, centre, 14, envelope, [](double) { return 0.0; });
    p.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
    // The dashed envelope traces only the upper edge of the wave, in one-pixel steps.
    QPainterPath top;
    top.moveTo(left, centre - full);
    for (double x = left; x <= right; x += 1)
        top.lineTo(x, centre - envelope(x));
    p.drawPath(top);

    p.setPen(ink);
    // "V" is right-aligned in the left margin at the full amplitude's height.
    p.drawText(QRectF(2, centre - full - 8, left - 4, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("V"));
    p.drawText(QRectF(b - 2, centre - sag - 18, c - b, 16), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Vs"));
    // Each boundary gets a dotted line from the full level down to the span row.
    for (const double x : {a, b, c, d})
        DrawTick(p, x, centre - full, h - 6);
    const double row = h - 8;
    DrawSpan(p, a, b, row, QStringLiteral("T1"));
    DrawSpan(p, b, c, row, QStringLiteral("T2"));
    DrawSpan(p, c, d, row, QStringLiteral("T3"));
}

CRingSignalPicture::CRingSignalPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CRingSignalPicture::sizeHint() const { return {340, 170}; }

void CRingSignalPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PrepareCanvas(p, *this);
    const QColor ink = palette().text().color();
    const double w = width();
    const double h = height();
    // With a height of 170: zero line at 136, dc level 54.4 above it, ring amplitude 34.
    const double zero = h * 0.80;  // 0 V
    const double dc = h * 0.32;    // Vdc above 0 V
    const double ring = h * 0.20;  // Vr amplitude
    const double left = 40;
    const double right = w - 12;
    // Toff, Ton, Toff, Ton.
    const double span = (right - left) / 4;
    const auto on = [=](double x) {
        // The integer quarter index decides: x = 120 gives (120 - 40) / 72 = 1, odd, so the ring
        // is on; x = right gives 4, even, so off.
        const int part = static_cast<int>((x - left) / span);
        return part % 2 == 1;
    };
    p.setPen(QPen(palette().mid().color(), 1));
    p.drawLine(QPointF(left, zero), QPointF(right, zero));
    p.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
    p.drawLine(QPointF(left, zero - dc), QPointF(right, zero - dc));
    p.setPen(QPen(QColor(0, 90, 200), 1.4));
    // A period of a quarter span puts four cycles in each Ton. The constant offset lifts the wave
    // onto the dc level, and the zero amplitude in Toff leaves a flat line there.
    DrawSignal(p, left, right, zero, span / 4.0, [=](double x) { return on(x) ? ring : 0.0; },
               [=](double) { return dc; });

    p.setPen(ink);
    p.drawText(QRectF(2, zero - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    // Vdc: from 0 V up to the dc level.
    const double vdcX = left + span * 0.5;
    p.drawLine(QPointF(vdcX, zero), QPointF(vdcX, zero - dc));
    p.drawText(QRectF(vdcX + 4, zero - dc / 2 - 8, 40, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vdc"));
    // Vr: the amplitude of the ring signal above the dc level.
    const double vrX = left + span * 1.0 + span / 16.0;
    p.drawLine(QPointF(vrX, zero - dc), QPointF(vrX, zero - dc - ring));
    p.drawText(QRectF(2, zero - dc - ring - 8, left - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Vr"));
    // The ticks mark both ends of the first Ton and the start of the picture at the dc level.
    DrawTick(p, left + span, zero - dc - ring, h - 4);
    DrawTick(p, left + 2 * span, zero - dc - ring, h - 4);
    DrawTick(p, left, zero - dc, h - 4);
    const double row = h - 6;
    // Only the first Toff and Ton are dimensioned; the second pair repeats them.
    DrawSpan(p, left, left + span, row, QStringLiteral("Toff"));
    DrawSpan(p, left + span, left + 2 * span, row, QStringLiteral("Ton"));
}
