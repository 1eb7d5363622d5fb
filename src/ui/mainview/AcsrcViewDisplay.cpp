// The measurement display's controls and drawing: the top row (timebase,
// scale lists, Measure and Config), the panel of results and the charts in
// the display area, the scale lists' effect on the charts, and printing.
#include <QComboBox>
#include <QFrame>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>

#include "app/KestrixDoc.h"
#include "platform/Profile.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"

namespace {

constexpr int kMargin = 4;
// The panel's font size in points: 10 normally, 9 when the drawn area is narrower than kNarrowArea
// pixels.
constexpr int kPanelPoints = 10;
constexpr int kNarrowPanelPoints = 9;
constexpr int kNarrowArea = 500;
constexpr int kChartAShare = 56; // percent of the area when both charts show
// The grey line along the panel's top edge, with a black line drawn one pixel below it.
const QColor kPanelRule(128, 128, 128);

// The panel's top edge: half a line, its rows and 4 pixels above the
// bottom of the area.
int PanelTop(const QRect& area, int lineHeight, int rows) { return area.bottom() + 1 - lineHeight / 2 - rows * lineHeight - 4; }

// Gives the control the same text as both its tooltip and its status-bar tip.
void AddTip(QWidget* control, const char* tip)
{
    control->setToolTip(QString::fromLatin1(tip));
    control->setStatusTip(QString::fromLatin1(tip));
}

} // namespace

// ---- controls ----

void CACsrcView::CreateMeasurementControls()
{
    // Each control is registered under its ViewControls number so that placement and later code
    // can find it through Control(id). PlaceMeasurementControls sets the positions later.
    auto* timebase = new QComboBox(this);
    for (const char* entry : kTimebaseEntries)
        timebase->addItem(QString::fromLatin1(entry));
    AddTip(timebase, "Time per division of the measured waveforms");
    RegisterControl(IDC_TIMEBASE, timebase);
    connect(timebase, &QComboBox::activated, this, [this] { ApplyTimebase(); });

    auto* voltScale = new QComboBox(this);
    AddTip(voltScale, "Vertical scale of the voltage or harmonics plot");
    RegisterControl(IDC_VOLT_SCALE, voltScale);
    // activated fires only on a user's choice, so FillScaleCombo's own setCurrentIndex never
    // reaches OnVoltScaleChosen.
    connect(voltScale, &QComboBox::activated, this, &CACsrcView::OnVoltScaleChosen);

    auto* measure = new QPushButton(QStringLiteral("Measure"), this);
    AddTip(measure, "Acquire and display a measurement");
    RegisterControl(IDC_MEASURE, measure);
    connect(measure, &QPushButton::clicked, this, &CACsrcView::OnMeasure);

    auto* config = new QPushButton(QStringLiteral("Config"), this);
    AddTip(config, "Choose what is measured and displayed");
    RegisterControl(IDC_MEASURE_CONFIG, config);
    // The view does not handle Config itself; the click is passed straight on as the signal.
    connect(config, &QPushButton::clicked, this, &CACsrcView::MeasurementConfigRequested);

    auto* ampScale = new QComboBox(this);
    AddTip(ampScale, "Vertical scale of the current plot");
    RegisterControl(IDC_AMP_SCALE, ampScale);
    connect(ampScale, &QComboBox::activated, this, &CACsrcView::OnAmpScaleChosen);

    // Connected once here; each timeout runs one OnMeasureTimer tick of continuous measurement.
    m_measureTimer.setObjectName(QStringLiteral("timer736"));
    connect(&m_measureTimer, &QTimer::timeout, this, &CACsrcView::OnMeasureTimer);
}

// The top row: timebase, V/div, Measure and Config from the left up to the
// marker's end; the A/div list above the output panel, which it follows
// to the right edge.
void CACsrcView::PlaceMeasurementControls()
{
    // Requires the IDC_TOP_ROW_END marker to be registered; its geometry sets the span and height
    // of the whole row. Example: for a 400-pixel row, each list is (400 - 12) * 3 / 10 = 116 and
    // each button is (400 - 12 - 232) / 2 = 78, so the four controls and three 4-pixel gaps fill
    // exactly 400.
    const QRect row = Control(IDC_TOP_ROW_END)->geometry();
    const int gap = kMargin;
    const int listWidth = (row.width() - 3 * gap) * 3 / 10;
    const int buttonWidth = (row.width() - 3 * gap - 2 * listWidth) / 2;
    int x = row.x();
    for (const auto& [id, width] : {std::pair{IDC_TIMEBASE, listWidth}, std::pair{IDC_VOLT_SCALE, listWidth},
                                    std::pair{IDC_MEASURE, buttonWidth}, std::pair{IDC_MEASURE_CONFIG, buttonWidth}}) {
        Control(id)->setGeometry(x, row.y(), width, row.height());
        x += width + gap;
    }
    const QWidget* group = Control(IDC_OUTPUT_GROUP);
    // The A/div list starts at the output group's left edge and uses the lists' width, so it
    // follows the panel when ArrangeForSize moves it.
    Control(IDC_AMP_SCALE)->setGeometry(group->x(), row.y(), listWidth, row.height());
}

// ---- drawing ----

void CACsrcView::RedrawDisplay()
{
    // Schedules a repaint only; does nothing before the display area is registered.
    if (QWidget* display = Control(IDC_DISPLAY_AREA))
        display->update();
}

void CACsrcView::DrawDisplay(QPainter& painter, const QRect& area)
{
    // Save and restore keep this font and these pens from reaching the caller's painter, whether
    // it paints the screen or a printer.
    painter.save();
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Thin);
    const int points = area.width() < kNarrowArea ? kNarrowPanelPoints : kPanelPoints;
    // Uses the device's logical DPI, so screen and page get the same point size. Example: at 96
    // dpi, 10 points become 96 * 10 / 72 = 13 pixels; the result is never below 1.
    font.setPixelSize(std::max(1, painter.device()->logicalDpiY() * points / 72));
    painter.setFont(font);

    QRect charts = area;
    const std::vector<std::string> texts = PanelTexts(m_mainMask, m_mainResults, m_externalMask, m_externalResults);
    if (!texts.empty()) {
        DrawMeasurementPanel(painter, area, texts);
        const int h = painter.fontMetrics().height();
        // The charts end one pixel above the panel. Example: area bottom 399, line height 15, 2
        // rows: the panel top is 400 - 7 - 30 - 4 = 359, so the charts' bottom is 358.
        charts.setBottom(PanelTop(area, h, PanelRows(static_cast<int>(texts.size()))) - 1);
    }

    const bool showA = m_mainMask & MM_DISPLAY_MASK;
    const bool showB = m_externalMask & MM_DISPLAY_MASK;
    m_chartA.SetVisible(showA);
    m_chartB.SetVisible(showB);
    m_chartA.SetTraceColor(QColor(0, 0, 255));
    if (showA && showB) {
        // When both charts show and neither is highlighted, chart A takes the highlight, so the
        // scale lists and zooming always have a chart to act on.
        if (!m_chartA.GetHighlight() && !m_chartB.GetHighlight())
            m_chartA.SetHighlight(true);
        // Example: charts spanning rows 0 to 358 give 359 * 56 / 100 = 201, so chart A gets rows 0
        // to 200 and chart B gets 201 to 358. The two rectangles are stored for click tests and
        // are updated only when both charts show.
        const int split = charts.top() + (charts.bottom() + 1 - charts.top()) * kChartAShare / 100;
        m_chartAreaA = QRect(QPoint(charts.left(), charts.top()), QPoint(charts.right(), split - 1));
        m_chartAreaB = QRect(QPoint(charts.left(), split), charts.bottomRight());
        m_chartA.Draw(painter, m_chartAreaA, Qt::white);
        m_chartB.Draw(painter, m_chartAreaB, Qt::white);
    } else if (showA) {
        m_chartA.Draw(painter, charts, Qt::white);
    } else if (showB) {
        m_chartB.Draw(painter, charts, Qt::white);
    }
    painter.restore();
}

void CACsrcView::DrawMeasurementPanel(QPainter& painter, const QRect& area, const std::vector<std::string>& texts)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = metrics.height();
    const int rows = PanelRows(static_cast<int>(texts.size()));
    const int left = area.left();
    const int width = area.width();
    const int bottom = area.bottom() + 1;
    const int top = PanelTop(area, h, rows);

    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(left, top, width - 1, bottom - top - 1);
    painter.setPen(QPen(kPanelRule, 0));
    painter.drawLine(left, top, left + width - 1, top);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(left, top + 1, left + width - 1, top + 1);

    // Texts are laid out four per row, in reading order. Example: width 800 gives an indent of 20
    // and columns of 195, so text 5 goes to column 1 of row 1.
    const int indent = width / 40;
    const int column = (width - indent) / 4;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int x = left + indent + static_cast<int>(i % 4) * column;
        // The first row starts a quarter line below the top edge; adding the ascent turns a row's
        // top into its text baseline.
        const int y = top + h / 4 + static_cast<int>(i / 4) * h;
        painter.drawText(QPoint(x, y + metrics.ascent()), QString::fromLatin1(texts[i]));
    }
}

// ---- scale lists ----

void CACsrcView::FillScaleCombo(QComboBox* list, ScaleKind kind)
{
    // The previous choice is kept if it is still within the new list. Otherwise, as on the first
    // fill when the index is -1, the last entry is selected.
    const int previous = list->currentIndex();
    list->clear();
    for (const std::string& entry : ScaleEntries(kind))
        list->addItem(QString::fromLatin1(entry));
    list->setCurrentIndex(previous >= 0 && previous < list->count() ? previous : list->count() - 1);
}

void CACsrcView::ApplyVoltScale(bool chartB)
{
    CPlotChart& chart = chartB ? m_chartB : m_chartA;
    // An index outside 0 to kScaleFactorCount - 1 means auto scale; this includes the initial
    // kScaleFactorCount and -1.
    const int index = m_voltScaleIndex[chartB ? 1 : 0];
    const bool magnitudes = m_mainMask & MM_HARMONIC_MAGNITUDE_MASK;
    if (index >= 0 && index < kScaleFactorCount) {
        const double d = ScaleDivision(ScaleKind::VoltsPerDivision, index);
        double xMin, xMax, yMin, yMax;
        chart.GetView(xMin, xMax, yMin, yMax);
        // Only the vertical range changes. Example: with d = 10, harmonic magnitudes get 0 to 60
        // (six divisions up from zero), and waveforms get -30 to 30.
        if (magnitudes)
            chart.SetView(xMin, xMax, 0, 6 * d);
        else
            chart.SetView(xMin, xMax, -3 * d, 3 * d);
    } else {
        chart.AutoScale(false, !magnitudes, true);
    }
    // Both charts write the same profile key, so it holds the index last applied to either chart.
    CurrentProfile().WriteInt("Settings", "VertPerDiv", index);
    RedrawDisplay();
}

void CACsrcView::ApplyAmpScale(bool chartB)
{
    CPlotChart& chart = chartB ? m_chartB : m_chartA;
    const int index = m_ampScaleIndex[chartB ? 1 : 0];
    if (index >= 0 && index < kScaleFactorCount) {
        const double d = ScaleDivision(ScaleKind::AmpsPerDivision, index);
        // Sets only the secondary (current) axis, three divisions either side of zero.
        chart.SetView2(-3 * d, 3 * d);
    } else {
        chart.AutoScale2(false, true);
    }
    CurrentProfile().WriteInt("Settings", "AmpsPerDiv", index);
    RedrawDisplay();
}

void CACsrcView::OnVoltScaleChosen(int index)
{
    // The list acts on the highlighted chart, and each chart keeps its own chosen index.
    const bool chartB = ChartBHighlighted();
    m_voltScaleIndex[chartB ? 1 : 0] = index;
    ApplyVoltScale(chartB);
}

void CACsrcView::OnAmpScaleChosen(int index)
{
    const bool chartB = ChartBHighlighted();
    m_ampScaleIndex[chartB ? 1 : 0] = index;
    ApplyAmpScale(chartB);
}

// ---- printing ----

QRect CACsrcView::PrintRect(int pageWidth)
{
    // The margins are a tenth of the page width, and the height is half the width, whatever the
    // page's height. Example: w = 4800 gives a rectangle from (480, 480) to (4319, 2879).
    const int w = pageWidth;
    return QRect(QPoint(w / 10, w / 10), QPoint(w - w / 10 - 1, w / 10 + w / 2 - 1));
}

void CACsrcView::PrintDisplay(QPrinter& printer)
{
    // While the DO-160 dialog is the print target, every page is its report instead of the
    // display.
    if (m_do160Target) {
        PrintDo160Page(printer);
        return;
    }
    {
        // The painter sits in its own block so that it ends the page before the screen redraw
        // below. If it cannot start, nothing is drawn and nothing is redrawn.
        QPainter painter(&printer);
        if (!painter.isActive())
            return;
        DrawDisplay(painter, PrintRect(printer.width()));
    }
    // The charts and the click tests work in the geometry of the last
    // drawing, which is now the page's: draw the display once more, off the
    // screen, so that zooming with the mouse finds the screen's again.
    if (QWidget* display = Control(IDC_DISPLAY_AREA))
        display->grab();
}

QPrinter& CACsrcView::Printer()
{
    if (!m_printer) {
        // Created once, on first use, and shared by print, preview and setup, so choices made in
        // page setup carry over to later printing.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without an installed printer the output is a PDF file, so printing
        // works on any machine.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            // Falls back to the working directory when there is no Documents location.
            m_printer->setOutputFileName((folder.isEmpty() ? QStringLiteral(".") : folder) +
                                         QStringLiteral("/acsrc.pdf"));
        }
    }
    return *m_printer;
}

void CACsrcView::OnFilePrint()
{
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintDisplay(printer);
}

void CACsrcView::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(&Printer(), this);
    // The preview can ask for pages more than once, and each request draws the display again onto
    // the preview's printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintDisplay(*printer); });
    preview.exec();
}

void CACsrcView::OnFilePrintSetup()
{
    // Changes only the shared printer's settings; printing happens later through print or preview.
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}
