// The waveform editor: the chart's mouse (sketching, zoom, context menu),
// New, the table editor, the file flow, the download and Close.
#include <QApplication>
#include <QBitmap>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "app/KestrixDoc.h"
#include "platform/Prompt.h"
#include "waveform/NewWaveformDlg.h"
#include "waveform/RandomSource.h"
#include "waveform/WaveTableDlg.h"
#include "waveform/WaveformConversion.h"
#include "waveform/WaveformDownload.h"
#include "waveform/WaveformDownloadDlg.h"
#include "waveform/WaveformEditorDlg.h"
#include "waveform/WaveformFile.h"
#include "waveform/WaveformShape.h"
#include "waveform/WaveformText.h"

namespace {

// AskToSave asks this before New and Close, but only when m_changed is set.
constexpr const char* kAskToSave = "The waveform has changed. Do you want to save it?";

} // namespace

// A magnifying glass with "+" (or "-"): the zoom buttons' pictures and, with
// "+", the zoom cursor (hot spot in the lens).
QPixmap CWaveformEditorDlg::MagnifierPixmap(bool plus)
{
    // The lens is the 16-pixel circle at (2, 2), centred on (10, 10), which OnZoomIn uses as the
    // cursor's hot spot; the handle runs from the lens edge to the far corner.
    QPixmap glass(32, 32);
    glass.fill(Qt::transparent);
    QPainter painter(&glass);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QRectF(2, 2, 16, 16));
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 16), QPointF(28, 28));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(6, 10), QPointF(14, 10));
    if (plus)
        painter.drawLine(QPointF(10, 6), QPointF(10, 14));
    painter.end();
    return glass;
}

// ---- chart area ----

void CWaveformEditorDlg::PaintChart(QPainter& painter)
{
    m_chart.DrawBuffered(painter, m_chartArea->rect(), Qt::white);
}

void CWaveformEditorDlg::OnChartButtonDown(QMouseEvent* event)
{
    // A right click opens the context menu only outside zoom mode, and never reaches the chart's
    // sketching.
    if (event->button() == Qt::RightButton) {
        if (!m_zoomMode)
            OnChartContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (!m_zoomMode)
        m_chart.OnLButtonDown(event->buttons(), event->position().toPoint());
}

void CWaveformEditorDlg::OnChartMouseMove(QMouseEvent* event)
{
    if (m_zoomMode)
        return;
    // Sketching works only while the chart shows the edited form; if the display differs during a
    // drag, the drag is ended and its values stored.
    if (m_data.displayMode != m_data.editMode) {
        if (m_dragging)
            EndDrag();
        return;
    }
    // OnMouseMove reports whether it changed a point; the first true starts a drag, which EndDrag
    // later copies into m_data.
    if (m_chart.OnMouseMove(m_chartArea, event->buttons(), event->modifiers(), event->position().toPoint())) {
        m_dragging = true;
        m_changed = true;
    } else if (m_dragging) {
        EndDrag();
    }
}

void CWaveformEditorDlg::OnChartButtonUp(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_zoomMode) {
        // The mouse is captured: a click outside the plot ends zoom mode
        // without zooming, so the user is never stuck in it.
        const QPoint pt = event->position().toPoint();
        // One click zooms once around the point and then leaves zoom mode; the rectangle passed is
        // empty.
        if (m_chart.HitTest(pt))
            m_chart.Zoom(false, pt, QRect());
        EndZoomMode();
        return;
    }
    EndDrag();
}

// The end of a button press on the chart: the cursor's point fills the
// read-outs, and a drag's values become the stored data.
void CWaveformEditorDlg::EndDrag()
{
    m_chart.OnLButtonUp(m_chartArea);
    if (m_dragging) {
        // The undo copy is taken before the chart's values overwrite m_data, so Undo Edit restores
        // the waveform as it was before this drag.
        TakeUndoCopy();
        // The chart holds whichever form is displayed, so its values go to the amplitudes or to
        // the samples to match.
        if (m_data.displayMode == WAVE_MODE_HARMONICS) {
            for (int i = 0; i < WAVE_HARMONIC_COUNT; ++i)
                m_data.amplitudes[static_cast<size_t>(i)] = m_chart.GetY(i);
        } else {
            for (int i = 0; i < WAVE_SAMPLE_COUNT; ++i)
                m_data.samples[static_cast<size_t>(i)] = m_chart.GetY(i);
        }
        m_dragging = false;
    }
    if (m_chart.GetCursor() >= 0)
        SetCursorIndex(m_chart.GetCursor());
    m_chartArea->update();
}

void CWaveformEditorDlg::OnChartContextMenu(const QPoint& globalPos) { m_contextMenu->popup(globalPos); }

void CWaveformEditorDlg::OnZoomIn()
{
    if (m_zoomMode) {
        EndZoomMode();
        return;
    }
    // The mouse is grabbed so the next click anywhere lands in OnChartButtonUp; pressing Zoom In
    // again leaves the mode instead.
    m_zoomMode = true;
    m_chartArea->setCursor(QCursor(MagnifierPixmap(true), 10, 10));
    m_chartArea->grabMouse();
}

void CWaveformEditorDlg::EndZoomMode()
{
    if (!m_zoomMode)
        return;
    m_zoomMode = false;
    m_chartArea->releaseMouse();
    m_chartArea->setCursor(Qt::ArrowCursor);
    m_chartArea->update();
}

void CWaveformEditorDlg::OnZoomOut()
{
    m_chart.AutoScale(true, false, false);
    m_chartArea->update();
}

void CWaveformEditorDlg::OnAutoScale()
{
    m_chart.AutoScale(false, false, false);
    m_chartArea->update();
}

// ---- New and the table ----

void CWaveformEditorDlg::OnNew()
{
    // Cancelling the save question stops New before its dialog opens.
    if (!AskToSave())
        return;
    CNewWaveformDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const WaveShape shape = dialog.Shape();
    // The new shape is generated in the edited form, and the other form is computed from it so
    // both agree.
    if (m_data.editMode == WAVE_MODE_HARMONICS) {
        GenerateShape(shape, ShapeForm::Harmonics, dialog.Parameter(), m_data);
        HarmonicsToSamples(m_data);
    } else {
        GenerateShape(shape, ShapeForm::Samples, dialog.Parameter(), m_data);
        SamplesToHarmonics(m_data, *m_random);
    }
    BuildDisplay();
    SetCursorIndex(1);
    // The new shape becomes the undo point and counts as unchanged.
    TakeUndoCopy();
    m_changed = false;
}

void CWaveformEditorDlg::OnEditTable()
{
    // With no cursor yet, the table opens at index 0.
    const int cursor = std::max(m_chart.GetCursor(), 0);
    CWaveTableDlg dialog(m_data, m_data.editMode, cursor, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The table edits the edit-mode form; samples are rebuilt from edited harmonics before
    // ApplyModifiers redraws.
    if (m_data.editMode == WAVE_MODE_HARMONICS)
        HarmonicsToSamples(m_data);
    ApplyModifiers();
    if (m_chart.GetCursor() >= 0)
        SetCursorIndex(m_chart.GetCursor());
}

// ---- files ----

bool CWaveformEditorDlg::ChooseFile(bool save, DualFileChoice& choice)
{
    // An injected chooser replaces the file dialog; an empty path from the dialog counts as
    // cancelled.
    if (m_fileChooser)
        return m_fileChooser(save, m_filePath, choice);
    CDualOpenDialog dialog(save, m_filePath, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.Choice();
    return !choice.path.isEmpty();
}

void CWaveformEditorDlg::SetFileTitle(const QString& path)
{
    m_chart.SetTitle("Arbitrary Waveform (" + QFileInfo(path).fileName().toLatin1().toStdString() + ")");
    m_chartArea->update();
}

void CWaveformEditorDlg::OnOpen()
{
    DualFileChoice choice;
    if (!ChooseFile(false, choice))
        return;
    const std::string path = choice.path.toLocal8Bit().toStdString();
    bool read;
    // Only fileType 1, a wfm file, becomes m_filePath; an imported text file leaves the previous
    // path in place.
    if (choice.fileType == 1) {
        read = ReadWfmFile(path, m_data);
        if (read)
            m_filePath = choice.path;
    } else {
        read = ImportTextFile(path, choice.voltage ? WaveTextType::Voltage : WaveTextType::Harmonics,
                              choice.tab ? WaveTextSeparator::Tab : WaveTextSeparator::Comma, m_data);
    }
    if (!read)
        return;
    ShowOpenedFile(choice.path);
}

void CWaveformEditorDlg::OpenFile(const QString& path)
{
    if (!ReadWfmFile(path.toLocal8Bit().toStdString(), m_data))
        return;
    m_filePath = path;
    ShowOpenedFile(path);
}

void CWaveformEditorDlg::ShowOpenedFile(const QString& path)
{
    SetFileTitle(path);
    EndZoomMode();
    ShowControls();
    BuildDisplay();
    SetCursorIndex(std::max(m_chart.GetCursor(), 1));
}

bool CWaveformEditorDlg::OnSaveAs()
{
    DualFileChoice choice;
    if (!ChooseFile(true, choice))
        return false;
    const std::string path = choice.path.toLocal8Bit().toStdString();
    if (choice.fileType == 1) {
        if (!WriteWfmFile(path, m_data))
            return false;
        // The path is remembered in the document, and the constructor reopens this file next time.
        m_doc.SetLastWaveformFile(QFileInfo(choice.path).absoluteFilePath().toLocal8Bit().toStdString());
    } else if (!ExportTextFile(path, m_data, choice.voltage ? WaveTextType::Voltage : WaveTextType::Harmonics,
                               choice.tab ? WaveTextSeparator::Tab : WaveTextSeparator::Comma)) {
        return false;
    }
    m_filePath = choice.path;
    m_changed = false;
    SetFileTitle(choice.path);
    return true;
}

bool CWaveformEditorDlg::AskToSave()
{
    if (!m_changed)
        return true;
    switch (ShowPrompt(kAskToSave, PromptIcon::Question, PromptButtons::YesNoCancel)) {
    // OnSaveAs clears m_changed only when it wrote the file, so a cancelled or failed save stops
    // the caller.
    case PromptAnswer::Yes: OnSaveAs(); return !m_changed;
    case PromptAnswer::No: return true;
    // Cancel and any other answer stop the caller.
    default: return false;
    }
}

void CWaveformEditorDlg::reject()
{
    // Escape in zoom mode only ends zoom mode.
    if (m_zoomMode) {
        EndZoomMode();
        return;
    }
    // Close and Escape both land here, and unsaved changes are asked about first.
    if (!AskToSave())
        return;
    QDialog::reject();
}

// ---- download ----

void CWaveformEditorDlg::OnDownload()
{
    EndZoomMode();
    // A download always sends voltage points, so a harmonics display is switched to voltage for
    // the read and switched back afterwards.
    const bool harmonics = m_data.displayMode == WAVE_MODE_HARMONICS;
    if (harmonics)
        ToVoltageDisplay();
    std::vector<double> points(WAVE_SAMPLE_COUNT);
    // The points are read from the chart, so they include scale, noise and clip as they are shown.
    for (int i = 0; i < WAVE_SAMPLE_COUNT; ++i)
        points[static_cast<size_t>(i)] = m_chart.GetY(i);
    // The vector must outlive exec(), because the dialog keeps only a pointer to its data.
    CWaveformDownloadDlg dialog(m_doc.Instrument(), points.data(), WAVE_SAMPLE_COUNT,
                                [this] { m_doc.UpdateAllViews(HINT_SHAPES); }, this);
    const int result = dialog.exec();
    // Close (2) gives no message; -2 and -3 give the failure message.
    if (result == WAVE_STORE_DONE)
        ShowPrompt(WaveformDownloadMessageText(WAVE_MSG_DOWNLOADED), PromptIcon::Information);
    else if (result != WAVE_STORE_CLOSED)
        ShowPrompt(WaveformDownloadMessageText(WAVE_MSG_DOWNLOAD_FAILED), PromptIcon::Warning);
    if (harmonics)
        ToHarmonicsDisplay();
    ShowControls();
}
