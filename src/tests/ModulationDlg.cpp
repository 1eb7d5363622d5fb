/*
 * Runs the AM/FM modulation window: a seven-column profile table with its own cell delegate,
 * buttons to run, add, delete, save and load, and a CModulationRunner driven by a QTimer. The
 * table is the working copy. ReadTable turns every row into m_profile before a run or save, and
 * FillTable rebuilds the rows from m_profile, each time adding one empty row at the end. The
 * runner calls back for the present levels, the row to mark and timer start/stop, while SetRunning
 * locks the table and Close during a run. On opening, the one step kept in the profile is the
 * whole profile.
 */
#include "tests/ModulationDlg.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "instrument/AcPowerSource.h"
#include "io/AcSrcException.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "tests/ModulationProfileFile.h"
#include "tests/PowerLineSettings.h"
#include "tests/PowerLineTexts.h"
#include "ui/grid/ProfileGridWnd.h"
#include "ui/mainview/AcsrcView.h"

namespace {

constexpr const char* kFilter = "Modulation Profile (*.mpf)";
constexpr int kDataColumns = 7;

const char* const kTitles[kDataColumns] = {"Type",       "Start Ampl (RMS)", "Stop Ampl (RMS)", "Start Freq",
                                           "Stop Freq",  "Sweep Type",       "Sweep Time (sec)"};
// Widths in average characters of the table font, after the row header's 5.
const int kWidths[kDataColumns] = {6, 10, 10, 10, 10, 12, 12};
// Decimals shown in the number columns (0: not a number column).
const int kDecimals[kDataColumns] = {0, 4, 4, 3, 3, 0, 3};

const QStringList kTypeList = {QStringLiteral("NONE"), QStringLiteral("AM"), QStringLiteral("FM")};
const QStringList kSweepList = {QStringLiteral("NONE"), QStringLiteral("Linear"), QStringLiteral("Log")};

// The widget's column of a profile column.
int W(int column) { return column - 1; }

// Anything other than AM or FM shows as "None", which ReadTable reads back as MOD_TYPE_NONE.
const char* TypeText(int type) { return type == MOD_TYPE_AM ? "AM" : type == MOD_TYPE_FM ? "FM" : "None"; }
const char* SweepText(int type) { return type == SWEEP_LINEAR ? "Linear" : type == SWEEP_LOG ? "Log" : "None"; }

// The two list columns edit with a drop-down list; the number columns show
// their texts with the column's decimals (the cell keeps the "%.13g" text).
class ProfileCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the shown text is rounded; the cell keeps its full text, so saving and running use
        // the unrounded value. Blank cells stay blank.
        const int decimals = index.column() >= 0 && index.column() < kDataColumns ? kDecimals[index.column()] : 0;
        const QString text = index.data().toString();
        if (decimals > 0 && !text.trimmed().isEmpty())
            option->text = QString::fromLatin1(Format("%.*f", decimals, TextToDouble(text.toLatin1().toStdString())));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the type and sweep columns get the drop-down; every other column uses the default
        // editor.
        const QStringList* list = index.column() == W(CModulationDlg::COL_TYPE)         ? &kTypeList
                                  : index.column() == W(CModulationDlg::COL_SWEEP_TYPE) ? &kSweepList
                                                                                         : nullptr;
        if (!list)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(*list);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // MatchFixedString ignores case, so the cell's "None" selects the list's "NONE"; text
            // not in the list selects the first item.
            const int found = combo->findText(index.data().toString(), Qt::MatchFixedString);
            combo->setCurrentIndex(found < 0 ? 0 : found);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The drop-down's text, for example "NONE" or "Linear", is written as is; ReadTable
            // maps it back.
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The table's corner button carries the row header's title, "Step".
class CornerTitle : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter removes itself before resending the paint, so the button paints normally without
    // re-entering the filter. It then reinstalls itself and writes "Step" on top, and returning
    // true keeps Qt from painting the button a second time.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* corner = static_cast<QWidget*>(watched);
        corner->removeEventFilter(this);
        QCoreApplication::sendEvent(corner, event); // the button as it paints itself
        corner->installEventFilter(this);
        QPainter painter(corner);
        painter.drawText(corner->rect(), Qt::AlignCenter, QStringLiteral("Step"));
        return true;
    }
};

} // namespace

// The runner gets four callbacks: Levels for the present voltage and frequency, Highlight for the
// row in progress, a timer switch that also marks the window running when it starts, and the end
// of the run, which unlocks the window.
CModulationDlg::CModulationDlg(CACPowerSource* source, CACsrcView* view, QWidget* parent)
    : QDialog(parent), m_source(source), m_view(view),
      m_runner(source, {[this](double& v, double& f) { return Levels(v, f); }, [this](int k) { Highlight(k); },
                        [this](bool on) {
                            if (on)
                                m_timer.start(CModulationRunner::TIMER_PERIOD_MS);
                            else
                                m_timer.stop();
                            // Stopping the timer leaves the window locked; only the fourth
                            // callback calls SetRunning(false).
                            if (on)
                                SetRunning(true);
                        },
                        [this] { SetRunning(false); }})
{
    setWindowTitle(QStringLiteral("AM and FM Modulation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Modulation Profile"), this));

    m_grid = new CProfileGridWnd(this);
    m_grid->setColumnCount(kDataColumns);
    m_grid->setItemDelegate(new ProfileCellDelegate(m_grid));
    QStringList titles;
    for (const char* title : kTitles)
        titles << QString::fromLatin1(title);
    m_grid->setHorizontalHeaderLabels(titles);
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    // The row header is five average characters plus 8 pixels wide.
    m_grid->verticalHeader()->setFixedWidth(5 * charWidth + 8);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The corner button is taken as the first button child of the table; the filter is parented to
    // the table, which deletes it.
    if (auto* corner = m_grid->findChild<QAbstractButton*>())
        corner->installEventFilter(new CornerTitle(m_grid));
    // At least wide enough for the title (the header font may be wider).
    int tableWidth = 5 * charWidth + 8 + 24;
    const QFontMetrics headerMetrics(m_grid->horizontalHeader()->font());
    for (int c = 0; c < kDataColumns; ++c) {
        // Each column takes the wider of its character width and its title in the header font,
        // plus 12 pixels; the table's minimum width is their sum.
        const int width =
            std::max(kWidths[c] * charWidth, headerMetrics.horizontalAdvance(QString::fromLatin1(kTitles[c]))) + 12;
        m_grid->setColumnWidth(c, width);
        tableWidth += width;
    }
    m_grid->setMinimumWidth(tableWidth);
    m_grid->setMinimumHeight(200);
    layout->addWidget(m_grid, 1);
    Register(IDC_PROFILE_GRID, m_grid);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        // With auto-default off on every button, Enter stays on Run, the only default, whichever
        // button has the focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        Register(id, button);
        return button;
    };
    m_run = addButton(IDC_RUN, "Run ");
    m_run->setDefault(true);
    QPushButton* add = addButton(IDC_ADD_STEP, "Add Step");
    QPushButton* remove = addButton(IDC_DELETE_STEP, "Delete Step");
    QPushButton* save = addButton(IDC_SAVE_PROFILE, "Save Profile");
    QPushButton* load = addButton(IDC_LOAD_PROFILE, "Load Profile");
    buttons->addStretch(1);
    m_close = addButton(IDC_CLOSE, "Close");
    layout->addLayout(buttons);

    connect(m_run, &QPushButton::clicked, this, &CModulationDlg::OnRun);
    connect(add, &QPushButton::clicked, this, &CModulationDlg::OnAddStep);
    connect(remove, &QPushButton::clicked, this, &CModulationDlg::OnDeleteStep);
    connect(save, &QPushButton::clicked, this, &CModulationDlg::OnSaveProfile);
    connect(load, &QPushButton::clicked, this, &CModulationDlg::OnLoadProfile);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_timer, &QTimer::timeout, this, &CModulationDlg::OnTimer);

    // The profile opens with exactly one step, the one last saved when a run started.
    m_profile = {LoadModulationStep(CurrentProfile())};
    FillTable();
}

// The timer is stopped so no tick reaches the runner while the dialog is being destroyed.
CModulationDlg::~CModulationDlg() { m_timer.stop(); }

bool CModulationDlg::Levels(double& volts, double& hertz) const
{
    // False without a source or a view, leaving volts and hertz unchanged; otherwise the values
    // come from the view.
    if (!m_source || !m_view)
        return false;
    volts = m_view->Values().voltage;
    hertz = m_view->Values().frequency;
    return true;
}

std::vector<std::string> CModulationDlg::RowTexts(const ModulationStep& step)
{
    // "%.13g" keeps up to 13 significant digits in the cells; the delegate rounds only what is
    // shown.
    return {TypeText(step.modulationType),    Format("%.13g", step.startAmplitude), Format("%.13g", step.stopAmplitude),
            Format("%.13g", step.startFrequency), Format("%.13g", step.stopFrequency), SweepText(step.sweepType),
            Format("%.13g", step.sweepTime)};
}

void CModulationDlg::FillRow(int row, const ModulationStep& step)
{
    const std::vector<std::string> texts = RowTexts(step);
    for (int c = 0; c < kDataColumns; ++c)
        m_grid->SetCellText(row, c, texts[static_cast<size_t>(c)]);
}

void CModulationDlg::FillTable()
{
    // The rows are cleared first, so n steps give n + 1 rows.
    m_grid->setRowCount(0);
    const int n = static_cast<int>(m_profile.size());
    for (int k = 0; k < n; ++k) {
        m_grid->insertRow(k);
        FillRow(k, m_profile[static_cast<size_t>(k)]);
    }
    // The empty row where a new step is typed.
    m_grid->insertRow(n);
    for (int c = 0; c < kDataColumns; ++c)
        m_grid->SetCellText(n, c, "");
    m_grid->viewport()->update();
}

void CModulationDlg::ReadTable()
{
    // Every row becomes a step, the trailing empty row included; its type and sweep read as none.
    m_profile.clear();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        auto number = [&](int column) { return TextToDouble(m_grid->CellText(row, W(column))); };
        ModulationStep step;
        step.startAmplitude = number(COL_START_AMPL);
        step.stopAmplitude = number(COL_STOP_AMPL);
        step.startFrequency = number(COL_START_FREQ);
        step.stopFrequency = number(COL_STOP_FREQ);
        step.sweepTime = number(COL_SWEEP_TIME);
        const std::string type = m_grid->CellText(row, W(COL_TYPE));
        // Only the exact texts "AM" and "FM" count; "NONE", "None" and "" all give MOD_TYPE_NONE.
        step.modulationType = type == "AM" ? MOD_TYPE_AM : type == "FM" ? MOD_TYPE_FM : MOD_TYPE_NONE;
        const std::string sweep = m_grid->CellText(row, W(COL_SWEEP_TYPE));
        step.sweepType = sweep == "Linear" ? SWEEP_LINEAR : sweep == "Log" ? SWEEP_LOG : SWEEP_NONE;
        m_profile.push_back(step);
    }
}

void CModulationDlg::Highlight(int k)
{
    m_grid->setFocus();
    const QBrush none;
    const QBrush marked = palette().brush(QPalette::Highlight);
    const QBrush markedText = palette().brush(QPalette::HighlightedText);
    // A k of -1 marks no row, so every cell goes back to the default brushes.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        for (int c = 0; c < kDataColumns; ++c)
            if (QTableWidgetItem* cell = m_grid->item(row, c)) {
                cell->setBackground(row == k ? marked : none);
                cell->setForeground(row == k ? markedText : none);
            }
}

int CModulationDlg::HighlightedRow() const
{
    // The marked row is found from column 0's background; -1 when none is set.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (const QTableWidgetItem* cell = m_grid->item(row, 0); cell && cell->background().style() != Qt::NoBrush)
            return row;
    return -1;
}

void CModulationDlg::SetRunning(bool running)
{
    // During a run the table and Close are disabled and Run becomes Abort; the end of a run clears
    // the mark.
    m_grid->setEnabled(!running);
    m_close->setEnabled(!running);
    m_run->setText(running ? QStringLiteral("Abort") : QStringLiteral("Run"));
    if (!running)
        Highlight(-1);
}

void CModulationDlg::OnRun()
{
    if (!m_source || !m_view) {
        ShowPrompt(IDS_ERROR_COMMUNICATING, PromptIcon::Warning);
        return;
    }
    // While running, the same button aborts instead of starting again.
    if (m_runner.IsRunning()) {
        m_runner.StopRun();
        return;
    }
    try {
        // With the output off, a run needs a Yes; a failing state query is reported and nothing
        // starts.
        if (m_source->GetOutputState() == 0 &&
            ShowPrompt(IDS_OUTPUT_OFF_MODULATION, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
    } catch (...) {
        ToAcSrcException(std::current_exception(), "").ReportError();
        return;
    }
    if (m_grid->IsEditing())
        m_grid->setCurrentItem(nullptr); // commits the open cell editor
    ReadTable();
    m_runner.SetSteps(m_profile);
    // The first step is saved only when the runner actually starts.
    if (m_runner.Start() && !m_profile.empty())
        SaveModulationStep(CurrentProfile(), m_profile.front());
}

void CModulationDlg::OnTimer() { m_runner.Tick(); }

void CModulationDlg::OnAddStep()
{
    // The current row, or the last row when none is current, is copied to a new row below it.
    int row = m_grid->currentRow();
    if (row < 0)
        row = m_grid->rowCount() - 1;
    if (row < 0)
        return;
    std::vector<std::string> texts;
    for (int c = 0; c < kDataColumns; ++c)
        texts.push_back(m_grid->CellText(row, c));
    m_grid->insertRow(row + 1);
    for (int c = 0; c < kDataColumns; ++c)
        m_grid->SetCellText(row + 1, c, texts[static_cast<size_t>(c)]);
    m_grid->setFocus();
    m_grid->viewport()->update();
}

void CModulationDlg::OnDeleteStep()
{
    const int row = m_grid->currentRow();
    // Needs a current cell and keeps at least one row in the table.
    if (row < 0 || m_grid->currentColumn() < 0 || m_grid->rowCount() <= 1)
        return;
    m_grid->removeRow(row);
    // The row above becomes current, or row 0 when the first row was deleted.
    m_grid->setCurrentCell(std::max(row - 1, 0), 0);
    m_grid->viewport()->update();
}

bool CModulationDlg::SaveProfileTo(const std::string& path)
{
    // m_profile is rebuilt from every row before writing.
    ReadTable();
    std::string detail;
    if (CModulationProfileFile::Write(path, m_profile, &detail) != ModulationFileStatus::Ok) {
        ShowPrompt(IDS_ERROR_OPENING_FILE, PromptIcon::Warning);
        return false;
    }
    // Set only after a successful write; it is the starting name of the next save dialog.
    m_filePath = path;
    return true;
}

bool CModulationDlg::LoadProfileFrom(const std::string& path)
{
    // The file is read into a copy, so a failed read leaves m_profile and the table unchanged.
    std::vector<ModulationStep> steps = m_profile;
    std::string detail;
    switch (CModulationProfileFile::Read(path, steps, &detail)) {
    case ModulationFileStatus::Ok:
        break;
    case ModulationFileStatus::CannotOpen:
        ShowPrompt(IDS_ERROR_OPENING_FILE, PromptIcon::Warning);
        return false;
    case ModulationFileStatus::WrongHeader:
        // A file without the profile header is ignored without any message.
        return false; // not a profile: ignored
    case ModulationFileStatus::InvalidData:
        ShowPrompt("The file " + path + " is not a valid modulation profile; nothing was loaded.", PromptIcon::Warning);
        return false;
    }
    m_profile = std::move(steps);
    FillTable();
    update();
    return true;
}

void CModulationDlg::OnSaveProfile()
{
    if (m_grid->IsEditing())
        m_grid->setCurrentItem(nullptr);
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString::fromLocal8Bit(m_filePath.c_str()),
                                                      QString::fromLatin1(kFilter));
    if (path.isEmpty())
        return;
    QString named = path;
    // ".mpf" is added when the file name after the last slash has no dot: "/data/run1" becomes
    // "/data/run1.mpf", while "/data/run1.txt" is kept.
    if (!named.contains(QLatin1Char('.')) || named.section(QLatin1Char('/'), -1).indexOf(QLatin1Char('.')) < 0)
        named += QStringLiteral(".mpf");
    SaveProfileTo(named.toLocal8Bit().toStdString());
}

void CModulationDlg::OnLoadProfile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), QStringLiteral("*.mpf"), QString::fromLatin1(kFilter));
    if (!path.isEmpty())
        LoadProfileFrom(path.toLocal8Bit().toStdString());
}

// Escape and the window's close box act as "Close", which is off during a run.
void CModulationDlg::reject()
{
    // While running, Escape does nothing.
    if (m_runner.IsRunning())
        return;
    QDialog::reject();
}

void CModulationDlg::closeEvent(QCloseEvent* event)
{
    // While running, the close request is refused and the window stays open.
    if (m_runner.IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
