#pragma once
// One test record: its header fields, one table row per test, and
// "Open Report" for the PDF it keeps.

#include <QDialog>

#include "records/TestRecord.h"

class QTableWidget;

class CTestRecordDlg : public QDialog {
public:
    CTestRecordDlg(TestRecord record, QWidget* parent = nullptr);
    QTableWidget* Rows() const { return m_rows; }
    // Writes the report to a temporary file and opens it; the file's path.
    QString OnOpenReport();

private:
    TestRecord m_record;
    QTableWidget* m_rows = nullptr;
};
