#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>

#include "ShellCommand.h"

#include "GuiTestApplication.h"
#include "ui/print/BitmapDraw.h"
#include "ui/print/PrintPage.h"

namespace {

// A page of 7.5 x 10 printable inches at 100 pixels per inch: in the scaled
// mode one vertical page unit is one pixel (1/100 inch).
class PrintPageTest : public testing::Test {
protected:
    PrintPageTest() : m_image(750, 1000, QImage::Format_RGB32)
    {
        GuiTestApplication();
        m_image.setDotsPerMeterX(3937);
        m_image.setDotsPerMeterY(3937);
        m_image.fill(Qt::white);
        m_painter.begin(&m_image);
    }
    ~PrintPageTest() override { m_painter.end(); }

    // Dark pixels in the rows from top to bottom (pixels).
    int DarkPixels(int top, int bottom)
    {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < m_image.width(); ++x)
                dark += qGray(m_image.pixel(x, y)) < 128;
        return dark;
    }

    QImage m_image;
    QPainter m_painter;
};

TEST_F(PrintPageTest, InchesAndPageUnits)
{
    CPrintPage scaled(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    CPrintPage device(0, 0, 750, 1000, &m_painter, PRINT_DEVICE);
    CPrintPage other(0, 0, 750, 1000, &m_painter, 3);
    struct Case {
        double inches;
        int scaledX, scaledY, deviceX;
    };
    const Case cases[] = {
        {1.0, 133, 100, 100}, {0.5, 66, 50, 50}, {1.5, 200, 150, 150}, {0.0, 0, 0, 0}, {-2.0, 0, 0, 0}, {0.06, 8, 6, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaled.ToUnitsX(c.inches), c.scaledX) << c.inches;
        EXPECT_EQ(scaled.ToUnitsY(c.inches), c.scaledY) << c.inches;
        EXPECT_EQ(device.ToUnitsX(c.inches), c.deviceX) << c.inches;
        EXPECT_EQ(device.ToUnitsY(c.inches), c.deviceX) << c.inches;
    }
    EXPECT_DOUBLE_EQ(scaled.ToInchesY(100), 1.0);
    EXPECT_DOUBLE_EQ(scaled.ToInchesX(200), 1.5);
    EXPECT_EQ(other.Mode(), PRINT_DEVICE);
    EXPECT_EQ(scaled.State().right, 1000);
    EXPECT_EQ(device.State().right, 750);
    // Point sizes are vertical: 10 points are 0.139 inch, 13 units.
    EXPECT_EQ(scaled.PointsToUnitsY(10), 13);
}

TEST_F(PrintPageTest, PrintTextReturnsTheBottomOfTheTextAndAddsLineSpacing)
{
    CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    page.SetFontFace("Arial");
    const double row = page.PrintText(0.5, 0.0, 0x20, 10, "%s", "Single spaced");
    EXPECT_EQ(page.State().lastTop, 50);
    EXPECT_GT(page.State().lastBottom, 60);
    EXPECT_DOUBLE_EQ(row, page.ToInchesY(page.State().lastBottom));
    EXPECT_GT(DarkPixels(50, page.State().lastBottom), 50);
    EXPECT_EQ(DarkPixels(0, 50), 0);

    // Spacing 1.5 adds trunc(0.5 x 13) units to the same text's bottom.
    EXPECT_DOUBLE_EQ(page.SetLineSpacing(1.5), 1.0);
    EXPECT_DOUBLE_EQ(page.SetLineSpacing(0), 1.5); // ignored
    const double spaced = page.PrintText(0.5, 0.0, 0x20, 10, "%s", "Single spaced");
    EXPECT_NEAR(spaced - row, 0.06, 1e-9);
    // Text that starts below the bottom margin is not drawn: the row given comes back.
    EXPECT_DOUBLE_EQ(page.SetBottomMargin(2.0), 10.0);
    EXPECT_DOUBLE_EQ(page.PrintText(3.0, 0.0, 0x20, 10, "%s", "below") , 3.0 + 0.06);
    EXPECT_EQ(DarkPixels(300, 330), 0);
    EXPECT_DOUBLE_EQ(page.SetBottomMargin(-1), 2.0);
    EXPECT_DOUBLE_EQ(page.SetBottomMargin(0), 10.0);
}

TEST_F(PrintPageTest, FontFaceQueryAndStateStack)
{
    CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    EXPECT_EQ(page.SetFontFace("Arial"), "Times New Roman");
    EXPECT_EQ(page.SetFontFace(nullptr), "Arial");
    EXPECT_EQ(page.State().face, "Arial");
    // Eleven saves keep the ten that fit; extra restores do nothing.
    for (int i = 0; i < 11; ++i) {
        page.SaveState();
        page.State().pointSize = 20 + i;
    }
    for (int i = 0; i < 12; ++i)
        page.RestoreState();
    EXPECT_EQ(page.State().pointSize, 10);
}

TEST_F(PrintPageTest, RegionsStackLinesAndStopAtTheirBottom)
{
    CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    EXPECT_EQ(page.CreateRegion(1.0, 0.0, 10.5, 7.5), nullptr);
    EXPECT_EQ(page.CreateRegion(1.0, 0.0, 2.0, 8.0), nullptr);
    CPrintRegion* region = page.CreateRegion(1.0, 0.0, 1.6, 7.5);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->ContentTop(), 101);
    EXPECT_EQ(region->ContentLeft(), 1);
    region->DrawBorder();
    region->DrawTitle("Summary", 9, 0x90, 0);
    // The framed title spans the region's width; the content starts one unit below it.
    const int titleBottom = region->ContentTop() - 1;
    EXPECT_GT(titleBottom, 105);
    EXPECT_LT(titleBottom, 125);

    std::vector<double> rows{0.0};
    for (int i = 0; i < 10; ++i)
        rows.push_back(page.PrintInRegion(region, rows.back(), 0.06, 0x200, 9, "line %d", i));
    // Rows grow from the content top until a line would start below the
    // region's bottom; from then on the same row comes back.
    EXPECT_GT(rows[1], 0.1);
    EXPECT_LT(rows[1], 0.2);
    EXPECT_GT(rows[2], rows[1]);
    EXPECT_DOUBLE_EQ(rows[10], rows[9]);
    const double last = rows[10];
    EXPECT_LE(page.ToUnitsY(last) + region->ContentTop(), region->Bottom() + page.ToUnitsY(0.2));
    // Without a box the title takes two text heights.
    CPrintRegion* plain = page.CreateRegion(3.0, 0.0, 4.0, 7.5);
    ASSERT_NE(plain, nullptr);
    plain->DrawTitle("Plain", 9, 0x80, 0);
    EXPECT_EQ(plain->ContentTop(), 300 + 2 * page.PointsToUnitsY(9) + 1);
}

TEST_F(PrintPageTest, TablesCompleteTheLastColumnAndSetTheirBottom)
{
    struct Case {
        std::vector<double> widths;
        double lastWidth; // page units after printing
    };
    // The table is 400 units wide; an inch is 133 units across.
    const Case cases[] = {{{1.0, 1.0, 1.0}, 134.0}, {{2.0, 2.0, 2.0}, -132.0}, {{1.0, 1.0, 0.5}, 134.0}};
    for (const Case& c : cases) {
        CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
        CPrintTable table;
        table.UseInches = 1;
        table.EqualWidths = 0;
        table.Columns = 3;
        table.Rows = 4;
        table.Top = 1.0;
        table.Left = 0.0;
        table.Right = 3.0;
        for (int i = 0; i < 3; ++i)
            table.Column[i].width = c.widths[static_cast<size_t>(i)];
        page.PrintTable(table);
        ASSERT_TRUE(table.drawer);
        EXPECT_DOUBLE_EQ(table.Column[2].width, c.lastWidth);
        // 10-point rows are 15 units: a header band and four rows.
        EXPECT_DOUBLE_EQ(table.Bottom, 1.0 + 0.75);
    }
    // A table beyond the right margin is not drawn and its cells print nothing.
    CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    page.SetRightMargin(2.0);
    CPrintTable wide;
    wide.UseInches = 1;
    wide.Top = wide.Bottom = 5.0;
    wide.Right = 3.0;
    page.PrintTable(wide);
    EXPECT_FALSE(wide.drawer);
    EXPECT_DOUBLE_EQ(wide.Bottom, 500.0); // converted in place, never set
    page.PrintTableCell(wide, 0, 0, 10, 0x20, "%s", "never");
    EXPECT_EQ(DarkPixels(495, 560), 0);
}

TEST_F(PrintPageTest, HeaderCellsWithoutTitleAreNumberedAndCellsStayInTheirRows)
{
    const std::string path = testing::TempDir() + "print_page_table.pdf";
    {
        QPdfWriter writer(QString::fromStdString(path));
        QPainter painter(&writer);
        CPrintPage page(0, 0, writer.width(), writer.height(), &painter, PRINT_SCALED);
        page.SetFontFace("Arial");
        CPrintTable table;
        table.UseInches = 1;
        table.Columns = 3;
        table.Rows = 2;
        table.Top = 1.0;
        table.Right = 6.0;
        table.Column[0].title = "Item";
        page.PrintTable(table);
        page.PrintTableCell(table, 0, 0, 8, 0x20, "first %d", 1);
        page.PrintTableCell(table, 1, 2, 8, 0x80, "%s", "second");
        page.PrintTableCell(table, 2, 0, 8, 0x20, "%s", "beyond the rows");
    }
    const std::string text = RunShellCommand("pdftotext -layout " + path + " -").output;
    std::filesystem::remove(path);
    EXPECT_NE(text.find("Item"), std::string::npos) << text;
    EXPECT_NE(text.find("Col 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Col 3"), std::string::npos) << text;
    EXPECT_NE(text.find("first 1"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;
    EXPECT_EQ(text.find("beyond"), std::string::npos) << text;
}

TEST_F(PrintPageTest, BitmapsStretchIntoTheirRectangle)
{
    BitmapImage image;
    image.width = 2;
    image.height = 1;
    image.bitCount = 24;
    image.stride = 8;
    image.bits = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0}; // red, blue
    const QImage converted = ToQImage(image);
    EXPECT_EQ(converted.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(converted.pixel(1, 0), qRgb(0, 0, 255));
    DrawBitmap(m_painter, QRect(0, 0, 100, 50), image);
    EXPECT_EQ(m_image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(m_image.pixel(90, 40), qRgb(0, 0, 255));
    // A file that cannot be read draws nothing.
    CPrintPage page(0, 0, 750, 1000, &m_painter, PRINT_SCALED);
    page.PrintBitmap(5.0, 0.0, 6.0, 1.5, "no-such-logo.bmp");
    EXPECT_EQ(DarkPixels(500, 600), 0);
}

} // namespace
