/*
 * Lists the records of the resolved location in a sortable, filterable table, and opens one
 * record, its report, or a CSV export of the rows shown. Reload fills a QStandardItemModel with
 * one row per record and stores each record's id on its Date cell under kIdRole. Each later action
 * reads that id back and loads the full record from the store again. The store opens on the first
 * Reload and is dropped after a listing failure, so the next Refresh reopens it.
 */
#include "records/TestRecordsDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <sstream>

#include "platform/Profile.h"
#include "records/RecordCsv.h"
#include "records/RecordFacts.h"
#include "records/RecordReportFile.h"
#include "records/RecordStore.h"
#include "records/TestRecordDlg.h"

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A role of its own keeps the id out of the display text, which the proxy filters and sorts on, so
// typing an id never matches.
constexpr int kIdRole = Qt::UserRole + 1;

// Loading from a lab database over the network can take a moment.
class BusyCursor {
public:
    // The wait cursor stays for the object's lifetime and is restored on every exit, a thrown
    // error included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

CTestRecordsDlg::CTestRecordsDlg(RecordLocation location, QWidget* parent)
    : QDialog(parent), m_location(std::move(location))
{
    setWindowTitle(QStringLiteral("Test Records"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter: any part of a date, unit, operator, verdict..."));
    m_filter->setClearButtonEnabled(true);

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Kind"), QStringLiteral("Suite"),
                                        QStringLiteral("Unit Under Test"), QStringLiteral("Operator"),
                                        QStringLiteral("Source"), QStringLiteral("Verdict")});
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Column -1 matches the filter text against every column, so any part of a date, unit or
    // verdict narrows the list.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A fixed string: characters such as * or . match only themselves.
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("records"));
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::DescendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A new record dialog for each double-click; the unique_ptr deletes it once exec returns, and
    // a failed or missing load opens nothing.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto dialog = RecordDialog(index))
            dialog->exec();
    });

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* report = buttons->addButton(QStringLiteral("Open Report"), QDialogButtonBox::ActionRole);
    report->setObjectName(QStringLiteral("openReport"));
    QPushButton* exportButton = buttons->addButton(QStringLiteral("Export..."), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("export"));
    QPushButton* refresh = buttons->addButton(QStringLiteral("Refresh"), QDialogButtonBox::ActionRole);
    connect(report, &QPushButton::clicked, this, [this] { OnOpenReport(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Reload(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(960, 480);
    Reload();
}

CTestRecordsDlg::~CTestRecordsDlg() = default;

void CTestRecordsDlg::Reload()
{
    BusyCursor busy;
    // Rows are cleared before the fetch, so a failed reload leaves an empty table with the error
    // in the status line.
    m_model->removeRows(0, m_model->rowCount());
    std::vector<TestRecord> records;
    try {
        if (!m_store)
            m_store = OpenRecordStore(m_location.url);
        records = m_store->List({});
    } catch (const RecordStoreError& error) {
        // With no store, RecordDialog, OnOpenReport and the export loop do nothing until a later
        // Reload opens one again.
        m_store.reset();
        m_status->setText(Latin1(error.what()));
        return;
    }
    for (const TestRecord& r : records) {
        // Model "X" with serial "42" shows as "X 42"; an empty serial gives just "X", with no
        // trailing space.
        const std::string source = r.model + (r.serialNumber.empty() ? "" : " " + r.serialNumber);
        QList<QStandardItem*> row;
        for (const std::string& text : {LocalTimeText(r.startedUtc), r.kind, r.suite, r.unitUnderTest, r.operatorName,
                                        source, ShownVerdict(r)})
            row.append(new QStandardItem(Latin1(text)));
        row[0]->setData(Latin1(r.id), kIdRole);
        m_model->appendRow(row);
    }
    m_table->resizeColumnsToContents();
    m_status->setText(QStringLiteral("%1 record(s) in %2").arg(records.size()).arg(Latin1(m_store->Place())));
}

std::unique_ptr<CTestRecordDlg> CTestRecordsDlg::RecordDialog(const QModelIndex& index)
{
    if (!index.isValid() || !m_store)
        return nullptr;
    // index comes from the view, so it is a proxy index; column 0 of the same proxy row holds the
    // id, whichever column was clicked.
    const std::string id = m_proxy->index(index.row(), 0).data(kIdRole).toString().toStdString();
    BusyCursor busy;
    try {
        // Loads the full record by id; an id that is no longer in the store gives no dialog.
        std::optional<TestRecord> record = m_store->Load(id);
        if (!record)
            return nullptr;
        return std::make_unique<CTestRecordDlg>(std::move(*record), this);
    } catch (const RecordStoreError& error) {
        m_status->setText(Latin1(error.what()));
        return nullptr;
    }
}

std::string CTestRecordsDlg::SelectedId() const
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows(0);
    // Single selection allows at most one row, and selectedRows(0) returns its Date cell, which
    // carries the id.
    return selected.isEmpty() ? std::string() : selected.first().data(kIdRole).toString().toStdString();
}

QString CTestRecordsDlg::OnOpenReport()
{
    const std::string id = SelectedId();
    // With no store (the last Reload failed) nothing can be loaded, so this is treated as no
    // selection.
    if (id.empty() || !m_store) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Select a record first."));
        return {};
    }
    std::optional<TestRecord> record;
    try {
        // The busy cursor is scoped to the try block, so the normal cursor is back before any
        // message box appears.
        BusyCursor busy;
        record = m_store->Load(id);
    } catch (const RecordStoreError& error) {
        QMessageBox::warning(this, windowTitle(), Latin1(error.what()));
        return {};
    }
    if (!record || !record->hasReport) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("This record has no report."));
        return {};
    }
    return OpenRecordReport(this, record->id, record->report);
}

bool CTestRecordsDlg::ExportCsv(const QString& path)
{
    std::vector<TestRecord> records;
    try {
        BusyCursor busy;
        // Exports exactly the rows the proxy shows, after the filter and in the current sort
        // order, loading each record in full.
        for (int row = 0; row < m_proxy->rowCount() && m_store; ++row)
            if (auto record = m_store->Load(m_proxy->index(row, 0).data(kIdRole).toString().toStdString()))
                records.push_back(std::move(*record));
    } catch (const RecordStoreError& error) {
        QMessageBox::warning(this, windowTitle(), Latin1(error.what()));
        return false;
    }
    std::ostringstream csv;
    WriteRecordsCsv(csv, records);
    const std::string text = csv.str();
    QFile file(path);
    // An open, a short write or a flush that fails removes the partial file, so no truncated CSV
    // is left behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.flush()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        file.remove();
        return false;
    }
    m_status->setText(QStringLiteral("%1 record(s) written to %2").arg(records.size()).arg(path));
    return true;
}

void CTestRecordsDlg::OnExport()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Test Records"),
                                                      QStringLiteral("test-records.csv"),
                                                      QStringLiteral("CSV files (*.csv)"));
    // An empty path means the save dialog was cancelled.
    if (!path.isEmpty())
        ExportCsv(path);
}

void ShowTestRecords(QWidget* parent)
{
    RecordLocation location;
    try {
        // A location that cannot be resolved is shown as a warning, and no dialog opens.
        location = ResolveRecordLocation({}, CurrentProfile());
    } catch (const RecordStoreError& error) {
        QMessageBox::warning(parent, QStringLiteral("Test Records"), Latin1(error.what()));
        return;
    }
    // Modal: the dialog, and the store it opens, live only until exec returns.
    CTestRecordsDlg dialog(location, parent);
    dialog.exec();
}
