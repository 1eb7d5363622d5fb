#pragma once
// The lab's records database: PostgreSQL through libpq. The URL names the
// server and the database; the password comes from ~/.pgpass or PGPASSWORD
// as libpq finds it. Messages name the host, the port and the database,
// never the URL itself, which may hold a password. Texts travel as Latin-1,
// the program's own.

#include <string>

#include "records/SqlConnection.h"

struct pg_conn;

class CPostgresConnection : public CSqlConnection {
public:
    // Connects (5 s timeout unless the URL gives one); RecordStoreError when it cannot.
    explicit CPostgresConnection(const std::string& url);
    ~CPostgresConnection() override;
    CPostgresConnection(const CPostgresConnection&) = delete;
    CPostgresConnection& operator=(const CPostgresConnection&) = delete;

    void Execute(const std::string& sql, const std::vector<SqlValue>& params) override;
    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override;
    void Begin() override;
    void LockSchema() override;
    void Commit() override;
    void Rollback() noexcept override;
    const char* BlobType() const override { return "BYTEA"; }
    std::string Place() const override { return m_place; }
    bool IsLocal() const override { return false; }

private:
    std::string m_place;
    pg_conn* m_connection = nullptr;
};

// "PostgreSQL database acsrc on lab-db:5432 as user tester": what a URL
// names, without its password. Empty when libpq cannot read the URL.
std::string PostgresPlace(const std::string& url);
// True when the URL carries a password of its own.
bool PostgresUrlHasPassword(const std::string& url);
