#pragma once
// A small page-layout toolkit for printed reports: one page object that
// places formatted text, lines, rectangles, framed regions, ruled tables and
// bitmap images on a printed page (a QPainter over a QPrinter or a
// QPdfWriter), with positions in inches from the top-left corner of the
// printable area.
//
// Two coordinate modes: the scaled mode (8) stretches 1000 x 1000 page units
// over the printable rectangle, so a horizontal unit is 1/1000 of the
// printable width and a vertical unit 1/1000 of its height; the device mode
// (1) uses device pixels. Inches convert to units by truncation, and every
// value <= 0 converts to 0.
//
// Operations ending in LU take page units where the plain ones take inches;
// those with Id take a text identifier that the text callback turns into the
// text; those with InRegion are placed relative to a region's content origin
// and bounded by it. Text operations format printf-style and return the next
// row: the bottom of the drawn text.
//
// A stack of drawing states lets an operation change the font, margins and
// flags for itself and put them back; PrintText, Print, PrintAtX and the
// setters change the current state on purpose.

#include <QColor>
#include <cstdarg>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class CPrintPage;

// Text flags of the text operations (0xFFFF keeps the current flags).
enum PrintTextFlag : unsigned {
    PT_BOLD = 0x0001,
    PT_ITALIC = 0x0002,
    PT_UNDERLINE = 0x0004,
    PT_STRIKEOUT = 0x0008,
    PT_BOX = 0x0010,
    PT_RIGHT = 0x0040,
    PT_CENTER = 0x0080,
    PT_EXPAND_TABS = 0x0100,
    PT_SINGLE_LINE = 0x0200,
    PT_NO_CLIP = 0x0400,
    PT_VCENTER = 0x0800,
    PT_KEEP = 0xFFFF,
};

enum PrintMode { PRINT_DEVICE = 1, PRINT_SCALED = 8 };

struct PrintTextMetrics {
    int height = 0; // device pixels
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

struct PrintState {
    QPainter* dc = nullptr;
    int left = 0;
    int top = 0;
    int right = 0;  // the right margin
    int bottom = 0; // the bottom margin
    int pointSize = 10;
    std::string text;
    unsigned flags = 0x0420;
    unsigned fill = 0;
    unsigned pen = 0;
    std::string face = "Times New Roman";
    int pageWidth = 1000;
    int pageHeight = 1000;
    // Written by the drawing primitives (page units).
    int lastRight = 0;
    int lastHeight = 0;
    int lastLeft = 0;
    int lastTop = 0;
    int lastRectRight = 0;
    int lastBottom = 0;
    PrintTextMetrics* metrics = nullptr;
};

// The drawing primitives; each takes the page's drawing state.
class CPrintRenderer {
public:
    explicit CPrintRenderer(CPrintPage& page) : m_page(page) {}
    virtual ~CPrintRenderer() = default;
    virtual int MeasureText(PrintState& state, double spacing);
    virtual int DrawTextBox(PrintState& state, double spacing);
    virtual void RenderLine(PrintState& state, int width);
    virtual void RenderRect(PrintState& state, int width);

private:
    int TextBox(PrintState& state, double spacing, bool draw);
    CPrintPage& m_page;
};

class CPrintRegion {
public:
    CPrintRegion(CPrintPage& page, int top, int left, int bottom, int right)
        : m_page(page), m_top(top), m_left(left), m_right(right), m_bottom(bottom), m_contentTop(top + 1),
          m_contentLeft(left + 1)
    {
    }
    void DrawBorder();
    void DrawTitle(const std::string& text, int size, unsigned flags, unsigned fill);

    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    int ContentTop() const { return m_contentTop; }
    int ContentLeft() const { return m_contentLeft; }

private:
    CPrintPage& m_page;
    int m_top, m_left, m_right, m_bottom;
    int m_contentTop, m_contentLeft;
};

// The geometry a printed table keeps for its cells.
struct CPrintTableDrawer {
    int headerBand = 0;
    int rowHeight = 0;
};

// A table descriptor that the caller fills and owns.
struct CPrintTable {
    static constexpr int kMaxColumns = 20;
    int UseInches = 0;
    int EqualWidths = 1;
    int HeaderFill = 0;
    int PointSize = 10;
    int LineWidth = 1;
    int Columns = 2;
    int Rows = 2;
    int Border = 1;
    int VLines = 1;
    int HLines = 1;
    int FreeLayout = 0;
    int NoHeader = 0;
    int HeaderLines = 1;
    int RowLines = 1;
    double Top = 0;
    double Left = 0;
    double Right = 0;
    double Bottom = 0;
    struct Column {
        double width = 0;
        std::string title;
    } Column[kMaxColumns];
    std::unique_ptr<CPrintTableDrawer> drawer;
};

class CPrintPage {
public:
    using TextCallback = std::function<std::string(int id)>;

    // The printable rectangle in device pixels, the painter (not owned) and
    // the mode (8 scaled; anything else is taken as 1, device).
    CPrintPage(int x, int y, int width, int height, QPainter* dc, int mode = PRINT_SCALED);
    virtual ~CPrintPage();
    CPrintPage(const CPrintPage&) = delete;
    CPrintPage& operator=(const CPrintPage&) = delete;

    virtual void SetTextCallback(TextCallback callback);
    virtual int PrintAtX(const std::string& text, int x, unsigned flags, int size);
    virtual void PrintTableCell(CPrintTable& table, int row, int col, int size, unsigned flags, const char* format,
                                ...) __attribute__((format(printf, 7, 8)));
    virtual double PrintInRegionId(CPrintRegion* region, double row, double col, unsigned flags, int size, int id);
    virtual int PrintInRegionIdLU(CPrintRegion* region, int row, int col, unsigned flags, int size, int id);
    virtual double PrintInRegion(CPrintRegion* region, double row, double col, unsigned flags, int size,
                                 const char* format, ...) __attribute__((format(printf, 7, 8)));
    virtual int PrintInRegionLU(CPrintRegion* region, int row, int col, unsigned flags, int size, const char* format,
                                ...) __attribute__((format(printf, 7, 8)));
    virtual double PrintId(double row, double col, int id);
    virtual int PrintIdLU(int row, int col, int id);
    virtual double Print(double row, double col, const char* format, ...) __attribute__((format(printf, 4, 5)));
    virtual int PrintLU(int row, int col, const char* format, ...) __attribute__((format(printf, 4, 5)));
    virtual double PrintTextId(double row, double col, unsigned flags, int size, int id);
    virtual double PrintTextGetX(double row, double& col, unsigned flags, int size, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual double PrintText(double row, double col, unsigned flags, int size, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual int PrintTextIdLU(int row, int col, unsigned flags, int size, int id);
    virtual int PrintTextGetXLU(int row, int& col, unsigned flags, int size, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual int PrintTextLU(int row, int col, unsigned flags, int size, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    virtual double PrintRectInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                     unsigned flags, int size, const char* format, ...)
        __attribute__((format(printf, 9, 10)));
    virtual int PrintRectLU(int top, int left, int bottom, int right, unsigned flags, int size, const char* format,
                            ...) __attribute__((format(printf, 8, 9)));
    virtual double PrintRect(double top, double left, double bottom, double right, unsigned flags, int size,
                             const char* format, ...) __attribute__((format(printf, 8, 9)));
    virtual double SetLineSpacing(double factor);
    virtual std::string SetFontFace(const char* face);
    virtual double GetLastX(bool plusWidestChar = false);
    virtual QColor SetTextColor(const QColor& colour);
    virtual int SetPointSize(int size);
    virtual double SetRightMargin(double inches);
    virtual int SetRightMarginLU(int units);
    virtual double SetBottomMargin(double inches);
    virtual int SetBottomMarginLU(int units);
    virtual void DrawLineInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                  int width = 1, unsigned pen = 0xFFFF);
    virtual void DrawLine(double top, double left, double bottom, double right, int width = 1, unsigned pen = 0xFFFF);
    virtual void DrawLineLU(int top, int left, int bottom, int right, int width = 1, unsigned pen = 0xFFFF);
    virtual void DrawRectInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                  int width = 1, unsigned fill = 0xFFFF, unsigned pen = 0xFFFF);
    virtual void DrawRect(double top, double left, double bottom, double right, int width = 1, unsigned fill = 0xFFFF,
                          unsigned pen = 0xFFFF);
    virtual void DrawRectLU(int top, int left, int bottom, int right, int width = 1, unsigned fill = 0xFFFF,
                            unsigned pen = 0xFFFF);
    virtual void PrintTable(CPrintTable& table);
    virtual CPrintRegion* CreateRegionLU(int top, int left, int bottom, int right);
    virtual CPrintRegion* CreateRegion(double top, double left, double bottom, double right);
    virtual void PrintBitmap(double top, double left, double bottom, double right, const std::string& file);
    virtual void PrintBitmapLU(int top, int left, int bottom, int right, const std::string& file);

    // Conversions (inches <-> page units; page units <-> device pixels).
    int ToUnitsX(double inches) const;
    int ToUnitsY(double inches) const;
    double ToInchesX(int units) const;
    double ToInchesY(int units) const;
    int PointsToUnitsY(double points) const { return ToUnitsY(points / 72.0); }
    QRect ToDevice(int left, int top, int right, int bottom) const;
    int DeviceToUnitsX(double pixels) const;
    int DeviceToUnitsY(double pixels) const;
    int PixelsPerInchY() const { return m_pixelsPerInchY; }
    int PixelsPerInchX() const { return m_pixelsPerInchX; }
    double PrintableWidthInches() const { return m_printableWidth; }
    double PrintableHeightInches() const { return m_printableHeight; }
    int Mode() const { return m_mode; }

    // The drawing state and its stack.
    PrintState& State() { return m_state; }
    void SaveState();
    void RestoreState();
    QPainter* Painter() const { return m_state.dc; }
    QColor TextColor() const { return m_textColor; }
    CPrintRenderer& Renderer() { return m_renderer; }
    const PrintTextMetrics& LastMetrics() const { return m_metrics; }

private:
    static constexpr int kStackSize = 10;
    static constexpr size_t kBufferSize = 5120;

    std::string FormatText(const char* format, va_list args) const;
    int LineSpacingExtra() const;
    int TextAt(int row, int col, unsigned flags, int size, const std::string& text);
    int InRegion(CPrintRegion* region, int row, int col, unsigned flags, int size, const std::string& text);
    int RectText(int top, int left, int bottom, int right, unsigned flags, int size, const std::string& text);

    CPrintRenderer m_renderer;
    PrintState m_state;
    PrintState m_stack[kStackSize];
    int m_stackTop = -1;
    int m_pixelsPerInchX = 96;
    int m_pixelsPerInchY = 96;
    int m_lastPrintedRight = 0;
    PrintTextMetrics m_metrics;
    TextCallback m_textCallback;
    double m_lineSpacing = 1.0;
    double m_printableWidth = 1;
    double m_printableHeight = 1;
    std::vector<std::unique_ptr<CPrintRegion>> m_regions;
    int m_mode = PRINT_SCALED;
    QRect m_deviceRect;
    QColor m_textColor = Qt::black;
};
