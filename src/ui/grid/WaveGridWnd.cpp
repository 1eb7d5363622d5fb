/*
 * Sets up a grid whose cells hold plain text that other code writes and reads back by row and
 * column; cell items are made on first write, so an unwritten cell reads as an empty string. Rows
 * keep a fixed height, columns share the width, and Return walks down a column when no cell is
 * being edited.
 */
#include "ui/grid/WaveGridWnd.h"

#include <QHeaderView>
#include <QKeyEvent>

CWaveGridWnd::CWaveGridWnd(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("WaveTable"));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 6 pixels, fixed, so every row keeps the same height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void CWaveGridWnd::SetLayout(int rows, const QStringList& columnTitles, const QStringList& rowTitles)
{
    // Drops every item and header label, so a new layout never shows cells from the old one.
    clear();
    setRowCount(rows);
    setColumnCount(static_cast<int>(columnTitles.size()));
    setHorizontalHeaderLabels(columnTitles);
    QStringList titles = rowTitles;
    // Rows past the given titles are numbered by index: 5 rows with titles "A" and "B" give "A",
    // "B", "2", "3", "4".
    for (int row = static_cast<int>(titles.size()); row < rows; ++row)
        titles << QString::number(row);
    setVerticalHeaderLabels(titles);
}

void CWaveGridWnd::SetCellText(int row, int column, const QString& text)
{
    auto* cell = item(row, column);
    // Items are made lazily, right-aligned for numbers; a cell that was never written has no item.
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    cell->setText(text);
}

QString CWaveGridWnd::CellText(int row, int column) const
{
    const auto* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CWaveGridWnd::ShowRow(int row)
{
    // A row out of range is ignored.
    if (row < 0 || row >= rowCount())
        return;
    setCurrentCell(row, 0);
    scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void CWaveGridWnd::keyPressEvent(QKeyEvent* event)
{
    // Outside editing, Return moves down one row; while editing, or on the last row, the base
    // class handles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        currentRow() + 1 < rowCount()) {
        setCurrentCell(currentRow() + 1, currentColumn());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
