#pragma once
// The one small interface of the test-record databases. Every write is one
// transaction, so a record started and completed test by test keeps each
// finished test even when the program dies. Failures throw RecordStoreError
// with a message that names the database's place (never its password).

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/TestRecord.h"

class RecordStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CRecordStore {
public:
    virtual ~CRecordStore() = default;

    // Writes the record's header (its rows and report too, when it has any).
    virtual void BeginRecord(const TestRecord& record) = 0;
    virtual void AddRow(const std::string& id, int position, const TestRow& row) = 0;
    virtual void FinishRecord(const std::string& id, const std::string& verdict, const std::string& endedUtc,
                              const std::string* report) = 0;
    // Puts the whole record in place of any record with its id, in one
    // transaction: copying a record twice leaves one copy.
    virtual void ReplaceRecord(const TestRecord& record) = 0;
    virtual void MarkSynced(const std::string& id) = 0;

    // Headers only (no rows, no report), newest first.
    virtual std::vector<TestRecord> List(const RecordFilter& filter) = 0;
    virtual std::vector<std::string> UnsyncedIds() = 0;
    // The whole record, or nothing when no record has that id.
    virtual std::optional<TestRecord> Load(const std::string& id) = 0;

    // "PostgreSQL on lab-db:5432" or the SQLite file's path.
    virtual std::string Place() const = 0;
    virtual bool IsLocal() const = 0;
};
