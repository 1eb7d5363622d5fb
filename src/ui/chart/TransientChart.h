#pragma once
// The profile chart of the transient editor: the levels of two chosen list
// parameters as staircase traces with ramps over time, a handle at the end
// of each step's ramp, a strip of numbered step markers under the plot, the
// selected step's read-outs, and the measurement marker. Dragging a marker in
// the strip moves a step boundary (or the list's end); dragging a handle
// changes that step's level and when its ramp ends.
//
// Like CPlotChart it is not a widget: it lives in a host widget, paints with
// the QPainter the host gives it, owns one horizontal scroll bar (a child of
// the host) and receives the mouse events the host forwards. All data come
// from the attached list, which it edits directly; it never divides by a
// zero span (degenerate views are widened) and draws nothing of an empty
// list but its frame.

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <string>

#include "transient/TransientListStep.h"

class CTransientList;
class QPainter;
class QWidget;

class CTransientChart {
public:
    static constexpr int kDivisions = 6;
    static constexpr int kScrollRange = 1000;
    static constexpr int kPickDistance = 8;
    enum ScrollCode : int { SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4 };
    enum class DragKind { Boundary, Level };

    CTransientChart() = default;
    CTransientChart(const CTransientChart&) = delete;
    CTransientChart& operator=(const CTransientChart&) = delete;

    // plotRect is the plot area in the host's coordinates; the step strip and
    // the scroll bar go directly below it. The first call creates the scroll
    // bar; redrawArea is what the host repaints after a drag.
    void Attach(QWidget* host, const QRect& plotRect, const QRect& redrawArea, CTransientList* list);
    CTransientList* List() const { return m_list; }

    // ---- views ----
    void SetTimeView(double xMin, double xMax, double yMin, double yMax);
    void SetView2(double yMin, double yMax);
    void GetView(double& xMin, double& xMax, double& yMin, double& yMax) const;
    void GetView2(double& xMin, double& xMax, double& yMin, double& yMax) const;

    // ---- appearance ----
    void SetParams(int param1, int param2);
    int GetParam1() const { return m_param1; }
    int GetParam2() const { return m_param2; }
    void ShowPlot1(bool show) { m_showPlot1 = show; }
    void ShowPlot2(bool show) { m_showPlot2 = show; }
    bool IsPlot1Shown() const { return m_showPlot1; }
    bool IsPlot2Shown() const { return m_showPlot2; }
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetTitle() const { return m_title; }
    // 0 the time axis, 1 plot 1, 2 plot 2.
    void SetAxisText(int which, const std::string& text);
    std::string GetAxisText(int which) const;
    void SetXDigits(int digits);
    void SetEditable(bool editable) { m_editable = editable; }
    void ShowScrollBar(bool show) { m_showScroll = show; }

    // ---- selection and measurement marker ----
    int GetCursor() const { return m_selected; }
    void SetCursor(int i);
    int GetMeasureStep() const { return m_measureStep; }
    void SetMeasureStep(int i);
    void SetMeasureOffset(double seconds) { m_measureOffset = seconds; }
    int GetDragIndex() const { return m_dragIndex; }

    // ---- drawing ----
    // The whole chart; on a printer the plot is laid out on the page.
    void Draw(QPainter& painter);
    // The traces, handles, step strip and selection; erase paints them white.
    void DrawProfile(QPainter& painter, bool erase);

    // ---- mouse (host coordinates) ----
    // With the left button held: drags a boundary or a handle picked here or
    // at an earlier move. True when the chart took the move (the list
    // changed and the host was asked to repaint).
    bool OnMouseMove(Qt::MouseButtons buttons, QPoint pt);
    // Ends a drag (the dragged step becomes the selected one and the time
    // view grows to show a list end dragged beyond it) or selects what is
    // under pt.
    void OnLButtonUp(QPoint pt);
    bool IsDragging() const { return m_dragging; }
    // The scroll actions; true when the view changed.
    bool OnHScroll(int code, int pos);
    static int ScrollCodeOf(int sliderAction);
    // A rectangle in host coordinates becomes the view of all three axes.
    void Zoom(QRect rc);

    // ---- layout and transforms ----
    QRect PlotRect() const { return m_plot; }
    QRect StripRect() const;
    QRect RedrawArea() const { return m_redrawArea; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    int XToPixel(double x) const;
    int YToPixel(double y, int plot) const;
    double PixelToX(int px) const;
    double PixelToY(int py, int plot) const;

    // "%6.*g%s" for magnitudes above 1e6 or below 0.001 (but above 1e-12),
    // else "%6.*f%s".
    static std::string FormatLabel(double v, int digits, const char* unit);
    // The selected step's read-outs as drawn.
    std::string LeftReadout() const;
    std::string RightReadout() const;

private:
    struct Range {
        double min = 0;
        double max = 1;
        double Span() const { return max - min; }
    };

    bool HitTest(QPoint pt);
    int StripHeight() const;
    double StepValue(int index, int param) const;
    double StartOf(int index) const;
    double TotalDuration() const;
    int StepCount() const;
    const Range& YView(int plot) const { return plot == 2 ? m_viewY2 : m_viewY1; }
    int PickedParam() const { return m_pickedPlot == 2 ? m_param2 : m_param1; }
    void UpdateScrollBar();
    void RequestRepaint();
    void DrawLabels(QPainter& painter, const QFont& labelFont, int scrollHeight);
    void DrawPlotAxis(QPainter& painter, int plot, int halfLabel);
    void DrawTrace(QPainter& painter, int param, int plot, const QColor& color);
    void DrawStrip(QPainter& painter, bool erase);
    void DrawSelection(QPainter& painter, const QFont& labelFont);

    QPointer<QWidget> m_host;
    QPointer<QScrollBar> m_scroll;
    CTransientList* m_list = nullptr;
    QRect m_plot{0, 0, 400, 200};
    QRect m_attachedPlot{0, 0, 400, 200};
    QRect m_redrawArea;
    int m_stepCount = 0;
    int m_param1 = 0;
    int m_param2 = 0;
    Range m_viewX;
    Range m_fullX;
    Range m_viewY1;
    Range m_viewY2;
    std::string m_title = "Unknown";
    std::string m_xTitle = "Time";
    std::string m_plot1Title = "Plot 1";
    std::string m_plot2Title = "Plot 2";
    int m_xDigits = 2;
    int m_yDigits = 2;
    bool m_showPlot1 = true;
    bool m_showPlot2 = false;
    bool m_editable = true;
    bool m_showScroll = true;
    bool m_printing = false;
    int m_selected = -1;
    int m_dragIndex = -1;
    bool m_dragging = false;
    DragKind m_dragKind = DragKind::Boundary;
    int m_pickedPlot = 1;
    int m_measureStep = -1;
    double m_measureOffset = 0;
};
