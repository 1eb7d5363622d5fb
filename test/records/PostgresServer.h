#pragma once
// A real PostgreSQL server for the records tests: initdb into a temporary
// folder owned by an unprivileged user (the server refuses to run as root),
// pg_ctl start on a free port of 127.0.0.1, stopped and removed at the end.
// One server serves a whole test executable (Instance()); each test takes a
// fresh database of its own (NewDatabaseUrl). Connections over TCP need the
// password, which the tests hand over as libpq's PGPASSWORD, as a lab would.
// Tests skip with a message when the server programs are not installed.

#include <string>
#include <vector>

class PostgresServer {
public:
    static constexpr const char* kUser = "acsrc";
    static constexpr const char* kPassword = "bench-Secret-31";

    // The server of this executable, started on first use; null (and why
    // in SkipReason) when it cannot be.
    static PostgresServer* Instance();
    static const std::string& SkipReason();
    // Before the first Instance(): the server syncs its writes to disk as a
    // lab's would (the benchmark); tests run without.
    static void SetDurable(bool durable);

    // postgresql://acsrc@127.0.0.1:PORT/NAME of a new, empty database.
    std::string NewDatabaseUrl();
    int Port() const { return m_port; }
    bool Stop();
    bool Start();
    ~PostgresServer();

private:
    PostgresServer() = default;
    bool Create(std::string& error);
    // Runs the server program as the folder's owner; its exit status.
    int RunAsOwner(const std::string& program, const std::vector<std::string>& args);

    std::string m_bin;
    std::string m_folder;
    int m_port = 0;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    int m_databases = 0;
};
