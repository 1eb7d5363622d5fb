#pragma once
// What the record store needs of a database client: statements with bound
// parameters (never text pasted into SQL), transactions, and the few words
// in which the two dialects differ. SQL is written with "?" placeholders;
// a client whose server numbers them ($1, $2) rewrites them.

#include <optional>
#include <string>
#include <vector>

struct SqlValue {
    std::string text;
    bool blob = false; // bytes, bound as a binary value
    bool null = false;
    static SqlValue Blob(std::string bytes) { return SqlValue{std::move(bytes), true, false}; }
    static SqlValue Null() { return SqlValue{{}, false, true}; }
};

// A result row: each column's text (or bytes), nothing for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

class CSqlConnection {
public:
    virtual ~CSqlConnection() = default;
    virtual void Execute(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // A write transaction; migrations take the schema lock inside one.
    virtual void Begin() = 0;
    virtual void LockSchema() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    // The column type of the report's bytes.
    virtual const char* BlobType() const = 0;
    virtual std::string Place() const = 0;
    virtual bool IsLocal() const = 0;
};

// Rolls back unless committed, so a throw in the middle leaves nothing half written.
class CSqlTransaction {
public:
    explicit CSqlTransaction(CSqlConnection& connection) : m_connection(connection) { m_connection.Begin(); }
    ~CSqlTransaction()
    {
        if (!m_committed)
            m_connection.Rollback();
    }
    CSqlTransaction(const CSqlTransaction&) = delete;
    CSqlTransaction& operator=(const CSqlTransaction&) = delete;
    void Commit()
    {
        m_connection.Commit();
        m_committed = true;
    }

private:
    CSqlConnection& m_connection;
    bool m_committed = false;
};
