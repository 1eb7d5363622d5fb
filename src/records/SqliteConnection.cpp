#include "records/SqliteConnection.h"

#include <chrono>
#include <filesystem>
#include <sqlite3.h>
#include <thread>

#include "records/RecordStore.h"

namespace {

constexpr int kBusyTimeoutMs = 30000;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

} // namespace

CSqliteConnection::CSqliteConnection(std::string path) : m_path(std::move(path))
{
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw RecordStoreError("Cannot open the records database " + m_path + ": " + reason);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Switching a new file to WAL needs it to itself, and SQLite answers
    // "locked" at once, without its busy wait, while another process is
    // setting the same file up: try again until the busy time is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int walStatus = SQLITE_BUSY;
    while ((walStatus = sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (walStatus != SQLITE_OK)
        Fail("journal mode");
    // In WAL mode NORMAL loses no committed test when the program dies; only a
    // power cut may take back the last commits, and it never corrupts the file.
    Execute("PRAGMA synchronous = NORMAL", {});
    Execute("PRAGMA foreign_keys = ON", {});
}

CSqliteConnection::~CSqliteConnection() { sqlite3_close(m_db); }

void CSqliteConnection::Fail(const std::string& what) const
{
    throw RecordStoreError("The records database " + m_path + " failed (" + what + "): " + sqlite3_errmsg(m_db));
}

std::vector<SqlRow> CSqliteConnection::Query(const std::string& sql, const std::vector<SqlValue>& params)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        Fail("prepare");
    const Statement statement(raw);
    for (size_t i = 0; i < params.size(); ++i) {
        const SqlValue& value = params[i];
        const int index = static_cast<int>(i) + 1;
        const int bound = value.null   ? sqlite3_bind_null(raw, index)
                          : value.blob ? sqlite3_bind_blob64(raw, index, value.text.data(), value.text.size(),
                                                             SQLITE_TRANSIENT)
                                       : sqlite3_bind_text64(raw, index, value.text.data(), value.text.size(),
                                                             SQLITE_TRANSIENT, SQLITE_UTF8);
        if (bound != SQLITE_OK)
            Fail("bind");
    }
    std::vector<SqlRow> rows;
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            return rows;
        if (step != SQLITE_ROW)
            Fail("step");
        SqlRow row;
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            if (sqlite3_column_type(raw, column) == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            const void* bytes = sqlite3_column_blob(raw, column);
            const int size = sqlite3_column_bytes(raw, column);
            row.emplace_back(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)));
        }
        rows.push_back(std::move(row));
    }
}

void CSqliteConnection::Execute(const std::string& sql, const std::vector<SqlValue>& params) { Query(sql, params); }

// IMMEDIATE takes the write lock at once, so two writers queue on the busy
// timeout instead of one failing when it upgrades a read lock.
void CSqliteConnection::Begin() { Execute("BEGIN IMMEDIATE", {}); }

void CSqliteConnection::Commit() { Execute("COMMIT", {}); }

void CSqliteConnection::Rollback() noexcept
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
