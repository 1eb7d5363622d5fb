#pragma once
// The bench's own records database: one SQLite file. Written in WAL mode
// with a generous busy timeout, so two programs on the bench write at once
// without losing a record, and a killed program loses no committed test.

#include <memory>
#include <string>

#include "records/SqlConnection.h"

struct sqlite3;

class CSqliteConnection : public CSqlConnection {
public:
    // Creates the file (and its folder) when missing; RecordStoreError when it cannot.
    explicit CSqliteConnection(std::string path);
    ~CSqliteConnection() override;
    CSqliteConnection(const CSqliteConnection&) = delete;
    CSqliteConnection& operator=(const CSqliteConnection&) = delete;

    void Execute(const std::string& sql, const std::vector<SqlValue>& params) override;
    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override;
    void Begin() override;
    void LockSchema() override {} // BEGIN IMMEDIATE already holds the write lock
    void Commit() override;
    void Rollback() noexcept override;
    const char* BlobType() const override { return "BLOB"; }
    std::string Place() const override { return m_path; }
    bool IsLocal() const override { return true; }

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string m_path;
    sqlite3* m_db = nullptr;
};
