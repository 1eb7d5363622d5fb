#pragma once
// File > "Test Records...": the kept test records in a table (date, kind,
// suite, unit, operator, source, verdict) with a filter line and sorting by
// any column. A double-click opens a record with its tests; "Open Report"
// shows the selected record's PDF with the desktop's viewer; "Export..."
// writes the records shown as CSV. The records come from the configured
// database (RecordLocation.h); when it cannot be read the window says so in
// its status line.

#include <QDialog>
#include <memory>

#include "records/RecordLocation.h"

class CRecordStore;
class CTestRecordDlg;
class QLabel;
class QLineEdit;
class QModelIndex;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

class CTestRecordsDlg : public QDialog {
public:
    explicit CTestRecordsDlg(RecordLocation location, QWidget* parent = nullptr);
    ~CTestRecordsDlg() override;

    void Reload();
    QLineEdit* FilterLine() const { return m_filter; }
    QTableView* Table() const { return m_table; }
    QLabel* StatusLine() const { return m_status; }
    // The record at a row of the table as its window; null when it cannot be read.
    std::unique_ptr<CTestRecordDlg> RecordDialog(const QModelIndex& index);
    // The selected record's report in a temporary file, opened; its path.
    QString OnOpenReport();
    // Writes the records the table shows (with their tests) as CSV; false
    // after telling why not.
    bool ExportCsv(const QString& path);

private:
    void OnExport();
    std::string SelectedId() const;

    RecordLocation m_location;
    std::unique_ptr<CRecordStore> m_store;
    QLineEdit* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_status = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};

// The window of the File menu, for the configured database.
void ShowTestRecords(QWidget* parent);
