#pragma once
// The modulation profile table: cells keep their texts (the profile dialog
// fills and reads them), and each column accepts only its range of values.
//
// Columns are numbered as the profile dialog numbers them: column 0 is the
// row header, the first data column is column 1 (the widget's column 0).
// A typed value outside its column's range is refused with
// "Please enter a value between %6.3g and %6.3g"; the cell stays in edit
// mode. An empty cell is accepted. Copy and Paste move a selection as
// tab-separated text; pasted values pass the same check.

#include <QTableWidget>
#include <string>

class CProfileGridWnd : public QTableWidget {
    Q_OBJECT
public:
    explicit CProfileGridWnd(QWidget* parent = nullptr);

    // The accepted range of a data column (1-based as above).
    static void ColumnRange(int column, double& lower, double& upper);
    // True when text may be stored in column; otherwise warning holds the
    // message to show.
    static bool CheckValue(int column, const std::string& text, std::string& warning);

    // Cell texts by the widget's row and column (0-based data cells).
    void SetCellText(int row, int column, const std::string& text);
    std::string CellText(int row, int column) const;

    QString SelectionText() const;
    // Pastes from the selection's top-left cell; a refused value stops the
    // paste with the warning (the cells before it keep their new texts).
    void PasteText(const QString& text);
    void Copy();
    void Paste();
    // A cell editor is open.
    bool IsEditing() const { return state() == EditingState; }

protected:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_refused = false;
};
