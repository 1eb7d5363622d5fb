#pragma once
// The waveform table: a grid whose cells keep their texts, filled and read
// back by the waveform table editor. It has no rules of its own; only the
// Return key moves to the next row, as a column of numbers is typed.

#include <QTableWidget>

class CWaveGridWnd : public QTableWidget {
    Q_OBJECT
public:
    explicit CWaveGridWnd(QWidget* parent = nullptr);

    // Sets the size and the column titles; every cell starts empty. Row
    // headers are the row numbers from 0 unless rowTitles gives them.
    void SetLayout(int rows, const QStringList& columnTitles, const QStringList& rowTitles = {});
    void SetCellText(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    // Makes the row current and scrolls it into view.
    void ShowRow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
