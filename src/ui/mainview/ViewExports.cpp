/*
 * Takes the view's charts out of the program in three ways: the clipboard, a waveform text file
 * and a workbook. For the clipboard, one Draw call at a fixed 500 x 350 renders both a raster
 * image and an SVG. The waveform file and the workbook read the document's measurement masks to
 * decide which series go out. For the workbook, ExportTypeOf picks each chart's type, ExportOf
 * copies its titles, ranges and samples, and WriteWorkbook passes both charts with the panel texts
 * to WriteExcelWorkbook. Failures are shown with ShowPrompt and reported as a false or empty
 * return.
 */
#include "ui/mainview/ViewExports.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/KestrixDoc.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "platform/Progress.h"
#include "ui/mainview/AcsrcView.h"

namespace {

// The image and the SVG share this size, so both clipboard formats show the same picture.
constexpr int kWidth = 500;
constexpr int kHeight = 350;
constexpr const char* kSvgMime = "image/svg+xml";
constexpr const char* kClipboardBusy =
    "Could not open the clipboard for writing. Check that no other application is using the clipboard.";
constexpr const char* kTextFilter = "Text files (*.txt)";
constexpr const char* kMathcadFilter = " Mathcad Export (*.prn)";

} // namespace

QImage CViewExports::ChartImage(CPlotChart& chart)
{
    // RGB32 has no alpha, so the fill gives the chart a white ground before it draws.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart.Draw(painter, QRect(0, 0, kWidth, kHeight), Qt::white);
    return image;
}

QByteArray CViewExports::ChartSvg(CPlotChart& chart)
{
    QByteArray bytes;
    // The SVG generator writes through this buffer into bytes, which are returned once painting
    // ends.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kWidth, kHeight));
    generator.setViewBox(QRect(0, 0, kWidth, kHeight));
    generator.setTitle(QString::fromLatin1(chart.GetTitle().c_str()));
    QPainter painter(&generator);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    chart.Draw(painter, QRect(0, 0, kWidth, kHeight), Qt::white);
    // Ending the painter completes the SVG document in the buffer; returning bytes before this
    // would give unfinished markup.
    painter.end();
    return bytes;
}

bool CViewExports::OnCopy()
{
    CPlotChart& chart = m_view.ActiveChart();
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) {
        ShowPrompt(kClipboardBusy, PromptIcon::Warning);
        return false;
    }
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    data->setImageData(ChartImage(chart));
    data->setData(QString::fromLatin1(kSvgMime), ChartSvg(chart));
    clipboard->setMimeData(data);
    // The platform takes the data or drops it; what it holds now tells.
    const QMimeData* held = clipboard->mimeData();
    // Only the SVG format is tested, as a sign that the whole set was accepted.
    if (!held || !held->hasFormat(QString::fromLatin1(kSvgMime))) {
        ShowPrompt(kClipboardBusy, PromptIcon::Warning);
        return false;
    }
    return true;
}

bool CViewExports::CanSaveWaveform() const
{
    // True when either waveform bit is set in the main output's mask.
    return (m_doc.Settings().mainMeasurementMask & (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM)) != 0;
}

void CViewExports::OnSaveWaveform()
{
    QFileDialog dialog(&m_view, QString(), QStringLiteral("waveform"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QString::fromLatin1(kTextFilter), QString::fromLatin1(kMathcadFilter)});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Switching the filter switches the suffix added to a name typed without one, so picking the
    // .prn filter gives "waveform.prn".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("*.prn")) ? QStringLiteral("prn") : QStringLiteral("txt"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The header block is written only for the text filter; any other filter gives rows alone.
    SaveWaveform(dialog.selectedFiles().front(), dialog.selectedNameFilter() == QLatin1String(kTextFilter));
}

bool CViewExports::SaveWaveform(const QString& path, bool withHeader)
{
    CPlotChart& chart = m_view.ActiveChart();
    // The active chart is told apart by identity: chart B uses the external mask, and any other
    // chart uses the main mask.
    const int mask = &chart == &m_view.ChartB() ? m_doc.Settings().externalMeasurementMask
                                                  : m_doc.Settings().mainMeasurementMask;
    const WaveformLogHeader header = m_view.WaveformHeader();
    // A null header pointer leaves the header block out of the text.
    const std::string text = WaveformLogText((mask & MM_CURR_WAVEFORM) != 0, (mask & MM_VOLT_WAVEFORM) != 0,
                                             CACsrcView::ChartTable(chart), withHeader ? &header : nullptr);
    const std::string name = path.toLocal8Bit().toStdString();
    // Binary mode writes the text byte for byte, with no line-end translation.
    FILE* file = std::fopen(name.c_str(), "wb");
    bool written = file != nullptr;
    // errno is read straight after each call, so a later call cannot overwrite the cause of the
    // first failure.
    int error = errno;
    if (file) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        error = errno;
        // A failing close also counts as a failed write, because buffered data may only reach the
        // disk then.
        written = (std::fclose(file) == 0) && written;
        // When the write succeeded but the close failed, the message takes its cause from the
        // close.
        if (!written && error == 0)
            error = errno;
    }
    if (!written) {
        ShowPrompt(Format("Unable to write the waveform to \"%s\".\n%s", name.c_str(), std::strerror(error)),
                   PromptIcon::Error);
        return false;
    }
    return true;
}

// ---- the spreadsheet ----

ExportedChart CViewExports::ExportOf(const CPlotChart& chart, int type, int rows)
{
    ExportedChart exported;
    exported.type = type;
    // With no type, only the type is set; titles and samples stay empty.
    if (type == EXPORT_NONE)
        return exported;
    exported.title = chart.GetTitle();
    exported.xTitle = chart.GetAxisText(0);
    // A current-only export plots the second axis's series as its main y, so its title and range
    // come from axis 2.
    exported.yTitle = type == EXPORT_CURRENT ? chart.GetAxisText(2) : chart.GetAxisText(1);
    if (type == EXPORT_CURRENT || type == EXPORT_VOLTAGE_CURRENT)
        exported.y2Title = chart.GetAxisText(2);
    chart.GetView(exported.x0, exported.x1, exported.y0, exported.y1);
    // The x range from GetView2 is read and dropped; the x range comes from GetView.
    double x0, x1;
    chart.GetView2(x0, x1, exported.y20, exported.y21);
    if (type == EXPORT_CURRENT) {
        exported.y0 = exported.y20;
        exported.y1 = exported.y21;
    }
    // The row count is capped by the chart's samples: asking 51 rows of a chart with 20 gives 20.
    const int count = std::min(rows, chart.GetCount());
    for (int i = 0; i < count; ++i) {
        exported.x.push_back(chart.GetX(i));
        exported.y.push_back(type == EXPORT_CURRENT ? chart.GetY2(i) : chart.GetY(i));
        if (type == EXPORT_VOLTAGE_CURRENT)
            exported.y2.push_back(chart.GetY2(i));
    }
    return exported;
}

bool CViewExports::WriteWorkbook(const QString& path)
{
    const int typeA = ExportTypeOf(m_doc.Settings().mainMeasurementMask, m_doc.HasFrequencyLabels());
    // Chart B labels its harmonics with their numbers.
    const int typeB = ExportTypeOf(m_doc.Settings().externalMeasurementMask, false);
    // Types up to EXPORT_VOLTAGE_CURRENT take as many rows as the view keeps; higher types take a
    // fixed 51.
    auto rows = [this](int type) { return type <= EXPORT_VOLTAGE_CURRENT ? m_view.KeptPointCount() : 51; };
    const ExportedChart a = ExportOf(m_view.ChartA(), typeA, rows(typeA));
    const ExportedChart b = ExportOf(m_view.ChartB(), typeB, rows(typeB));
    const std::vector<std::string> texts =
        PanelTexts(m_doc.Settings().mainMeasurementMask, m_view.MainResults(),
                   m_doc.Settings().externalMeasurementMask, m_view.ExternalResults());
    std::string error;
    const std::string name = path.toLocal8Bit().toStdString();
    if (!WriteExcelWorkbook(name, a, b, texts, error)) {
        ShowPrompt(Format("Unable to write the workbook \"%s\": %s", name.c_str(), error.c_str()), PromptIcon::Error);
        return false;
    }
    return true;
}

QString CViewExports::OnSendToSpreadsheet()
{
    const int typeA = ExportTypeOf(m_doc.Settings().mainMeasurementMask, m_doc.HasFrequencyLabels());
    const int typeB = ExportTypeOf(m_doc.Settings().externalMeasurementMask, false);
    // With nothing shown on either chart, no file is made and the empty path is returned.
    if (typeA == EXPORT_NONE && typeB == EXPORT_NONE)
        return {};
    BusyCursor busy;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a writable documents folder, the file goes under the home folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    folder += QStringLiteral("/acsrc");
    QDir().mkpath(folder);
    const QString path =
        folder + QStringLiteral("/chart-%1.xlsx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!WriteWorkbook(path))
        return {};
    emit m_view.StatusTextChanged(QStringLiteral("Workbook saved as %1").arg(path));
    // The workbook is already saved at this point, so failing to open it still returns the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowPrompt(Format("No application could open the workbook. It was saved as \"%s\".",
                          path.toLocal8Bit().constData()),
                   PromptIcon::Warning);
    return path;
}
