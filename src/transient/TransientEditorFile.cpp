// The transient editor's files (New, Open, Save As), generated lists and the
// table window.
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <fstream>
#include <iterator>

#include "app/KestrixDoc.h"
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "transient/TransientEditorDlg.h"
#include "transient/TransientTableDlg.h"

namespace {

// Shown when Save As cannot write the file; the path, title and changed flag then stay as they
// were.
constexpr const char* kErrorOpeningFile = "Error opening file."; // message 149

// Replaces bytes with the file's whole raw contents and returns false only when the file cannot be
// opened or a read fails; an empty file reads as true with no bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

// Collects what Save As writes. The reserved values come from the last file opened, so a file that
// is opened and saved again keeps them.
TransientEditorHeader CTransientEditorDlg::CurrentHeader() const
{
    TransientEditorHeader header;
    header.leftAxisParam = m_leftParam;
    header.rightAxisParam = m_rightParam;
    header.reservedValues = m_reservedValues;
    double x = 0;
    m_chart.GetView(header.timeFrom, header.timeTo, header.leftFrom, header.leftTo);
    // x receives the second view's time range, which the header does not keep; both time bounds
    // come from GetView.
    m_chart.GetView2(x, x, header.rightFrom, header.rightTo);
    header.tableShown = m_tableShown ? 1 : 0;
    header.repeatTimes = m_settings.repeatTimes;
    header.measurementStep = m_settings.measurementStep;
    header.measurementOffset = m_settings.measurementOffset;
    // ReadFile maps 1 back to SynchronousRepeat, 2 to Repeat and anything else to Once, so the
    // enum's values must match those numbers.
    header.executionMode = static_cast<int32_t>(m_settings.mode);
    header.measurementEnabled = m_settings.measurementEnabled ? 1 : 0;
    header.reservedInts = m_reservedInts;
    header.stepCount = m_list.GetStepCount();
    return header;
}

void CTransientEditorDlg::SetTitleFromPath()
{
    // completeBaseName drops the folder and the last extension: a path ending in mains dip.tls
    // titles the chart Output Transients (mains dip). Characters outside Latin-1 do not survive
    // toLatin1.
    const QString title = QFileInfo(QString::fromLocal8Bit(m_path.c_str())).completeBaseName();
    m_chart.SetTitle("Output Transients (" + title.toLatin1().toStdString() + ")");
}

void CTransientEditorDlg::OnNew()
{
    // Yes saves first, but a cancelled or failed save does not stop the reset, and the new list
    // replaces the old one either way.
    if (m_changed) {
        const PromptAnswer answer = ShowPrompt(MSG_LIST_CHANGED, PromptIcon::Question, PromptButtons::YesNoCancel);
        if (answer == PromptAnswer::Cancel)
            return;
        if (answer == PromptAnswer::Yes)
            OnSaveAs();
    }
    m_settings.measurementOffset = 0;
    m_leftParam = 3;
    m_rightParam = 0;
    m_settings.measurementEnabled = true;
    m_settings.measurementStep = 1;
    m_settings.mode = ExecutionMode::Once;
    ResetList(3);
    RefreshTable(true);
    m_chart.SetTitle(UNTITLED);
    QuantizeOffset();
    ShowValues();
    m_chart.SetCursor(0);
    SetupAxes();
    EnableTimes();
    ApplyMeasurementBox();
    // The path stays, so Save As proposes the previous file.
    m_changed = false;
}

void CTransientEditorDlg::OnOpen()
{
    // With no chooser set the command does nothing; the present path is proposed as the starting
    // point.
    const QString chosen = m_chooseFile ? m_chooseFile(false, QString::fromLocal8Bit(m_path.c_str())) : QString();
    if (chosen.isEmpty())
        return;
    ReadFile(chosen.toLocal8Bit().toStdString());
}

// Opening does not ask about unsaved changes. A file that cannot be opened
// changes nothing; a file that is not a transient list leaves a new list.
void CTransientEditorDlg::ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        ShowPrompt("Error Opening Transient file: " + path, PromptIcon::Error, PromptButtons::Ok, "Error");
        return;
    }
    TransientEditorHeader header;
    try {
        CTransientListFile::FromBytes(bytes, header, m_list);
    } catch (const ArchiveError& error) {
        // A file that reads but holds values the editor cannot take says which.
        const bool values = dynamic_cast<const TransientFileValueError*>(&error) != nullptr;
        ShowPrompt("Error: Unknown file format for file: " + path + (values ? "\n" + std::string(error.what()) : ""),
                   PromptIcon::Error);
        // Cleared before OnNew so it does not ask to save; OnNew then puts a fresh three-step list
        // in place of whatever m_list holds.
        m_changed = false;
        OnNew();
        return;
    }
    // Only a file that read without error becomes the path, is remembered by the document and
    // names the chart.
    m_path = path;
    m_doc.SetTransientPath(path);
    SetTitleFromPath();
    m_leftParam = header.leftAxisParam;
    m_rightParam = header.rightAxisParam;
    m_reservedValues = header.reservedValues;
    m_reservedInts = header.reservedInts;
    m_tableShown = header.tableShown != 0;
    m_settings.repeatTimes = header.repeatTimes;
    m_settings.measurementStep = header.measurementStep;
    m_settings.measurementOffset = header.measurementOffset;
    // Any stored mode other than 1 or 2, including out-of-range numbers, runs once.
    m_settings.mode = header.executionMode == 1   ? ExecutionMode::SynchronousRepeat
                      : header.executionMode == 2 ? ExecutionMode::Repeat
                                                  : ExecutionMode::Once;
    m_settings.measurementEnabled = header.measurementEnabled != 0;
    m_stepCount = m_list.GetStepCount();
    // The box shows the stored state; the table itself is not opened.
    ShowValues();
    EnableTimes();
    SetupAxes();
    m_chart.SetTimeView(header.timeFrom, header.timeTo, header.leftFrom, header.leftTo);
    m_chart.SetView2(header.rightFrom, header.rightTo);
    m_chart.SetCursor(0);
    RefreshTable(true);
    ApplyMeasurementBox();
    m_changed = false;
}

void CTransientEditorDlg::OnSaveAs()
{
    // The header is built at the moment of saving, so the file records the present zoom and axes
    // along with the list.
    const QString chosen = m_chooseFile ? m_chooseFile(true, QString::fromLocal8Bit(m_path.c_str())) : QString();
    if (chosen.isEmpty())
        return;
    const std::string path = chosen.toLocal8Bit().toStdString();
    try {
        CTransientListFile::Write(path, CurrentHeader(), m_list);
    } catch (const ArchiveError&) {
        ShowPrompt(kErrorOpeningFile, PromptIcon::Error);
        return;
    }
    m_path = path;
    SetTitleFromPath();
    m_changed = false;
    m_doc.SetTransientPath(path);
    Redraw();
}

void CTransientEditorDlg::LoadGeneratedList(int count, const double* volts, const double* durations,
                                            const double* slews, const double* dc, const double* freqs,
                                            int measurementStep)
{
    using P = TransientParam;
    // count is clamped to 0..100 and the list keeps at least one step. Count 0 gives one default
    // step with no values written; count 150 takes only the first 100 entries of each array.
    const int generated = std::clamp(count, 0, 100);
    count = std::max(generated, 1); // the editor always keeps one step
    // A run in progress is dropped locally, both the timer and the run state, without sending
    // ABORT to the source.
    if (m_timer.isActive())
        m_timer.stop();
    m_run.ClearRunState();
    ControlAs<QPushButton>(IDC_START)->setText(QStringLiteral("Start Transient"));
    m_leftParam = 3;
    m_rightParam = 0;
    // A measurementStep of -1 disables the measurement and stores step 1; a measurementStep of 0
    // keeps the measurement enabled, on step 1.
    m_settings.measurementEnabled = measurementStep >= 0;
    m_settings.measurementStep = measurementStep >= 1 ? measurementStep : 1;
    m_settings.mode = ExecutionMode::Once;
    ResetList(count);
    for (int i = 0; i < generated; ++i) {
        SetStepValue(i, P::Duration, durations[i], false);
        SetStepValue(i, P::Voltage, volts[i], false);
        if (slews)
            SetStepValue(i, P::VoltageSlew, slews[i], false);
        if (dc) {
            SetStepValue(i, P::DcOffset, dc[i], false);
            SetStepValue(i, P::DcOffsetSlew, TRANSIENT_SLEW_IMMEDIATE, false);
        }
        if (freqs)
            SetStepValue(i, P::Frequency, freqs[i], false);
    }
    m_chart.SetTitle(UNTITLED);
    QuantizeOffset();
    ShowValues();
    m_chart.SetCursor(0);
    SetupAxes();
    EnableTimes();
    ApplyMeasurementBox();
    RefreshTable(true);
    // Set last, so Close and New ask before the generated list is lost.
    m_changed = true;
}

// ---- the table window ----

void CTransientEditorDlg::RefreshTable(bool rows)
{
    // Nothing to do while the table is closed; rows also reloads the grid's model before the
    // repaint.
    if (!m_table)
        return;
    if (rows)
        m_table->Grid().Model().Reload();
    m_table->Grid().Refresh();
}

void CTransientEditorDlg::OnViewTable(bool show)
{
    if (!show) {
        OnTableClosed();
        return;
    }
    m_tableShown = true;
    m_showing = true;
    ControlAs<QPushButton>(IDC_VIEW_TABLE)->setChecked(true);
    m_showing = false;
    if (m_table) {
        m_table->raise();
        return;
    }
    // The table edits m_list and gets this editor as its TransientTableEditor, whose SetStepValue
    // and SetStepText take its cell edits.
    m_table = new CTransientTableDlg(m_list, *this, m_catalog, this);
    m_table->SetCloseHandler([this] { OnTableClosed(); });
    const std::array<int, 4> stored = m_doc.GetTransientTableRect();
    // The document keeps left, top, right and bottom; a zero right or bottom means nothing is
    // stored, and the table opens where Qt places it.
    if (stored[2] != 0 && stored[3] != 0) {
        // Brought back onto the desktop when the screens changed.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
        int left = stored[0];
        int top = stored[1];
        // Only left and top are pulled back; the size is kept. A stored rectangle of -2000, 100,
        // -1400, 500 on a desktop starting at 0, 0 opens at 0, 100, 600 wide and 400 high.
        if (left < desktop.left() || left >= desktop.right())
            left = desktop.left();
        if (top < desktop.top() || top >= desktop.bottom())
            top = desktop.top();
        m_table->setGeometry(left, top, stored[2] - stored[0], stored[3] - stored[1]);
    }
    m_table->show();
}

void CTransientEditorDlg::OnTableClosed()
{
    if (m_table) {
        // Stored in the same left, top, right, bottom form that OnViewTable reads. deleteLater is
        // used because this also runs from the table's own close handler.
        const QRect placed = m_table->geometry();
        m_doc.SetTransientTableRect({placed.left(), placed.top(), placed.left() + placed.width(),
                                     placed.top() + placed.height()});
        m_table->hide();
        m_table->deleteLater();
        m_table = nullptr;
    }
    m_tableShown = false;
    m_showing = true;
    ControlAs<QPushButton>(IDC_VIEW_TABLE)->setChecked(false);
    m_showing = false;
}
