/*
 * Table widget that keeps Latin-1 texts in its items and checks each value against its column's
 * range. CheckValue serves both the editor commit and the paste. When a typed value is out of
 * range, commitData sets m_refused, and the closeEditor call that follows the commit sees the flag
 * and leaves the editor open. Copy turns the first selected range into tab-separated lines and
 * Paste writes such lines back; keyPressEvent routes the standard copy and paste keys to them.
 */
#include "ui/grid/ProfileGridWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/Format.h"
#include "platform/Prompt.h"

CProfileGridWnd::CProfileGridWnd(QWidget* parent) : QTableWidget(parent)
{
    setSelectionMode(QAbstractItemView::ContiguousSelection);
}

// 1-based data columns: 2 and 3 take 0 to 300, 4 and 5 take 0.0001 to 300, and 7 takes 1 to
// 2000000000; every other column, 1 and 6 included, takes 0 to 425.
void CProfileGridWnd::ColumnRange(int column, double& lower, double& upper)
{
    switch (column) {
    case 2:
    case 3:
        lower = 0;
        upper = 300;
        break;
    case 4:
    case 5:
        lower = 0.0001;
        upper = 300;
        break;
    case 7:
        lower = 1;
        upper = 2000000000;
        break;
    default:
        lower = 0;
        upper = 425;
        break;
    }
}

bool CProfileGridWnd::CheckValue(int column, const std::string& text, std::string& warning)
{
    // Empty text, or text of only spaces and tabs, passes without a range check, so a cell can be
    // cleared.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return true;
    double lower = 0;
    double upper = 0;
    ColumnRange(column, lower, upper);
    const double value = TextToDouble(text);
    // Both bounds are inclusive; in column 4 a 0 fails and gives "Please enter a value between
    // 0.0001 and    300".
    if (value >= lower && value <= upper)
        return true;
    warning = Format("Please enter a value between %6.3g and %6.3g", lower, upper);
    return false;
}

// Grows the table so the cell exists and makes an item where there is none, so any row and column
// may be written.
void CProfileGridWnd::SetCellText(int row, int column, const std::string& text)
{
    if (row >= rowCount())
        setRowCount(row + 1);
    if (column >= columnCount())
        setColumnCount(column + 1);
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(QString::fromLatin1(text.c_str()));
}

std::string CProfileGridWnd::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    // A cell that has never been set reads as empty text.
    return cell ? cell->text().toLatin1().toStdString() : std::string();
}

// A refused value keeps the editor open: the text is not stored, and the
// close that follows the commit is skipped.
void CProfileGridWnd::commitData(QWidget* editor)
{
    // Cleared on every commit, so an earlier refusal cannot block the close of a later, valid
    // edit.
    m_refused = false;
    const auto* line = qobject_cast<QLineEdit*>(editor);
    const QModelIndex index = currentIndex();
    if (line && index.isValid()) {
        std::string warning;
        // The +1 turns the widget's 0-based column into the 1-based numbering that ColumnRange
        // uses.
        if (!CheckValue(index.column() + 1, line->text().toLatin1().toStdString(), warning)) {
            m_refused = true;
            ShowPrompt(warning, PromptIcon::Warning);
            // Queued with a zero timeout so focus returns to the editor once the current event
            // handling has finished, after the prompt.
            QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
            return;
        }
    }
    QTableWidget::commitData(editor);
}

void CProfileGridWnd::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The flag is used up here, so a refusal skips only one close.
    if (m_refused) {
        m_refused = false;
        return;
    }
    QTableWidget::closeEditor(editor, hint);
}

QString CProfileGridWnd::SelectionText() const
{
    // Only the first range is read; the ContiguousSelection mode set in the constructor keeps it
    // to one block.
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return {};
    const QTableWidgetSelectionRange& range = ranges.front();
    QString text;
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
        for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
            if (column > range.leftColumn())
                text += QLatin1Char('\t');
            text += QString::fromLatin1(CellText(row, column).c_str());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void CProfileGridWnd::PasteText(const QString& text)
{
    // Pasting starts at the current cell, or at the top-left of the selection when there is one;
    // with neither, nothing happens.
    int top = currentRow();
    int left = currentColumn();
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.front().topRow();
        left = ranges.front().leftColumn();
    }
    if (top < 0 || left < 0)
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    // SelectionText ends every line with a newline, so split leaves an empty last element:
    // "1\t2\n" gives one line, not two.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // Rows and columns past the table's end are dropped, not added, unlike SetCellText.
    for (int r = 0; r < lines.size() && top + r < rowCount(); ++r) {
        QString line = lines[r];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size() && left + c < columnCount(); ++c) {
            const std::string value = cells[c].toLatin1().toStdString();
            std::string warning;
            // Checked with the same 1-based column as an edit; the first refusal ends the paste,
            // and cells written before it stay changed.
            if (!CheckValue(left + c + 1, value, warning)) {
                ShowPrompt(warning, PromptIcon::Warning);
                return;
            }
            SetCellText(top + r, left + c, value);
        }
    }
}

void CProfileGridWnd::Copy() { QApplication::clipboard()->setText(SelectionText()); }

void CProfileGridWnd::Paste() { PasteText(QApplication::clipboard()->text()); }

void CProfileGridWnd::keyPressEvent(QKeyEvent* event)
{
    // Comparing the event with a standard key sequence matches the platform's copy binding,
    // whatever keys it uses.
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::Paste) {
        Paste();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
