#pragma once
// The X/Y chart of the waveform and harmonics displays. It is not a widget:
// it lives inside a host widget, draws with a QPainter into the rectangle the
// host gives it, and the host forwards its mouse events and the actions of
// the chart's two scroll bars (child widgets of the host) to it.
//
// One array of X values is shared by two Y traces: plot 1 on the left axis
// and plot 2 on the right axis (labelled in red). Each axis has a view (what
// the plot area shows) and a wider full range that the scroll bars move
// within. Every array holds count + 1 elements; the last one is a spare.
//
// Pixel results of the transforms are truncated toward zero and clamped to
// -32768 .. 32767, as the 16-bit drawing coordinates of the original were, so
// the drawing code can rely on both. Rectangles are taken with an exclusive
// right and bottom edge (x + width, y + height), as the original's were.
//
// Traces are drawn in one pass that collapses the samples falling on one
// pixel column into a single vertical stroke, so the cost of a trace follows
// the plot's width rather than its sample count. Samples that are not finite
// lift the pen; nothing divides by a degenerate span (views narrower than
// 2.5e-5 are widened, and a count of 0 draws nothing).
//
// Sketch editing (edit mode 2) lets the user redraw plot 1 with the mouse.
// During a drag only the traces are erased and redrawn, on the off-screen
// image that DrawBuffered keeps; the host repaints from that image and gets
// the full redraw at button-up.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QStaticText>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;
class QWidget;
class CTraceRaster;

class CPlotChart {
public:
    enum EditMode : int { EDIT_NONE = 0, EDIT_SKETCH = 2 };
    enum PlotStyle : int { STYLE_LINES = 0, STYLE_BARS = 1 };
    // The scroll codes the host forwards (line up/left, line down/right,
    // page up/left, page down/right, thumb released at a position, thumb
    // dragging). Other codes change nothing.
    enum ScrollCode : int {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
    };
    static constexpr int ID_HSCROLL = 1001;
    static constexpr int ID_VSCROLL = 1002;
    static constexpr int kDivisions = 6;
    static constexpr int kScrollRange = 1000;
    // No view is narrower than this, so no transform divides by zero.
    static constexpr double kMinimumSpan = 2.5e-5;

    CPlotChart();
    ~CPlotChart();
    CPlotChart(const CPlotChart&) = delete;
    CPlotChart& operator=(const CPlotChart&) = delete;

    // ---- construction and data ----
    // The first call with a parent creates the two scroll bars in it. Every
    // call sets the edit mode, both views (X and both Y), drops the cursor and
    // any drag, and replaces the data by count + 1 zeroed samples.
    void Init(QWidget* parent, int count, double xMin, double xMax, double yMin, double yMax, int editMode);
    // 1 (nothing stored) when i > count; else stores the sample, widens the
    // full X and Y1 (or Y2) ranges to include it, and returns 0.
    int SetPoint(int i, double x, double y);
    int SetPoint2(int i, double x, double y2);
    // A negative index reads element 0, an index above count element count.
    double GetX(int i) const;
    double GetY(int i) const;
    double GetY2(int i) const;
    int GetCount() const { return m_count; }
    void Clear();

    // ---- views ----
    // Grows the arrays (zeroed) when count exceeds the current count, sets
    // the X and Y1 views (each at least 2.5e-5 wide), widens the full Y1
    // range to include the view and updates both scroll bars.
    void SetViewCount(double xMin, double xMax, double yMin, double yMax, int count);
    void SetView(double xMin, double xMax, double yMin, double yMax);
    // The Y2 view; the scroll bars are not touched.
    void SetView2(double yMin, double yMax);
    void GetView(double& xMin, double& xMax, double& yMin, double& yMax) const;
    void GetView2(double& xMin, double& xMax, double& y2Min, double& y2Max) const;
    void GetFullRange(double& xMin, double& xMax, double& yMin, double& yMax) const;
    void GetFullRange2(double& y2Min, double& y2Max) const;
    // Takes the other chart's X view and keeps its own Y1 view.
    void SyncXView(const CPlotChart& other);
    void AutoScale(bool includeView, bool symmetric, bool keepX);
    void AutoScale2(bool includeView, bool symmetric);
    // By rectangle (host coordinates; ignored when narrower or lower than a
    // fortieth of the plot), else 2x about pt, or about the centre when pt is
    // (0, 0).
    void Zoom(bool byRect, QPoint pt, QRect rc);
    // The actions of scroll bars 1001 and 1002; true when the view changed
    // (the host then redraws).
    bool OnHScroll(int code, int pos);
    bool OnVScroll(int code, int pos);
    // The scroll code of a QAbstractSlider::SliderAction (SB_THUMBTRACK for
    // a move, which changes nothing; the host forwards the release of the
    // thumb as SB_THUMBPOSITION).
    static int ScrollCodeOf(int sliderAction);
    QScrollBar* HorizontalScrollBar() const { return m_hScroll; }
    QScrollBar* VerticalScrollBar() const { return m_vScroll; }

    // ---- mouse (host coordinates) ----
    bool OnLButtonDown(Qt::MouseButtons buttons, QPoint pt);
    // Sketch editing with the left button held; true when it changed data.
    // Inside the plot area the host's mouse cursor becomes the arrow.
    bool OnMouseMove(QWidget* host, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pt);
    // Ends a drag (the cursor takes the dragged sample) and asks the host to
    // repaint the plot area.
    void OnLButtonUp(QWidget* host);
    bool HitTest(QPoint pt) const;

    // ---- drawing ----
    // The whole chart in rc: frame, titles, labels, grid and traces. Nothing
    // while the chart is hidden. The scroll bars are placed beside the plot
    // only when the painter draws on a widget (the screen).
    void Draw(QPainter& painter, const QRect& rc, const QColor& background);
    // Draws through an off-screen image of rc's size and copies it to the
    // painter in one go (flicker-free repaint). During a sketch drag the kept
    // image, whose traces the drag redraws, is copied without a redraw.
    void DrawBuffered(QPainter& painter, const QRect& rc, const QColor& background);
    // Only the traces and the cursor mark; erase paints them in white.
    void DrawTraces(QPainter& painter, bool erase);

    // ---- appearance ----
    void SetTitle(const std::string& title) { m_title = title; }
    // 0 x-axis title, 1 plot-1 title, 2 plot-2 title, 3 x unit suffix.
    void SetAxisText(int which, const std::string& text);
    std::string GetAxisText(int which) const;
    const std::string& GetTitle() const { return m_title; }
    void ShowPlot1(bool show) { m_showPlot1 = show; }
    void ShowPlot2(bool show) { m_showPlot2 = show; }
    bool IsPlot1Shown() const { return m_showPlot1; }
    bool IsPlot2Shown() const { return m_showPlot2; }
    void SetPlotStyle(int style);
    int GetPlotStyle() const { return m_plotStyle; }
    void SetXDigits(int digits);
    void SetYDigits(int digits);
    int GetXDigits() const { return m_xDigits; }
    int GetYDigits() const { return m_y1Digits; }
    void SetTraceColor(const QColor& color) { m_traceColor = color; }
    void SetTextColor(const QColor& color) { m_textColor = color; }
    void ShowScrollBars(bool vertical, bool horizontal);
    void ShowScrollBars(bool both) { ShowScrollBars(both, both); }
    bool IsVerticalScrollBarShown() const { return m_showVScroll; }
    bool IsHorizontalScrollBarShown() const { return m_showHScroll; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetHighlight(bool highlight) { m_highlight = highlight; }
    bool GetHighlight() const { return m_highlight; }
    int GetEditMode() const { return m_editMode; }

    // ---- cursor ----
    int GetCursor() const { return m_cursor; }
    // -1 (and i = -1) without a cursor; else the cursor's sample.
    int GetCursorPoint(int& i, double& x, double& y) const;
    void SetCursor(int i);
    int GetDragIndex() const { return m_dragIndex; }

    // ---- transforms, over the plot rectangle of the last Draw ----
    QRect PlotRect() const;
    int XToPixel(double x) const;
    int YToPixel(double y) const;
    int Y2ToPixel(double y2) const;
    double PixelToX(int px) const;
    double PixelToY(int py) const;
    double PixelToY2(int py) const;

    // One axis label: see FormatAxisValue.
    static std::string FormatValue(double v, int digits, const std::string& unit);

private:
    struct Range {
        double min;
        double max;
        double Span() const { return max - min; }
        void Widen(double value);
    };
    struct DrawTarget;
    enum class Vertical;
    enum class Horizontal;
    void DrawText(QPainter& painter, const std::string& latin1, int x, int y, Vertical vertical,
                  Horizontal horizontal);
    // A value's pixel on one axis: origin + (value - min) * scale, truncated
    // toward zero and clamped to -32768 .. 32767 (NaN gives 0). The scale is
    // the plot's extent over the view's span, worked out once per axis, so
    // the per-sample loops multiply where a division per sample would cost
    // most of their time.
    struct PixelAxis {
        double origin;
        double min;
        double scale;
        int operator()(double value) const
        {
            const double pixel = origin + (value - min) * scale;
            if (pixel != pixel)
                return 0;
            return static_cast<int>(pixel < -32768.0 ? -32768.0 : pixel > 32767.0 ? 32767.0 : pixel);
        }
    };
    PixelAxis XAxis() const;
    PixelAxis YAxis(const Range& view) const;

    void DrawChart(QPainter& painter, const QRect& rc, const QColor& background, bool onScreen);
    // Sizes of one drawing: title and label cell heights, the vertical bar's
    // width beside the plot (w) and the horizontal bar's height (0 when none).
    struct FrameLayout {
        int h = 0;
        int labelHeight = 0;
        int scrollExtent = 0;
        int w = 0;
        int hScrollHeight = 0;
    };
    // Everything the frame (all but the traces) shows; the kept picture is
    // copied while it stays the same.
    struct FrameKey {
        QSize size;
        QImage::Format format;
        QRgb background;
        int dpiX;
        int dpiY;
        int scrollExtent;
        std::string title, xTitle, plot1Title, plot2Title, xUnit;
        int xDigits, y1Digits, y2Digits;
        QRgb textColor;
        bool showPlot1, showPlot2, showHScroll, showVScroll, highlight;
        double views[6];
        bool operator==(const FrameKey&) const = default;
    };
    static bool CanKeepFrame(QPainter& painter);
    void DrawKeptFrame(QPainter& painter, const QRect& rc, const QColor& background, const FrameLayout& layout);
    void DrawFrame(QPainter& painter, const QRect& rc, const QColor& background, const FrameLayout& layout);
    void DrawXAxis(QPainter& painter, const DrawTarget& target);
    void DrawPlot1Axis(QPainter& painter, const DrawTarget& target);
    void DrawPlot2Axis(QPainter& painter, const DrawTarget& target);
    void PlaceScrollBars(const QRect& rc, int vScrollWidth, int hScrollHeight);
    // raster, when given, draws the runs straight into the painter's image.
    void DrawLineTrace(QPainter& painter, const std::vector<double>& ys, const Range& view,
                       CTraceRaster* raster) const;
    // Whether X never decreases over the samples (all finite); worked out
    // once after each change of the data.
    bool XAscending() const;
    void DrawBarTrace(QPainter& painter, const std::vector<double>& ys, const Range& view, int halfWidth) const;
    int BarHalfWidth() const;
    void UpdateScrollBars();
    void ResizeData(int count);
    // The view's maximum, raised so the view is at least kMinimumSpan wide.
    static double AtLeastMinimumSpan(double min, double max);
    int YToPixel(double y, const Range& view) const;
    double PixelToY(int py, const Range& view) const;
    static bool ShiftWithin(Range& view, const Range& full, double shift);
    bool SketchAt(QWidget* host, QPoint pt);

    // Samples.
    int m_count = 0;
    std::vector<double> m_x;
    std::vector<double> m_y1;
    std::vector<double> m_y2;
    enum class XOrder { Unknown, Ascending, Other };
    mutable XOrder m_xOrder = XOrder::Unknown;

    // Views and full ranges; the full ranges start "empty" so that the first
    // widening replaces them.
    Range m_viewX{0, 1};
    Range m_viewY1{0, 1};
    Range m_viewY2{0, 1};
    Range m_fullX{0.001, 0};
    Range m_fullY1{1e-5, 0};
    Range m_fullY2{1e-5, 0};

    std::string m_title = "Unknown";
    std::string m_xTitle = "Time";
    std::string m_plot1Title = "Plot 1";
    std::string m_plot2Title = "Plot 2";
    std::string m_xUnit = "s";
    int m_xDigits = 2;
    int m_y1Digits = 2;
    int m_y2Digits = 2;
    QColor m_traceColor{0, 0, 255};
    QColor m_textColor{0, 0, 0};

    bool m_visible = true;
    bool m_showPlot1 = true;
    bool m_showPlot2 = false;
    bool m_showHScroll = true;
    bool m_showVScroll = true;
    bool m_highlight = false;
    int m_plotStyle = STYLE_LINES;
    int m_editMode = EDIT_NONE;

    int m_cursor = -1;
    int m_dragIndex = -1;
    QPoint m_lastMouse;
    // Left, top, right, bottom; right and bottom exclusive.
    int m_plotLeft = 0;
    int m_plotTop = 0;
    int m_plotRight = 20;
    int m_plotBottom = 20;
    bool m_printing = false; // the last Draw went to a printer

    QPointer<QScrollBar> m_hScroll;
    QPointer<QScrollBar> m_vScroll;

    // Labels laid out for the screen, by text and pixel size.
    std::unordered_map<std::string, QStaticText> m_labelCache;

    // The kept picture of the frame and what it shows.
    QImage m_frame;
    FrameKey m_frameKey{};

    // DrawBuffered's off-screen image of m_bufferRect.
    QImage m_buffer;
    QRect m_bufferRect;
};
