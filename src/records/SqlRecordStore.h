/*
 * Declares a record store that carries out every CRecordStore call through one SQL connection it
 * owns. Where the record lives, and whether it is local, come straight from that connection. The
 * two private helpers write a whole record and a single test row.
 */
#pragma once
// The record store over either SQL client (SqliteConnection.h,
// PostgresConnection.h): the same statements, with bound parameters, in
// both dialects. Opening migrates the schema (RecordSchema.h).

#include <memory>

#include "records/RecordStore.h"
#include "records/SqlConnection.h"

class CSqlRecordStore : public CRecordStore {
public:
    explicit CSqlRecordStore(std::unique_ptr<CSqlConnection> connection);

    void BeginRecord(const TestRecord& record) override;
    void AddRow(const std::string& id, int position, const TestRow& row) override;
    void FinishRecord(const std::string& id, const std::string& verdict, const std::string& endedUtc,
                      const std::string* report) override;
    void ReplaceRecord(const TestRecord& record) override;
    void MarkSynced(const std::string& id) override;
    std::vector<TestRecord> List(const RecordFilter& filter) override;
    std::vector<std::string> UnsyncedIds() override;
    std::optional<TestRecord> Load(const std::string& id) override;
    std::string Place() const override { return m_connection->Place(); }
    bool IsLocal() const override { return m_connection->IsLocal(); }

private:
    void InsertRecord(const TestRecord& record);
    void InsertRow(const std::string& id, int position, const TestRow& row);

    // Owned for the store's whole life; Place and IsLocal dereference it without a check, so it
    // must never be null.
    std::unique_ptr<CSqlConnection> m_connection;
};
