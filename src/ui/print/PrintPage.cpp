/*
 * Carries out the report toolkit's drawing on a QPainter. CPrintPage turns inches into page units,
 * formats printf-style text and writes it into its current PrintState, then hands that state to
 * CPrintRenderer. The renderer converts page units to device pixels through the page, paints with
 * Qt, and writes the occupied box back into the state; the page keeps the last right edge itself.
 * Most operations bracket their changes with SaveState and RestoreState, while TextAt, PrintAtX
 * and the setters change the current state for later calls. CPrintRegion draws through the same
 * state, and PrintTable must run before PrintTableCell, because the cells read the geometry it
 * stores in the table's drawer.
 */
#include "ui/print/PrintPage.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "platform/Format.h"
#include "ui/print/BitmapDraw.h"

namespace {

// The previous face that SetFontFace returns lives in one buffer for the
// whole program, as callers of the toolkit expect.
std::string& PreviousFaceBuffer()
{
    static std::string buffer;
    return buffer;
}

// Maps the toolkit's text flags to Qt flags. Centring wins over right alignment, vertical centring
// replaces top alignment, and anything not marked single-line word-wraps; the bold, italic,
// underline, strike-out and box bits are applied by the font and frame in TextBox instead.
int QtTextFlags(unsigned flags)
{
    int qt = flags & PT_CENTER ? Qt::AlignHCenter : flags & PT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    qt |= flags & PT_VCENTER ? Qt::AlignVCenter : Qt::AlignTop;
    qt |= flags & PT_SINGLE_LINE ? Qt::TextSingleLine : Qt::TextWordWrap;
    if (flags & PT_EXPAND_TABS)
        qt |= Qt::TextExpandTabs;
    if (flags & PT_NO_CLIP)
        qt |= Qt::TextDontClip;
    return qt;
}

// Picks a shade from the lowest of the four bits that is set, so 3 gives gray because 0x1 is
// checked first, and 6 gives light gray; 0, or a value with none of these bits, gives no fill.
QBrush FillBrush(unsigned fill)
{
    if (fill & 0x1)
        return QBrush(Qt::gray);
    if (fill & 0x2)
        return QBrush(Qt::lightGray);
    if (fill & 0x4)
        return QBrush(Qt::darkGray);
    if (fill & 0x8)
        return QBrush(Qt::black);
    return Qt::NoBrush;
}

// Dash wins over dot when both bits are set; rectangles have no dash-dot styles.
Qt::PenStyle RectPenStyle(unsigned pen)
{
    return pen & 0x2 ? Qt::DashLine : pen & 0x1 ? Qt::DotLine : Qt::SolidLine;
}

// Checked in this order, so 0x12 gives a dashed line rather than dash-dot; a value with none of
// the four bits draws solid.
Qt::PenStyle LinePenStyle(unsigned pen)
{
    if (pen & 0x2)
        return Qt::DashLine;
    if (pen & 0x1)
        return Qt::DotLine;
    if (pen & 0x10)
        return Qt::DashDotLine;
    if (pen & 0x20)
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

} // namespace

// ---- drawing primitives ----

int CPrintRenderer::MeasureText(PrintState& state, double spacing) { return TextBox(state, spacing, false); }
int CPrintRenderer::DrawTextBox(PrintState& state, double spacing) { return TextBox(state, spacing, true); }

// Shared body of MeasureText and DrawTextBox: builds the font, fits the text into the state's box
// in device pixels, optionally paints it, and writes the occupied box back into the state in page
// units. The return value ignores the text: it is the point size times the spacing, truncated (10
// pt at 1.5 gives 15). With no text or no painter that value comes back at once and the last*
// fields keep their old values.
int CPrintRenderer::TextBox(PrintState& state, double spacing, bool draw)
{
    const int result = static_cast<int>(state.pointSize * spacing);
    if (state.text.empty() || !state.dc)
        return result;
    QPainter& painter = *state.dc;
    QRect rect = m_page.ToDevice(state.left, state.top, state.right, state.bottom);
    painter.save();
    QFont font(QString::fromStdString(state.face));
    font.setStyleHint(QFont::SansSerif);
    // Point size to pixel height at the device's vertical resolution, at least 1: 10 pt on a 600
    // dpi device is 10 * 600 / 72 = 83.3, rounded to 83 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(state.pointSize * m_page.PixelsPerInchY() / 72.0))));
    font.setWeight(state.flags & PT_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(state.flags & PT_ITALIC);
    font.setUnderline(state.flags & PT_UNDERLINE);
    font.setStrikeOut(state.flags & PT_STRIKEOUT);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int flags = QtTextFlags(state.flags);
    // Each byte of the text is taken as one Latin-1 character.
    const QString text = QString::fromLatin1(state.text.data(), static_cast<qsizetype>(state.text.size()));
    // Zero right and bottom mean no box was given, so the box is sized to what the text needs from
    // its top-left corner, measured inside a practically unbounded rectangle so nothing wraps
    // early.
    if (state.right == 0 && state.bottom == 0) {
        const QRect fit = metrics.boundingRect(QRect(rect.left(), rect.top(), 1 << 20, 1 << 20), flags, text);
        rect.setSize(fit.size());
    }
    // Vertical alignment is dropped here so the measured rectangle starts at the box top and its
    // height is just the wrapped text's height.
    const QRect used = metrics.boundingRect(rect, flags & ~(Qt::AlignVCenter | Qt::AlignBottom), text);
    if (draw) {
        // A filled box goes under the text; the frame is the box's outline.
        if (state.flags & PT_BOX) {
            // The frame is one page unit wide in device pixels, at least 1: in scaled mode a
            // 4800-pixel-wide printable area gives round(4800 / 1000) = 5 pixels.
            painter.setPen(QPen(Qt::black, std::max(1, m_page.ToDevice(0, 0, 1, 0).width())));
            painter.setBrush(FillBrush(state.fill));
            painter.drawRect(rect);
        }
        painter.setPen(m_page.TextColor());
        painter.drawText(rect, flags, text);
    }
    // The occupied rectangle: the wrapped height; the text's own width on a
    // single line, the given width otherwise.
    const int width = state.flags & PT_SINGLE_LINE ? used.width() : rect.width();
    // Callers that wrap the drawing in SaveState must read these last* values before RestoreState;
    // in scaled mode the pixel positions convert back relative to the device origin.
    state.lastLeft = m_page.DeviceToUnitsX(rect.left());
    state.lastTop = m_page.DeviceToUnitsY(rect.top());
    state.lastRectRight = m_page.DeviceToUnitsX(rect.left() + width);
    state.lastBottom = m_page.DeviceToUnitsY(rect.top() + used.height());
    state.lastRight = state.lastRectRight;
    state.lastHeight = state.lastBottom - state.lastTop;
    // Device-pixel metrics of the font just used; the page points this at its own metrics, which
    // GetLastX reads.
    if (state.metrics) {
        state.metrics->height = metrics.height();
        state.metrics->ascent = metrics.ascent();
        state.metrics->descent = metrics.descent();
        state.metrics->averageCharWidth = metrics.averageCharWidth();
        state.metrics->maxCharWidth = metrics.maxWidth();
    }
    painter.restore();
    return result;
}

// Draws from the box's top-left to its bottom-right corner, so a horizontal line needs top equal
// to bottom and a vertical one left equal to right; the width is in page units, converted like the
// text frame.
void CPrintRenderer::RenderLine(PrintState& state, int width)
{
    if (!state.dc)
        return;
    const QRect r = m_page.ToDevice(state.left, state.top, state.right, state.bottom);
    QPen pen(Qt::black, std::max(1, m_page.ToDevice(0, 0, width, 0).width()), LinePenStyle(state.pen));
    state.dc->save();
    state.dc->setPen(pen);
    // ToDevice makes the width and height equal to the unit distance in both modes, so adding them
    // lands the end point on the given right and bottom.
    state.dc->drawLine(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    state.dc->restore();
}

void CPrintRenderer::RenderRect(PrintState& state, int width)
{
    if (!state.dc)
        return;
    const QRect r = m_page.ToDevice(state.left, state.top, state.right, state.bottom);
    QPen pen(Qt::black, std::max(1, m_page.ToDevice(0, 0, width, 0).width()), RectPenStyle(state.pen));
    // Mitre joins keep square corners on thick frames.
    pen.setJoinStyle(Qt::MiterJoin);
    state.dc->save();
    state.dc->setPen(pen);
    state.dc->setBrush(FillBrush(state.fill));
    // Corners come from the full width and height rather than QRect's right() and bottom(), which
    // stop one pixel short.
    const QPoint corners[] = {r.topLeft(), QPoint(r.left() + r.width(), r.top()),
                              QPoint(r.left() + r.width(), r.top() + r.height()), QPoint(r.left(), r.top() + r.height())};
    state.dc->drawPolygon(corners, 4);
    state.dc->restore();
}

// ---- regions ----

void CPrintRegion::DrawBorder()
{
    // The region's edges replace the state's box for this one drawing, and RestoreState puts the
    // old box back.
    PrintState& state = m_page.State();
    m_page.SaveState();
    state.left = m_left;
    state.top = m_top;
    state.right = m_right;
    state.bottom = m_bottom;
    m_page.Renderer().RenderRect(state, 1);
    m_page.RestoreState();
}

// The title band starts at the region top, and the region's content begins one unit below the
// band, so InRegion rows count from under the title.
void CPrintRegion::DrawTitle(const std::string& text, int size, unsigned flags, unsigned fill)
{
    PrintState& state = m_page.State();
    m_page.SaveState();
    state.left = m_left;
    state.top = m_top;
    state.right = m_right;
    state.bottom = m_bottom;
    state.text = text;
    state.pointSize = size;
    int titleBottom = 0;
    // A boxed title takes the measured height of its text; the measuring uses the flags already in
    // the state, because the title's own flags are set after it.
    if (flags & PT_BOX) {
        m_page.Renderer().MeasureText(state, 1.0);
        titleBottom = state.lastBottom;
    } else {
        // Without a box the band is twice the point size in page units: 12 pt on a 10-inch-high
        // scaled page is ToUnitsY(12 / 72) = 16 units, so 32.
        titleBottom = m_top + 2 * m_page.PointsToUnitsY(size);
    }
    state.flags = flags;
    state.fill = fill;
    state.bottom = titleBottom;
    m_page.Renderer().DrawTextBox(state, 1.0);
    m_contentTop = titleBottom + 1;
    m_page.RestoreState();
}

// ---- the page ----

CPrintPage::CPrintPage(int x, int y, int width, int height, QPainter* dc, int mode)
    : m_renderer(*this), m_mode(mode == PRINT_SCALED ? PRINT_SCALED : PRINT_DEVICE), m_deviceRect(x, y, width, height)
{
    // The state always points at the page's own metrics, so every text primitive reports into
    // them.
    m_state.dc = dc;
    m_state.metrics = &m_metrics;
    // Without a painter or paint device the resolution stays at the 96 dpi defaults.
    if (dc && dc->device()) {
        m_pixelsPerInchX = std::max(1, dc->device()->logicalDpiX());
        m_pixelsPerInchY = std::max(1, dc->device()->logicalDpiY());
    }
    // Printable size in inches, which the scaled-mode conversions divide by: 4800 pixels at 600
    // dpi is 8 inches.
    m_printableWidth = static_cast<double>(width) / m_pixelsPerInchX;
    m_printableHeight = static_cast<double>(height) / m_pixelsPerInchY;
    // In scaled mode the box covers the whole 1000 x 1000 unit page; in device mode it is the
    // printable rectangle in pixels.
    if (m_mode == PRINT_SCALED) {
        m_state.left = m_state.top = 0;
        m_state.right = m_state.bottom = 1000;
        m_state.pageWidth = m_state.pageHeight = 1000;
    } else {
        m_state.left = x;
        m_state.top = y;
        m_state.right = x + width;
        m_state.bottom = y + height;
        m_state.pageWidth = width;
        m_state.pageHeight = height;
    }
}

CPrintPage::~CPrintPage() = default;

// The negated test also sends NaN to 0. In scaled mode 2 inches on an 8-inch-wide area is 2 /
// 0.008 = 250 units; in device mode 2 inches at 96 dpi is 192 pixels. Both results are truncated.
int CPrintPage::ToUnitsX(double inches) const
{
    if (!(inches > 0))
        return 0;
    return m_mode == PRINT_SCALED ? static_cast<int>(inches / (m_printableWidth / 1000))
                                  : static_cast<int>(inches * m_pixelsPerInchX);
}

int CPrintPage::ToUnitsY(double inches) const
{
    if (!(inches > 0))
        return 0;
    return m_mode == PRINT_SCALED ? static_cast<int>(inches / (m_printableHeight / 1000))
                                  : static_cast<int>(inches * m_pixelsPerInchY);
}

double CPrintPage::ToInchesX(int units) const
{
    return m_mode == PRINT_SCALED ? units * (m_printableWidth / 1000) : static_cast<double>(units) / m_pixelsPerInchX;
}

double CPrintPage::ToInchesY(int units) const
{
    return m_mode == PRINT_SCALED ? units * (m_printableHeight / 1000) : static_cast<double>(units) / m_pixelsPerInchY;
}

// Device mode builds the rectangle from corner points with right and bottom exclusive, so its
// width is right - left. Scaled mode maps each edge on its own and takes differences, so adjacent
// boxes share edges without gaps: with a 4800-pixel width starting at x 0, unit 250 maps to 1200.
QRect CPrintPage::ToDevice(int left, int top, int right, int bottom) const
{
    if (m_mode != PRINT_SCALED)
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const auto x = [this](int u) { return m_deviceRect.x() + static_cast<int>(std::lround(u * m_deviceRect.width() / 1000.0)); };
    const auto y = [this](int u) { return m_deviceRect.y() + static_cast<int>(std::lround(u * m_deviceRect.height() / 1000.0)); };
    return QRect(x(left), y(top), x(right) - x(left), y(bottom) - y(top));
}

// Inverse of ToDevice's edge mapping; a zero device width is treated as 1 to avoid dividing by
// zero.
int CPrintPage::DeviceToUnitsX(double pixels) const
{
    if (m_mode != PRINT_SCALED)
        return static_cast<int>(pixels);
    return static_cast<int>(std::lround((pixels - m_deviceRect.x()) * 1000.0 / std::max(1, m_deviceRect.width())));
}

int CPrintPage::DeviceToUnitsY(double pixels) const
{
    if (m_mode != PRINT_SCALED)
        return static_cast<int>(pixels);
    return static_cast<int>(std::lround((pixels - m_deviceRect.y()) * 1000.0 / std::max(1, m_deviceRect.height())));
}

// The stack holds at most kStackSize states. A save when it is full is skipped, and a restore on
// an empty stack leaves the current state untouched.
void CPrintPage::SaveState()
{
    if (m_stackTop + 1 >= kStackSize)
        return;
    m_stack[++m_stackTop] = m_state;
}

void CPrintPage::RestoreState()
{
    if (m_stackTop < 0)
        return;
    m_state = m_stack[m_stackTop--];
}

// A null format gives empty text; longer results are cut to kBufferSize - 1 = 5119 bytes.
std::string CPrintPage::FormatText(const char* format, va_list args) const
{
    std::string text = format ? FormatV(format, args) : std::string();
    if (text.size() >= kBufferSize)
        text.resize(kBufferSize - 1);
    return text;
}

void CPrintPage::SetTextCallback(TextCallback callback) { m_textCallback = std::move(callback); }

// Nothing is drawn, and the current top is returned, when x lies right of the right margin or the
// top is already below the bottom margin. An x of -1 continues at the right edge of the previous
// text. Text, size and flags stay in the current state; a size of 0 or less, or PT_KEEP, keeps
// what is set.
int CPrintPage::PrintAtX(const std::string& text, int x, unsigned flags, int size)
{
    if (x > m_state.right || m_state.top > m_state.bottom)
        return m_state.top;
    m_state.text = text;
    if (size > 0)
        m_state.pointSize = size;
    if (flags != PT_KEEP)
        m_state.flags = flags;
    m_state.left = x == -1 ? m_state.lastRight : x;
    m_renderer.DrawTextBox(m_state, m_lineSpacing);
    // Kept outside the state so it survives the RestoreState of wrapping operations and feeds
    // GetLastX and the GetX variants.
    m_lastPrintedRight = m_state.lastRight;
    return m_state.lastBottom;
}

// Extra gap below a line when the spacing exceeds 1: 10 pt on a 10-inch scaled page is 13 units,
// and at spacing 1.5 half of that truncates to 6 units.
int CPrintPage::LineSpacingExtra() const
{
    if (m_lineSpacing <= 1)
        return 0;
    return static_cast<int>(PointsToUnitsY(m_state.pointSize) * (m_lineSpacing - 1));
}

// The top is set in the current state for good; the result adds the spacing gap to the text
// bottom, so it can serve as the next row.
int CPrintPage::TextAt(int row, int col, unsigned flags, int size, const std::string& text)
{
    m_state.top = row;
    return PrintAtX(text, col, flags, size) + LineSpacingExtra();
}

// A null region prints nothing and returns the row unchanged. The row and column are offset by the
// region's content origin, and the region's edges become the margins for this call only. The
// returned row is made relative to the content top again.
int CPrintPage::InRegion(CPrintRegion* region, int row, int col, unsigned flags, int size, const std::string& text)
{
    if (!region)
        return row;
    SaveState();
    m_state.top = row + region->ContentTop();
    m_state.right = region->Right();
    m_state.bottom = region->Bottom();
    const int r = PrintAtX(text, col + region->ContentLeft(), flags, size) + LineSpacingExtra();
    RestoreState();
    return r - region->ContentTop();
}

// Prints into an explicit box with the state saved around it, so margins, text and flags revert;
// only the last printed right edge persists.
int CPrintPage::RectText(int top, int left, int bottom, int right, unsigned flags, int size, const std::string& text)
{
    SaveState();
    m_state.top = top;
    m_state.left = left;
    m_state.right = right;
    m_state.bottom = bottom;
    m_state.text = text;
    if (size > 0)
        m_state.pointSize = size;
    if (flags != PT_KEEP)
        m_state.flags = flags;
    m_renderer.DrawTextBox(m_state, m_lineSpacing);
    m_lastPrintedRight = m_state.lastRight;
    const int r = m_state.lastBottom;
    RestoreState();
    return r;
}

// Declares a va_list and formats the variadic arguments into a local string named by the macro
// argument; each user needs a last named parameter called format.
#define PRINT_FORMAT(text)                                                                                            \
    va_list args;                                                                                                     \
    va_start(args, format);                                                                                           \
    const std::string text = FormatText(format, args);                                                                \
    va_end(args)

double CPrintPage::PrintText(double row, double col, unsigned flags, int size, const char* format, ...)
{
    PRINT_FORMAT(text);
    return ToInchesY(TextAt(ToUnitsY(row), ToUnitsX(col), flags, size, text));
}

int CPrintPage::PrintTextLU(int row, int col, unsigned flags, int size, const char* format, ...)
{
    PRINT_FORMAT(text);
    return TextAt(row, col, flags, size, text);
}

// col is both input and output: on return it holds the right edge of the printed text in inches,
// ready as the column of the next piece on the same row.
double CPrintPage::PrintTextGetX(double row, double& col, unsigned flags, int size, const char* format, ...)
{
    PRINT_FORMAT(text);
    const int r = TextAt(ToUnitsY(row), ToUnitsX(col), flags, size, text);
    col = ToInchesX(m_lastPrintedRight);
    return ToInchesY(r);
}

int CPrintPage::PrintTextGetXLU(int row, int& col, unsigned flags, int size, const char* format, ...)
{
    PRINT_FORMAT(text);
    const int r = TextAt(row, col, flags, size, text);
    col = m_lastPrintedRight;
    return r;
}

double CPrintPage::Print(double row, double col, const char* format, ...)
{
    PRINT_FORMAT(text);
    return ToInchesY(TextAt(ToUnitsY(row), ToUnitsX(col), PT_KEEP, 0, text));
}

int CPrintPage::PrintLU(int row, int col, const char* format, ...)
{
    PRINT_FORMAT(text);
    return TextAt(row, col, PT_KEEP, 0, text);
}

double CPrintPage::PrintInRegion(CPrintRegion* region, double row, double col, unsigned flags, int size,
                                 const char* format, ...)
{
    PRINT_FORMAT(text);
    return ToInchesY(InRegion(region, ToUnitsY(row), ToUnitsX(col), flags, size, text));
}

int CPrintPage::PrintInRegionLU(CPrintRegion* region, int row, int col, unsigned flags, int size, const char* format,
                                ...)
{
    PRINT_FORMAT(text);
    return InRegion(region, row, col, flags, size, text);
}

double CPrintPage::PrintRect(double top, double left, double bottom, double right, unsigned flags, int size,
                             const char* format, ...)
{
    PRINT_FORMAT(text);
    return ToInchesY(RectText(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right), flags, size, text));
}

int CPrintPage::PrintRectLU(int top, int left, int bottom, int right, unsigned flags, int size, const char* format,
                            ...)
{
    PRINT_FORMAT(text);
    return RectText(top, left, bottom, right, flags, size, text);
}

double CPrintPage::PrintRectInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                     unsigned flags, int size, const char* format, ...)
{
    PRINT_FORMAT(text);
    // A null region returns the given top unchanged. After offsetting, bottom and right are
    // clipped to the region's edges, while top and left are only offset.
    if (!region)
        return top;
    const int t = ToUnitsY(top) + region->ContentTop();
    const int b = std::min(ToUnitsY(bottom) + region->ContentTop(), region->Bottom());
    const int l = ToUnitsX(left) + region->ContentLeft();
    const int r = std::min(ToUnitsX(right) + region->ContentLeft(), region->Right());
    return ToInchesY(RectText(t, l, b, r, flags, size, text) - region->ContentTop());
}

#undef PRINT_FORMAT

// Without a text callback nothing is printed and 0 is returned; the looked-up text passes through
// %s, so percent signs in it print literally.
double CPrintPage::PrintId(double row, double col, int id)
{
    return m_textCallback ? Print(row, col, "%s", m_textCallback(id).c_str()) : 0;
}

int CPrintPage::PrintIdLU(int row, int col, int id)
{
    return m_textCallback ? PrintLU(row, col, "%s", m_textCallback(id).c_str()) : 0;
}

double CPrintPage::PrintTextId(double row, double col, unsigned flags, int size, int id)
{
    return m_textCallback ? PrintText(row, col, flags, size, "%s", m_textCallback(id).c_str()) : 0;
}

int CPrintPage::PrintTextIdLU(int row, int col, unsigned flags, int size, int id)
{
    return m_textCallback ? PrintTextLU(row, col, flags, size, "%s", m_textCallback(id).c_str()) : 0;
}

double CPrintPage::PrintInRegionId(CPrintRegion* region, double row, double col, unsigned flags, int size, int id)
{
    return m_textCallback ? PrintInRegion(region, row, col, flags, size, "%s", m_textCallback(id).c_str()) : 0;
}

int CPrintPage::PrintInRegionIdLU(CPrintRegion* region, int row, int col, unsigned flags, int size, int id)
{
    return m_textCallback ? PrintInRegionLU(region, row, col, flags, size, "%s", m_textCallback(id).c_str()) : 0;
}

// ---- setters ----

double CPrintPage::SetLineSpacing(double factor)
{
    // A factor of 0 or less is ignored; the previous factor is returned either way.
    const double previous = m_lineSpacing;
    if (factor > 0)
        m_lineSpacing = factor;
    return previous;
}

// The old face is returned by way of the program-wide buffer; a null face only reads it.
std::string CPrintPage::SetFontFace(const char* face)
{
    PreviousFaceBuffer() = m_state.face;
    if (face)
        m_state.face = face;
    return PreviousFaceBuffer();
}

// Returns the last printed right edge in inches, optionally plus the widest character of the last
// font. That width is in device pixels; adding the device origin first cancels the origin that
// DeviceToUnitsX subtracts in scaled mode, so 40 pixels over a 4800-pixel area become round(40 *
// 1000 / 4800) = 8 units.
double CPrintPage::GetLastX(bool plusWidestChar)
{
    int x = m_lastPrintedRight;
    if (plusWidestChar)
        x += DeviceToUnitsX(m_deviceRect.x() + m_metrics.maxCharWidth);
    return ToInchesX(x);
}

// Returns the previous colour; TextBox reads the page colour at every draw, so the change applies
// to all later text.
QColor CPrintPage::SetTextColor(const QColor& colour) { return std::exchange(m_textColor, colour); }

int CPrintPage::SetPointSize(int size)
{
    const int previous = m_state.pointSize;
    if (size > 0)
        m_state.pointSize = size;
    return previous;
}

// A positive value sets the margin, and -1 resets it to the page's right edge (1000 in scaled
// mode, the printable rectangle's right in device mode). 0 or any other negative value only reads
// the margin. The previous margin is returned.
int CPrintPage::SetRightMarginLU(int units)
{
    const int previous = m_state.right;
    if (units > 0)
        m_state.right = units;
    else if (units == -1)
        m_state.right = m_mode == PRINT_SCALED ? m_state.pageWidth : m_deviceRect.x() + m_deviceRect.width();
    return previous;
}

int CPrintPage::SetBottomMarginLU(int units)
{
    const int previous = m_state.bottom;
    if (units > 0)
        m_state.bottom = units;
    else if (units == -1)
        m_state.bottom = m_mode == PRINT_SCALED ? m_state.pageHeight : m_deviceRect.y() + m_deviceRect.height();
    return previous;
}

// -1 passes through as the reset value and positive inches convert to units; anything else becomes
// 0, which leaves the margin alone, and so does a positive value that truncates to 0 units.
double CPrintPage::SetRightMargin(double inches)
{
    return ToInchesX(SetRightMarginLU(inches == -1 ? -1 : inches > 0 ? ToUnitsX(inches) : 0));
}

double CPrintPage::SetBottomMargin(double inches)
{
    return ToInchesY(SetBottomMarginLU(inches == -1 ? -1 : inches > 0 ? ToUnitsY(inches) : 0));
}

// ---- lines and rectangles ----

void CPrintPage::DrawLineLU(int top, int left, int bottom, int right, int width, unsigned pen)
{
    // The box and pen apply to this line only and are restored after it; PT_KEEP keeps the current
    // pen style.
    SaveState();
    m_state.top = top;
    m_state.left = left;
    m_state.bottom = bottom;
    m_state.right = right;
    if (pen != PT_KEEP)
        m_state.pen = pen;
    m_renderer.RenderLine(m_state, width);
    RestoreState();
}

void CPrintPage::DrawLine(double top, double left, double bottom, double right, int width, unsigned pen)
{
    DrawLineLU(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right), width, pen);
}

// A null region draws nothing; all four edges are offset by the content origin without being
// clipped to the region.
void CPrintPage::DrawLineInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                  int width, unsigned pen)
{
    if (region)
        DrawLineLU(ToUnitsY(top) + region->ContentTop(), ToUnitsX(left) + region->ContentLeft(),
                   ToUnitsY(bottom) + region->ContentTop(), ToUnitsX(right) + region->ContentLeft(), width, pen);
}

void CPrintPage::DrawRectLU(int top, int left, int bottom, int right, int width, unsigned fill, unsigned pen)
{
    // The 0xFFFF defaults equal PT_KEEP, so a call that gives only a box draws with the current
    // fill and pen.
    SaveState();
    m_state.top = top;
    m_state.left = left;
    m_state.bottom = bottom;
    m_state.right = right;
    if (fill != PT_KEEP)
        m_state.fill = fill;
    if (pen != PT_KEEP)
        m_state.pen = pen;
    m_renderer.RenderRect(m_state, width);
    RestoreState();
}

void CPrintPage::DrawRect(double top, double left, double bottom, double right, int width, unsigned fill, unsigned pen)
{
    DrawRectLU(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right), width, fill, pen);
}

void CPrintPage::DrawRectInRegion(CPrintRegion* region, double top, double left, double bottom, double right,
                                  int width, unsigned fill, unsigned pen)
{
    if (region)
        DrawRectLU(ToUnitsY(top) + region->ContentTop(), ToUnitsX(left) + region->ContentLeft(),
                   ToUnitsY(bottom) + region->ContentTop(), ToUnitsX(right) + region->ContentLeft(), width, fill,
                   pen);
}

// ---- regions ----

CPrintRegion* CPrintPage::CreateRegionLU(int top, int left, int bottom, int right)
{
    // A region must lie within the page size, or null is returned. Right and bottom are then
    // clipped to the current margins. The page owns each region, so the pointer stays valid as
    // long as the page.
    if (top < 0 || left < 0 || right > m_state.pageWidth || bottom > m_state.pageHeight)
        return nullptr;
    right = std::min(right, m_state.right);
    bottom = std::min(bottom, m_state.bottom);
    m_regions.push_back(std::make_unique<CPrintRegion>(*this, top, left, bottom, right));
    return m_regions.back().get();
}

CPrintRegion* CPrintPage::CreateRegion(double top, double left, double bottom, double right)
{
    return CreateRegionLU(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right));
}

// ---- tables ----

void CPrintPage::PrintTable(CPrintTable& table)
{
    // The column count is forced into 1..kMaxColumns before any column is read.
    table.Columns = std::clamp(table.Columns, 1, CPrintTable::kMaxColumns);
    // Inch geometry is converted to page units in place in the caller's descriptor; Bottom is
    // converted back at the end.
    if (table.UseInches) {
        table.Top = ToUnitsY(table.Top);
        table.Bottom = ToUnitsY(table.Bottom);
        table.Left = ToUnitsX(table.Left);
        table.Right = ToUnitsX(table.Right);
        for (int c = 0; c < table.Columns; ++c)
            table.Column[c].width = ToUnitsX(table.Column[c].width);
    }
    // A table wider than the current right margin draws nothing and gets no drawer, so its cells
    // then print nothing.
    if (m_state.right < table.Right)
        return;
    table.drawer = std::make_unique<CPrintTableDrawer>();
    SaveState();
    // Equal widths split the span by integer division: 800 units over 3 columns gives 266 each.
    if (table.EqualWidths)
        for (int c = 0; c < table.Columns; ++c)
            table.Column[c].width = static_cast<int>(std::trunc(table.Right - table.Left)) / table.Columns;
    // Scaled mode uses the point size directly as units; device mode converts points to pixels, so
    // 10 pt at 300 dpi gives 41.
    const int size = m_mode == PRINT_SCALED ? table.PointSize
                                            : static_cast<int>(table.PointSize / 72.0 * m_pixelsPerInchY);
    // Rows are 1.5 sizes per text line, truncated, so size 10 with two lines per row gives 30. A
    // one-line header is 15, and a three-line header is 30, one size per line.
    const int rowHeight = static_cast<int>(1.5 * size) * table.RowLines;
    const int band = table.HeaderLines == 1 ? static_cast<int>(1.5 * size) : size * table.HeaderLines;
    table.drawer->rowHeight = rowHeight;
    table.drawer->headerBand = band;
    const int top = static_cast<int>(table.Top);
    const int left = static_cast<int>(table.Left);
    const int right = static_cast<int>(table.Right);

    if (!table.NoHeader) {
        m_state.pointSize = table.PointSize;
        DrawRectLU(top, left, top + band, right, table.LineWidth);
        double used = 0;
        for (int c = 0; c + 1 < table.Columns; ++c)
            used += table.Column[c].width;
        // The last column takes whatever the others leave, so the columns span exactly Left to
        // Right: 800 - 2 * 266 = 268.
        table.Column[table.Columns - 1].width = table.Right - table.Left - used;
        const QColor colour = m_textColor;
        // Header fills of 2 and up get white titles; the fill value picks the brush as in
        // FillBrush.
        if (table.HeaderFill >= 2)
            m_textColor = Qt::white;
        double x = table.Left;
        for (int c = 0; c < table.Columns; ++c) {
            const std::string& title = table.Column[c].title;
            m_state.left = static_cast<int>(x);
            m_state.right = static_cast<int>(x + table.Column[c].width);
            m_state.top = top;
            m_state.bottom = top + band;
            m_state.text = title.empty() ? Format("Col %d", c + 1) : title;
            // PT_BOLD | PT_BOX | PT_CENTER | PT_VCENTER: each title is a bold, centred, framed and
            // filled cell.
            m_state.flags = 0x0891;
            m_state.fill = static_cast<unsigned>(table.HeaderFill);
            m_renderer.DrawTextBox(m_state, 1.0);
            x += table.Column[c].width;
        }
        m_textColor = colour;
    }
    // Bottom becomes the end of the whole table, so a caller can continue under it.
    const int height = (table.NoHeader ? 0 : band) + table.Rows * rowHeight;
    table.Bottom = top + height;
    if (table.Border && !table.FreeLayout)
        DrawRectLU(top, left, top + height, right, table.LineWidth);
    if (table.HLines && !table.FreeLayout) {
        // Each rule marks the top of a data row, or without a header the bottom of each row from
        // the first. Three rows under a header at 100 with band 15 and row height 30 give rules at
        // 115, 145 and 175.
        const int first = table.NoHeader ? top + rowHeight : top + band;
        for (int r = 0; r < table.Rows; ++r)
            DrawLineLU(first + r * rowHeight, left, first + r * rowHeight, right, table.LineWidth);
    }
    if (table.VLines && !table.FreeLayout) {
        const int from = table.NoHeader ? top : top + band;
        double x = table.Left;
        // Rules go between columns only, one fewer than the column count, at truncated running
        // sums of the widths.
        for (int c = 0; c + 1 < table.Columns; ++c) {
            x += table.Column[c].width;
            DrawLineLU(from, static_cast<int>(x), top + height, static_cast<int>(x), table.LineWidth);
        }
    }
    RestoreState();
    if (table.UseInches)
        table.Bottom = ToInchesY(static_cast<int>(table.Bottom));
}

// Needs the drawer set by PrintTable. A bad column, a negative row or, in ruled tables, a row at
// or beyond Rows prints nothing; free layout allows any row below the header.
void CPrintPage::PrintTableCell(CPrintTable& table, int row, int col, int size, unsigned flags, const char* format,
                                ...)
{
    if (!table.drawer || col < 0 || col >= table.Columns || row < 0)
        return;
    if (!table.FreeLayout && row >= table.Rows)
        return;
    va_list args;
    va_start(args, format);
    std::string text = format ? FormatV(format, args) : std::string();
    va_end(args);
    // Cell text is capped at 999 bytes.
    if (text.size() >= 1000)
        text.resize(999);
    SaveState();
    int x0 = static_cast<int>(table.Left);
    for (int c = 0; c < col; ++c)
        x0 += static_cast<int>(table.Column[c].width);
    const int x1 = static_cast<int>(x0 + table.Column[col].width);
    const int band = table.drawer->headerBand;
    const int rowHeight = table.drawer->rowHeight;
    // Cells are inset by 2 units, or 1 in free layout. In ruled tables a size above the table's is
    // capped when horizontal rules are drawn, and one-line rows force single-line, vertically
    // centred text.
    int inset = 2;
    if (table.FreeLayout) {
        inset = 1;
        if (size <= 0)
            size = table.PointSize;
    } else {
        if (size <= 0 || (table.HLines && size > table.PointSize))
            size = table.PointSize;
        if (table.RowLines == 1)
            flags |= PT_SINGLE_LINE | PT_VCENTER;
    }
    // Free layout always leaves room for the header band, even with NoHeader.
    const int headerPart = table.NoHeader && !table.FreeLayout ? 0 : band;
    const int y0 = static_cast<int>(std::trunc(table.Top + headerPart + row * rowHeight));
    m_state.left = x0 + inset;
    m_state.right = x1 - inset;
    m_state.top = y0 + inset;
    m_state.bottom = y0 + rowHeight - inset;
    m_state.pointSize = size;
    m_state.flags = flags;
    m_state.text = text;
    // The spacing of 2.0 affects only the return value, which is ignored here.
    m_renderer.DrawTextBox(m_state, 2.0);
    const int lastRight = m_state.lastRight;
    RestoreState();
    // Set after RestoreState so the cell's right edge survives the restore.
    m_lastPrintedRight = lastRight;
}

// ---- bitmaps ----

void CPrintPage::PrintBitmapLU(int top, int left, int bottom, int right, const std::string& file)
{
    // The bitmap is read from the file on every call and freed before returning. An unreadable
    // file or a missing painter draws nothing; otherwise the image goes into the device box that
    // ToDevice gives.
    SaveState();
    CBitmapFile bitmap;
    if (m_state.dc && bitmap.LoadBitmapFile(file))
        DrawBitmap(*m_state.dc, ToDevice(left, top, right, bottom), bitmap.Image());
    bitmap.FreeBitmap();
    RestoreState();
}

void CPrintPage::PrintBitmap(double top, double left, double bottom, double right, const std::string& file)
{
    PrintBitmapLU(ToUnitsY(top), ToUnitsX(left), ToUnitsY(bottom), ToUnitsX(right), file);
}
