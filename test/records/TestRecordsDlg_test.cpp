// The Test Records window over a bench's SQLite file: the table with its
// filter line and sorting, a record's window with its tests, the report
// opened through the desktop's handler of files, and the CSV export.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include "GuiTestApplication.h"
#include "RecordBackends.h"
#include "records/RecordFacts.h"
#include "records/RecordStore.h"
#include "records/TestRecordDlg.h"
#include "records/TestRecordsDlg.h"

namespace {

// Stands for the desktop's PDF viewer: remembers what it was asked to open.
class FileOpener : public QObject {
    Q_OBJECT
public slots:
    // Called by name through the URL handler; keeps the local path of each URL instead of opening
    // it.
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile()); }

public:
    std::vector<QString> opened;
};

// One record to seed; a null verdict leaves the record unfinished and without a report.
struct Made {
    const char* unit;
    const char* kind;
    const char* suite;
    const char* operatorName;
    const char* started;
    const char* verdict; // null: the run never finished
    int rows;
};

// Start times differ so the order is fixed: the galley oven run is newest and the first PSU-100
// run oldest.
const Made kRecords[] = {
    {"PSU-100 s/n 0042", "DO-160", "AC Category A", "mhoffmann", "2026-12-14T08:12:40Z", "pass", 3},
    {"PSU-100 s/n 0043", "DO-160", "AC Category A", "mhoffmann", "2026-12-14T13:30:05Z", "fail", 3},
    {"Inverter INV-2", "transient", "surge-sag.tls", "jlee", "2026-12-15T09:02:11Z", "pass", 1},
    {"Inverter INV-2", "modulation", "am-sweep.mpf", "jlee", "2026-12-15T10:47:55Z", "stopped", 2},
    {"Galley oven GO-7", "DO-160", "AC Category B", "rsantos", "2026-12-16T07:58:30Z", nullptr, 1},
};

class TestRecordsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Called before any widget is built.
        GuiTestApplication();
        m_path = NewTestFolder() + "/records.sqlite";
        // The records are written straight into the store rather than through a recorder, so their
        // times and verdicts are set by hand.
        auto store = OpenRecordStore(m_path);
        for (const Made& m : kRecords) {
            TestRecord record;
            record.id = NewRecordId();
            record.kind = m.kind;
            record.suite = m.suite;
            record.unitUnderTest = m.unit;
            record.operatorName = m.operatorName;
            record.host = "bench-3";
            record.resource = "GPIB0::5::INSTR";
            record.programVersion = "0.1.0";
            SetSourceIdentity(record, "Quorvan,5203B,SN1234,Rev 2.10");
            record.startedUtc = m.started;
            store->BeginRecord(record);
            static const char* const kTests[] = {"Momentary Power Interruption", "Normal Surge Voltage",
                                                 "Abnormal Surge Voltage"};
            // Only the second row of a "fail" record fails, so the record window shows "fail" in
            // row 1.
            for (int n = 0; n < m.rows; ++n)
                store->AddRow(record.id, n,
                              TestRow{kTests[n], "115 V, 400 Hz", m.started, m.started,
                                      m.verdict && std::string(m.verdict) == "fail" && n == 1 ? "fail" : "pass",
                                      "judged from input power", ""});
            // An unfinished record is never finished: it has no verdict, no end time and no
            // report.
            if (m.verdict) {
                const std::string pdf = std::string("%PDF-1.4 report of ") + m.unit;
                store->FinishRecord(record.id, m.verdict, m.started, &pdf);
            }
        }
        // Opened after all records are written so its table holds all five.
        m_window = std::make_unique<CTestRecordsDlg>(RecordLocation{m_path, "test"});
        m_window->show();
    }

    // Goes through the table's model so counts and cells follow the filter and the sort.
    int RowCount() const { return m_window->Table()->model()->rowCount(); }
    QString Cell(int row, int column) const
    {
        const QAbstractItemModel* model = m_window->Table()->model();
        return model->data(model->index(row, column)).toString();
    }
    // Column 3 is the unit and column 1 the kind; the kind is needed because two records share
    // "Inverter INV-2". -1 when no row matches.
    int RowOf(const QString& unit, const QString& kind) const
    {
        for (int row = 0; row < RowCount(); ++row)
            if (Cell(row, 3) == unit && Cell(row, 1) == kind)
                return row;
        return -1;
    }

    std::string m_path;
    std::unique_ptr<CTestRecordsDlg> m_window;
};

TEST_F(TestRecordsWindow, TableFiltersAndSorts)
{
    ASSERT_EQ(RowCount(), 5);
    // The status line counts the records and names the file.
    EXPECT_EQ(m_window->StatusLine()->text().toStdString(), "5 record(s) in " + m_path);
    // Newest first; the unfinished run says so.
    EXPECT_EQ(Cell(0, 3), "Galley oven GO-7");
    EXPECT_EQ(Cell(0, 6), "unfinished");
    EXPECT_EQ(Cell(0, 5), "5203B SN1234");
    // The oldest record is last, its start shown in local time.
    EXPECT_EQ(Cell(4, 0), QString::fromStdString(LocalTimeText("2026-12-14T08:12:40Z")));

    // Typed keys filter too; "inv" matches both Inverter records regardless of case.
    QTest::keyClicks(m_window->FilterLine(), "inv");
    EXPECT_EQ(RowCount(), 2);
    // "FAIL" matches the one failed record's verdict, again regardless of case.
    m_window->FilterLine()->setText("FAIL");
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 3), "PSU-100 s/n 0043");
    m_window->FilterLine()->clear();
    EXPECT_EQ(RowCount(), 5);

    // Ascending by operator puts jlee first and rsantos last.
    m_window->Table()->sortByColumn(4, Qt::AscendingOrder); // operator
    EXPECT_EQ(Cell(0, 4), "jlee");
    EXPECT_EQ(Cell(4, 4), "rsantos");
}

TEST_F(TestRecordsWindow, DoubleClickedRecordShowsItsTestsAndItsReportOpens)
{
    const int row = RowOf("PSU-100 s/n 0043", "DO-160");
    ASSERT_GE(row, 0);
    // Builds the record's window from a table index, as a double click would.
    const auto dialog = m_window->RecordDialog(m_window->Table()->model()->index(row, 0));
    ASSERT_TRUE(dialog);
    QTableWidget* rows = dialog->Rows();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->item(1, 0)->text(), "Normal Surge Voltage");
    EXPECT_EQ(rows->item(1, 4)->text(), "fail");

    FileOpener opener;
    // Routes file URLs to the recorder of opens so no viewer starts; it is removed before the
    // checks so a failed check cannot leave it installed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "Open");
    const QString path = dialog->OnOpenReport();
    // The main window opens the report of the selected row.
    m_window->Table()->selectRow(RowOf("Inverter INV-2", "transient"));
    const QString second = m_window->OnOpenReport();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opener.opened, (std::vector<QString>{path, second}));
    // Each opened file must hold that record's stored report; it is deleted after the check.
    for (const auto& [file, unit] : {std::pair{path, "PSU-100 s/n 0043"}, {second, "Inverter INV-2"}}) {
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_EQ(pdf.readAll().toStdString(), std::string("%PDF-1.4 report of ") + unit);
        pdf.remove();
    }
}

TEST_F(TestRecordsWindow, ExportWritesTheRecordsShown)
{
    // "Inverter" leaves two records with 1 and 2 test rows, so three data lines.
    m_window->FilterLine()->setText("Inverter");
    const QString path = QString::fromStdString(NewTestFolder() + "/shown.csv");
    ASSERT_TRUE(m_window->ExportCsv(path));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // The file ends with a newline, so splitting leaves an empty last element.
    ASSERT_EQ(lines.size(), 5); // the header, 1 + 2 rows, and the end
    EXPECT_TRUE(lines[0].startsWith("record,kind,suite,unit under test,"));
    EXPECT_EQ(lines[1].count("Inverter INV-2") + lines[2].count("Inverter INV-2") + lines[3].count("Inverter INV-2"), 3);
}

// Saves the window and a record's window as PNG files into the folder
// ACSRC_SCREENSHOT_DIR names (doc/screenshots/README.md).
TEST_F(TestRecordsWindow, Screenshots)
{
    // Runs only when ACSRC_SCREENSHOT_DIR is set; otherwise skipped.
    const char* folder = std::getenv("ACSRC_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "ACSRC_SCREENSHOT_DIR not set";
    m_window->Table()->selectRow(1);
    // Gives the window time to paint the selection before the grab.
    QTest::qWait(50);
    m_window->grab().save(QString::fromLatin1(folder) + QStringLiteral("/test-records.png"));
    const auto dialog = m_window->RecordDialog(m_window->Table()->model()->index(RowOf("PSU-100 s/n 0043", "DO-160"), 0));
    ASSERT_TRUE(dialog);
    dialog->show();
    QTest::qWait(50);
    dialog->grab().save(QString::fromLatin1(folder) + QStringLiteral("/test-record.png"));
}

} // namespace

#include "TestRecordsDlg_test.moc"
