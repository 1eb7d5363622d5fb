/*
 * Builds a read-only view of one test record: a form of header fields, a table with one row per
 * test, and Open Report beside Close. The dialog keeps its own copy of the record, so Open Report
 * writes the report from that copy without going back to the store. Every time is shown through
 * LocalTimeText, and all stored text is read as Latin-1.
 */
#include "records/TestRecordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "records/RecordFacts.h"
#include "records/RecordReportFile.h"

namespace {

// Latin-1 maps each byte to one character, so no byte sequence is rejected; a multi-byte UTF-8
// character shows as several characters.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

CTestRecordDlg::CTestRecordDlg(TestRecord record, QWidget* parent) : QDialog(parent), m_record(std::move(record))
{
    setWindowTitle(QStringLiteral("Test Record"));
    const TestRecord& r = m_record;
    auto* fields = new QFormLayout;
    // The verdict reads "unfinished" for a run that never finished, and gains a note when the
    // record is only in the local store.
    const std::pair<const char*, std::string> lines[] = {
        {"Record", r.id},
        {"Kind", r.kind},
        {"Suite", r.suite},
        {"Unit under test", r.unitUnderTest},
        {"Operator", r.operatorName},
        {"Host", r.host},
        {"Source", r.identity},
        {"Resource", r.resource},
        {"Program version", r.programVersion},
        {"Started", LocalTimeText(r.startedUtc)},
        {"Ended", LocalTimeText(r.endedUtc)},
        {"Verdict", ShownVerdict(r) + (r.unsynced ? " (kept locally, not yet in the lab database)" : "")},
    };
    for (const auto& [name, value] : lines) {
        auto* label = new QLabel(Latin1(value));
        // Selectable so a value such as the record id can be copied out of the dialog.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields->addRow(QString::fromLatin1(name), label);
    }

    static const QStringList kColumns{QStringLiteral("Test"),    QStringLiteral("Parameters"),
                                      QStringLiteral("Started"), QStringLiteral("Ended"),
                                      QStringLiteral("Verdict"), QStringLiteral("Remarks"),
                                      QStringLiteral("Failure")};
    // The table is sized up front to one row per test by seven columns, so setItem fills cells
    // that already exist.
    m_rows = new QTableWidget(static_cast<int>(r.rows.size()), static_cast<int>(kColumns.size()));
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setHorizontalHeaderLabels(kColumns);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->verticalHeader()->setVisible(false);
    for (int i = 0; i < static_cast<int>(r.rows.size()); ++i) {
        const TestRow& row = r.rows[static_cast<size_t>(i)];
        const std::string cells[] = {row.name,    row.parameters, LocalTimeText(row.startedUtc),
                                     LocalTimeText(row.endedUtc), row.verdict, row.remarks, row.failure};
        for (int column = 0; column < static_cast<int>(std::size(cells)); ++column)
            m_rows->setItem(i, column, new QTableWidgetItem(Latin1(cells[column])));
    }
    m_rows->resizeColumnsToContents();
    m_rows->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* report = buttons->addButton(QStringLiteral("Open Report"), QDialogButtonBox::ActionRole);
    report->setObjectName(QStringLiteral("openReport"));
    // Disabled when the record has no report; OnOpenReport checks hasReport too, so a direct call
    // then returns an empty path.
    report->setEnabled(r.hasReport);
    connect(report, &QPushButton::clicked, this, [this] { OnOpenReport(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_rows, 1);
    layout->addWidget(buttons);
    resize(900, 520);
}

QString CTestRecordDlg::OnOpenReport()
{
    if (!m_record.hasReport)
        return {};
    return OpenRecordReport(this, m_record.id, m_record.report);
}
