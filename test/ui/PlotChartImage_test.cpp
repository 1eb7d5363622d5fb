// The chart's picture held fixed: each scene drawn now against the picture
// kept in test/data/chart/, pixel for pixel. The pictures were drawn by the
// chart before its traces went straight into the image and before its
// layout was kept between repaints, so any change in what the user sees
// shows here. (ACSRC_WRITE_CHART_PICTURES=1 rewrites them after a change
// that is meant to alter the picture.)
//
// The direct trace raster is also held to the paint engine on random
// polylines, so the pictures above are not the only shapes it is known to
// get right.
#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "ChartScenes.h"
#include "GuiTestApplication.h"
#include "ui/chart/TraceRaster.h"
#include "TestBuildPaths.h"

namespace {

QString PicturePath(const std::string& name)
{
    return QString::fromStdString(std::string(ACSRC_CHART_PICTURES) + "/" + name + ".png");
}

// The differing pixels and the box around them.
struct Difference {
    int count = 0;
    QRect box;
};

Difference Compare(const QImage& actual, const QImage& expected)
{
    Difference difference;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            if ((a[x] & 0xFFFFFF) != (e[x] & 0xFFFFFF)) {
                ++difference.count;
                difference.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return difference;
}

class ChartPicture : public testing::TestWithParam<ChartScene> {
protected:
    ChartPicture() { GuiTestApplication(); }
};

TEST_P(ChartPicture, MatchesTheKeptPicture)
{
    const ChartScene& scene = GetParam();
    const QImage actual = chart_scenes::Render(scene);
    if (qEnvironmentVariableIntValue("ACSRC_WRITE_CHART_PICTURES") == 1) {
        ASSERT_TRUE(actual.save(PicturePath(scene.name)));
        GTEST_SKIP() << "rewrote " << scene.name;
    }
    const QImage expected = QImage(PicturePath(scene.name)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << PicturePath(scene.name).toStdString();
    ASSERT_EQ(actual.size(), expected.size());
    const Difference difference = Compare(actual, expected);
    if (difference.count != 0)
        actual.save(QStringLiteral("%1/%2-actual.png").arg(QString::fromLatin1(qgetenv("TMPDIR").isEmpty() ? "/tmp" : qgetenv("TMPDIR")),
                                                          QString::fromStdString(scene.name)));
    EXPECT_EQ(difference.count, 0) << "within x " << difference.box.left() << ".." << difference.box.right() << ", y "
                                   << difference.box.top() << ".." << difference.box.bottom();
}

INSTANTIATE_TEST_SUITE_P(Scenes, ChartPicture, testing::ValuesIn(chart_scenes::All()),
                         [](const testing::TestParamInfo<ChartScene>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Random polylines of the kinds a trace is made of (one-column steps with
// long vertical strokes, turns, reversals, flat runs) and of any other
// kind, drawn by the raster and by the painter with the chart's pen.
TEST(TraceRaster, DrawsThePaintersPixelsOnRandomPolylines)
{
    GuiTestApplication();
    std::mt19937 random(20);
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    const QRect clip(10, 8, 130, 100);
    for (int trial = 0; trial < 3000; ++trial) {
        const int count = 2 + static_cast<int>(random() % 12);
        std::vector<QPoint> points;
        QPoint point(static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight));
        for (int i = 0; i < count; ++i) {
            points.push_back(point);
            const int kind = static_cast<int>(random() % 4);
            const int dx = kind == 0 ? 1 : kind == 1 ? 0 : static_cast<int>(random() % 41) - 20;
            const int dy = kind == 3 ? 0 : static_cast<int>(random() % 61) - 30;
            point = QPoint(std::clamp(point.x() + dx, 0, kWidth - 1), std::clamp(point.y() + dy, 0, kHeight - 1));
        }
        QImage byPainter(kWidth, kHeight, QImage::Format_RGB32);
        byPainter.fill(Qt::white);
        QImage byRaster = byPainter.copy();
        const QColor colour(0, 0, 255);
        {
            QPainter painter(&byPainter);
            painter.setClipRect(clip);
            painter.setPen(QPen(colour, 0));
            painter.drawPolyline(points.data(), count);
        }
        bool drawn = false;
        {
            QPainter painter(&byRaster);
            painter.setClipRect(clip);
            std::optional<CTraceRaster> raster = CTraceRaster::ForPainter(painter, clip, colour);
            ASSERT_TRUE(raster.has_value());
            drawn = raster->Polyline(points.data(), count);
            if (!drawn) {
                painter.setPen(QPen(colour, 0));
                painter.drawPolyline(points.data(), count);
            }
        }
        const Difference difference = Compare(byRaster, byPainter);
        if (difference.count != 0) {
            std::string polyline;
            for (const QPoint& p : points)
                polyline += " (" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
            FAIL() << "trial " << trial << (drawn ? "" : " (left to the painter)") << ":" << polyline
                   << "; pixels differ within x " << difference.box.left() << ".." << difference.box.right() << ", y "
                   << difference.box.top() << ".." << difference.box.bottom();
        }
    }
}

// Where the pixels could differ, the raster declines and the chart draws
// through the painter.
TEST(TraceRaster, DeclinesWhatItCannotDrawExactly)
{
    GuiTestApplication();
    const QColor blue(0, 0, 255);
    const QRect clip(0, 0, 50, 50);
    struct Case {
        const char* what;
        QImage::Format format;
        std::function<void(QPainter&)> set;
        QColor colour;
    };
    const Case cases[] = {
        {"antialiasing", QImage::Format_RGB32, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }, blue},
        {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); }, blue},
        {"half-pixel shift", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); }, blue},
        {"translucent pen", QImage::Format_RGB32, [](QPainter&) {}, QColor(0, 0, 255, 128)},
        {"opacity", QImage::Format_RGB32, [](QPainter& p) { p.setOpacity(0.5); }, blue},
        {"composition", QImage::Format_RGB32, [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); },
         blue},
        {"16-bit image", QImage::Format_RGB16, [](QPainter&) {}, blue},
    };
    for (const Case& c : cases) {
        QImage image(64, 64, c.format);
        QPainter painter(&image);
        c.set(painter);
        EXPECT_FALSE(CTraceRaster::ForPainter(painter, clip, c.colour).has_value()) << c.what;
    }
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.translate(3, -2);
    std::optional<CTraceRaster> raster = CTraceRaster::ForPainter(painter, clip, blue);
    ASSERT_TRUE(raster.has_value());
    const QPoint offImage[] = {{10, 10}, {20, 1}};    // (20, -1) on the image
    const QPoint closed[] = {{10, 10}, {20, 20}, {10, 10}};
    const QPoint repeated[] = {{10, 10}, {10, 10}, {20, 20}};
    EXPECT_FALSE(raster->Polyline(offImage, 2));
    EXPECT_FALSE(raster->Polyline(closed, 3));
    EXPECT_FALSE(raster->Polyline(repeated, 3));
}

} // namespace
