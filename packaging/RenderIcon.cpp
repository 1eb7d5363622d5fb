// Renders the program's SVG icon to a square PNG: render-icon SVG SIZE OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: render-icon SVG SIZE OUT.png\n");
        return 2;
    }
    // Set before QGuiApplication is built, so rendering needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    // A non-numeric SIZE converts to 0 and is refused below.
    const int size = QByteArray(argv[2]).toInt();
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "render-icon: cannot render %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised, so it is cleared to keep uncovered pixels transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The SVG is scaled to fill the whole square.
    renderer.render(&painter);
    // Ending the painter before saving completes the drawing.
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
