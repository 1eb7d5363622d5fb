// The record store on both databases: a record written test by test reads
// back byte for byte, lists filter as asked, text from users never changes
// the SQL, two processes writing at once lose nothing, and the schema
// migrates forward and refuses a newer one.

#include <cstdio>
#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "RecordBackends.h"
#include "records/RecordFacts.h"
#include "records/RecordLocation.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/SqlRecordStore.h"
#include "records/SqliteConnection.h"
#include "records/TestRecorder.h"

namespace {

TestRecord Header(const std::string& unit, const std::string& started)
{
    TestRecord record;
    record.id = NewRecordId();
    record.kind = "DO-160";
    record.suite = "AC Category A";
    record.tests = "Momentary Power Interruption";
    record.unitUnderTest = unit;
    record.operatorName = "tester";
    record.host = "bench-3";
    SetSourceIdentity(record, "Quorvan,5203B,SN1234,Rev 2.10\n");
    record.resource = "GPIB-VENDOR0::5::INSTR";
    record.programVersion = "0.1.0";
    record.startedUtc = started;
    return record;
}

TestRow Row(int n, const std::string& verdict)
{
    return TestRow{"Test " + std::to_string(n), "AC 134V rms @400Hz for 5 minutes", "2026-12-01T10:00:00Z",
                   "2026-12-01T10:05:02Z", verdict, "judged from input power", verdict == RECORD_FAIL ? "no power" : ""};
}

using RecordStoreTest = RecordTest;

TEST_P(RecordStoreTest, RecordWrittenTestByTestReadsBackWhole)
{
    auto store = OpenRecordStore(m_url);
    TestRecord record = Header("PSU \xB5-7", "2026-12-01T10:00:00Z"); // Latin-1 micro sign
    store->BeginRecord(record);
    std::optional<TestRecord> started = store->Load(record.id);
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->finished);
    EXPECT_EQ(ShownVerdict(*started), "unfinished");
    EXPECT_FALSE(started->hasReport);

    for (int n = 0; n < 3; ++n)
        store->AddRow(record.id, n, Row(n, n == 1 ? RECORD_FAIL : RECORD_PASS));
    std::string pdf = "%PDF-1.4\n";
    for (int byte = 0; byte < 256; ++byte)
        pdf += static_cast<char>(byte); // every byte value, NUL included
    store->FinishRecord(record.id, RECORD_FAIL, "2026-12-01T10:15:00Z", &pdf);

    const std::optional<TestRecord> loaded = store->Load(record.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->unitUnderTest, "PSU \xB5-7");
    EXPECT_EQ(loaded->identity, "Quorvan,5203B,SN1234,Rev 2.10");
    EXPECT_EQ(loaded->model, "5203B");
    EXPECT_EQ(loaded->serialNumber, "SN1234");
    EXPECT_EQ(loaded->firmware, "Rev 2.10");
    EXPECT_EQ(loaded->resource, "GPIB-VENDOR0::5::INSTR");
    EXPECT_TRUE(loaded->finished);
    EXPECT_EQ(loaded->verdict, "fail");
    EXPECT_EQ(loaded->endedUtc, "2026-12-01T10:15:00Z");
    ASSERT_TRUE(loaded->hasReport);
    EXPECT_EQ(loaded->report, pdf);
    ASSERT_EQ(loaded->rows.size(), 3u);
    EXPECT_EQ(loaded->rows[1].name, "Test 1");
    EXPECT_EQ(loaded->rows[1].verdict, "fail");
    EXPECT_EQ(loaded->rows[1].failure, "no power");
    EXPECT_EQ(loaded->rows[2].parameters, "AC 134V rms @400Hz for 5 minutes");
    EXPECT_FALSE(store->Load("no-such-id"));
}

TEST_P(RecordStoreTest, ListsFilterByDateUnitVerdictAndKind)
{
    auto store = OpenRecordStore(m_url);
    struct Made {
        std::string unit;
        std::string started;
        const char* verdict; // null: unfinished
        std::string kind;
    };
    const Made made[] = {
        {"PSU-100", "2026-11-30T23:59:59Z", RECORD_PASS, "DO-160"},
        {"psu-100 rev B", "2026-12-01T00:00:00Z", RECORD_FAIL, "DO-160"},
        {"Inverter 50%_load", "2026-12-02T08:00:00Z", RECORD_PASS, "transient"},
        {"Inverter 50xload", "2026-12-03T08:00:00Z", nullptr, "modulation"},
    };
    std::map<std::string, std::string> ids;
    for (const Made& m : made) {
        TestRecord record = Header(m.unit, m.started);
        record.kind = m.kind;
        store->BeginRecord(record);
        if (m.verdict)
            store->FinishRecord(record.id, m.verdict, m.started, nullptr);
        ids[record.id] = m.unit;
    }
    const auto units = [&](const RecordFilter& filter) {
        std::vector<std::string> found;
        for (const TestRecord& r : store->List(filter))
            found.push_back(r.unitUnderTest);
        return found;
    };
    struct Case {
        RecordFilter filter;
        std::vector<std::string> units; // newest first
    };
    const Case cases[] = {
        {{}, {"Inverter 50xload", "Inverter 50%_load", "psu-100 rev B", "PSU-100"}},
        {{"2026-12-01T00:00:00Z", "", "", "", 0}, {"Inverter 50xload", "Inverter 50%_load", "psu-100 rev B"}},
        {{"", "PSU-1", "", "", 0}, {"psu-100 rev B", "PSU-100"}},
        // % and _ are the unit's own characters, not wildcards.
        {{"", "50%_", "", "", 0}, {"Inverter 50%_load"}},
        {{"", "", "pass", "", 0}, {"Inverter 50%_load", "PSU-100"}},
        {{"", "", "fail", "", 0}, {"psu-100 rev B"}},
        {{"", "", "unfinished", "", 0}, {"Inverter 50xload"}},
        {{"", "", "", "transient", 0}, {"Inverter 50%_load"}},
        {{"", "", "", "", 2}, {"Inverter 50xload", "Inverter 50%_load"}},
        {{"", "inverter", "pass", "transient", 0}, {"Inverter 50%_load"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(c.filter), c.units) << c.filter.sinceUtc << "|" << c.filter.unitUnderTest << "|"
                                            << c.filter.verdict << "|" << c.filter.kind;
}

TEST_P(RecordStoreTest, TextFromUsersIsStoredAsTextNeverAsSql)
{
    auto store = OpenRecordStore(m_url);
    const std::string hostile = "x'); DROP TABLE test_records; --";
    TestRecord record = Header(hostile, "2026-12-01T10:00:00Z");
    record.operatorName = "O'Brien";
    store->BeginRecord(record);
    store->AddRow(record.id, 0, TestRow{"?", "$1 ?", "", "", "pass", "' OR '1'='1", ""});
    RecordFilter filter;
    filter.unitUnderTest = "' OR '1'='1";
    EXPECT_TRUE(store->List(filter).empty());
    filter.unitUnderTest = hostile;
    ASSERT_EQ(store->List(filter).size(), 1u);
    const auto loaded = store->Load(record.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->unitUnderTest, hostile);
    EXPECT_EQ(loaded->operatorName, "O'Brien");
    EXPECT_EQ(loaded->rows.at(0).parameters, "$1 ?");
    EXPECT_EQ(loaded->rows.at(0).remarks, "' OR '1'='1");
}

// Two programs on two benches (or two on one) record runs at the same time.
TEST_P(RecordStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    OpenRecordStore(m_url); // the schema exists before the race; the race on creating it is the next test's
    constexpr int kRecords = 40;
    constexpr int kRows = 12;
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kRecords; ++i) {
                CTestRecorder recorder({m_url, "test"}, [&](const std::string&) { ++failures; });
                recorder.Start(Header("UUT " + std::to_string(::getpid()), UtcNow()));
                for (int n = 0; n < kRows; ++n)
                    recorder.TestEnded(Row(n, RECORD_PASS));
                recorder.Finish(RECORD_PASS, nullptr);
            }
            ::_exit(failures == 0 ? 0 : 1); // no destructors: the server belongs to the parent
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto store = OpenRecordStore(m_url);
    const std::vector<TestRecord> records = store->List({});
    ASSERT_EQ(records.size(), 2u * kRecords);
    for (const TestRecord& header : records) {
        const auto record = store->Load(header.id);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->finished);
        EXPECT_FALSE(record->unsynced);
        EXPECT_EQ(record->rows.size(), static_cast<size_t>(kRows));
    }
}

TEST_P(RecordStoreTest, TwoProcessesCreatingTheSchemaAtOnceBothSucceed)
{
    pid_t children[3];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            try {
                OpenRecordStore(m_url)->BeginRecord(Header("first", UtcNow()));
            } catch (const RecordStoreError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(OpenRecordStore(m_url)->List({}).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordStoreTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// ---- the schema's versions (SQLite is enough: the steps are the same text) ----

TEST(RecordSchema, OldDatabaseMigratesForwardAndKeepsItsRecords)
{
    const std::string path = NewTestFolder() + "/old.sqlite";
    {
        // A database as the first version of the program left it.
        CSqliteConnection connection(path);
        connection.Execute("CREATE TABLE schema_version (version INTEGER NOT NULL)", {});
        connection.Execute("INSERT INTO schema_version VALUES (1)", {});
        for (std::string statement : RecordMigrations()[0]) {
            if (const size_t blob = statement.find("%BLOB%"); blob != std::string::npos)
                statement.replace(blob, 6, "BLOB");
            connection.Execute(statement, {});
        }
        connection.Execute("INSERT INTO test_records (id, kind, suite, tests, unit_under_test, operator, host, "
                           "identity, model, serial_number, firmware, resource, program_version, started_utc) "
                           "VALUES ('old-1', 'DO-160', 'AC Category A', '', 'kept', 'o', 'h', '', '', '', '', '', "
                           "'0.0.9', '2025-01-01T00:00:00Z')",
                           {});
    }
    auto store = OpenRecordStore(path);
    ASSERT_EQ(store->List({}).size(), 1u);
    EXPECT_EQ(store->List({}).at(0).unitUnderTest, "kept");
    CSqliteConnection check(path);
    EXPECT_EQ(RecordSchemaVersion(check), static_cast<int>(RecordMigrations().size()));
    EXPECT_EQ(check.Query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'test_records_started'", {}).at(0).at(0),
              "1");
}

TEST(RecordSchema, NewerDatabaseIsRefusedUnchanged)
{
    const std::string path = NewTestFolder() + "/newer.sqlite";
    {
        CSqliteConnection connection(path);
        connection.Execute("CREATE TABLE schema_version (version INTEGER NOT NULL)", {});
        connection.Execute("INSERT INTO schema_version VALUES (99)", {});
    }
    try {
        OpenRecordStore(path);
        FAIL() << "a newer schema was accepted";
    } catch (const RecordStoreError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The records database " + path + " has schema version 99; this program knows versions up to " +
                      std::to_string(RecordMigrations().size()) + ". Use a newer program.");
    }
    CSqliteConnection check(path);
    EXPECT_EQ(RecordSchemaVersion(check), 99);
}

} // namespace
