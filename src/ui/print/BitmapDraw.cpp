/*
 * Converts a decoded bitmap pixel by pixel into a 32-bit QImage, then draws it scaled into the
 * target rectangle.
 */
#include "ui/print/BitmapDraw.h"

#include <QPainter>

QImage ToQImage(const BitmapImage& image)
{
    QImage result(image.width, image.height, QImage::Format_RGB32);
    // A size QImage cannot allocate gives a null image, which DrawBitmap then skips.
    if (result.isNull())
        return result;
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width; ++x)
            line[x] = 0xFF000000u | image.PixelAt(x, y);
    }
    return result;
}

void DrawBitmap(QPainter& painter, const QRect& target, const BitmapImage& image)
{
    const QImage picture = ToQImage(image);
    if (picture.isNull() || target.isEmpty())
        return;
    painter.drawImage(target, picture);
}
