#pragma once
// The two record databases the tests run against: a SQLite file in a
// temporary folder, and a fresh database on the executable's PostgreSQL
// server. A test parameterised by Backend gets its store's URL from
// NewStoreUrl and skips with the reason when PostgreSQL is not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "PostgresServer.h"

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// A new empty folder for one test's files.
inline std::string NewTestFolder()
{
    static int count = 0;
    const std::string folder = testing::TempDir() + "records-" + std::to_string(::getpid()) + "-" +
                               std::to_string(++count);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Every test gets a bench of its own: the local SQLite file (where lab
// records fall back to) lives in its own data folder.
class RecordTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_folder = NewTestFolder();
        ::setenv("XDG_DATA_HOME", (m_folder + "/data-home").c_str(), 1);
        ::unsetenv("ACSRC_RECORDS_DATABASE");
        if (GetParam() == Backend::Postgres) {
            m_server = PostgresServer::Instance();
            if (!m_server)
                GTEST_SKIP() << "PostgreSQL: " << PostgresServer::SkipReason();
            m_url = m_server->NewDatabaseUrl();
        } else {
            m_url = m_folder + "/lab.sqlite";
        }
    }
    std::string m_folder;
    std::string m_url;
    PostgresServer* m_server = nullptr;
};
