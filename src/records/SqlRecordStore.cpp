/*
 * Stores and reads test records through a CSqlConnection, with SQL that both dialects accept. The
 * constructor brings the schema up to date before any other call. Each public write wraps its
 * statements in one CSqlTransaction, and InsertRecord and InsertRow are the shared bodies. Reads
 * map result rows back through HeaderFromRow, which depends on the column order of kHeaderColumns.
 */
#include "records/SqlRecordStore.h"

#include <cctype>

#include "records/RecordSchema.h"

namespace {

// The order must match the fields array in HeaderFromRow and the values in InsertRecord: 16 text
// columns, then finished and unsynced.
const char* const kHeaderColumns =
    "id, kind, suite, tests, unit_under_test, operator, host, identity, model, serial_number, firmware, resource,"
    " program_version, started_utc, ended_utc, verdict, finished, unsynced";

std::string Text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

TestRecord HeaderFromRow(const SqlRow& row)
{
    TestRecord record;
    std::string* const fields[] = {&record.id,         &record.kind,         &record.suite,
                                   &record.tests,      &record.unitUnderTest, &record.operatorName,
                                   &record.host,       &record.identity,     &record.model,
                                   &record.serialNumber, &record.firmware,   &record.resource,
                                   &record.programVersion, &record.startedUtc, &record.endedUtc,
                                   &record.verdict};
    size_t column = 0;
    for (std::string* field : fields)
        *field = Text(row[column++]);
    // Flags are stored as "1" or "0", so any other text reads as false.
    record.finished = Text(row[column++]) == "1";
    record.unsynced = Text(row[column++]) == "1";
    return record;
}

// Matched against the lower-case unit text; "%" and "_" in the user's text are literal characters of the unit's name.
std::string LikePattern(const std::string& text)
{
    // The leading and trailing % make this a "contains" match: "ps_1" becomes "%ps\_1%", matching
    // "New PS_1 unit".
    std::string pattern = "%";
    for (char c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

} // namespace

CSqlRecordStore::CSqlRecordStore(std::unique_ptr<CSqlConnection> connection) : m_connection(std::move(connection))
{
    MigrateRecordSchema(*m_connection);
}

void CSqlRecordStore::InsertRecord(const TestRecord& r)
{
    // 19 placeholders: the 18 header columns plus the report, which is NULL when the record has
    // none.
    m_connection->Execute(std::string("INSERT INTO test_records (") + kHeaderColumns +
                              ", report) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {{r.id},
                           {r.kind},
                           {r.suite},
                           {r.tests},
                           {r.unitUnderTest},
                           {r.operatorName},
                           {r.host},
                           {r.identity},
                           {r.model},
                           {r.serialNumber},
                           {r.firmware},
                           {r.resource},
                           {r.programVersion},
                           {r.startedUtc},
                           {r.endedUtc},
                           {r.verdict},
                           {r.finished ? "1" : "0"},
                           {r.unsynced ? "1" : "0"},
                           r.hasReport ? SqlValue::Blob(r.report) : SqlValue::Null()});
    // Rows get positions 0, 1, 2... in list order, which Load's ORDER BY position restores.
    for (size_t i = 0; i < r.rows.size(); ++i)
        InsertRow(r.id, static_cast<int>(i), r.rows[i]);
}

void CSqlRecordStore::InsertRow(const std::string& id, int position, const TestRow& row)
{
    m_connection->Execute("INSERT INTO test_record_rows (record_id, position, name, parameters, started_utc, "
                          "ended_utc, verdict, remarks, failure) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {{id},
                           {std::to_string(position)},
                           {row.name},
                           {row.parameters},
                           {row.startedUtc},
                           {row.endedUtc},
                           {row.verdict},
                           {row.remarks},
                           {row.failure}});
}

void CSqlRecordStore::BeginRecord(const TestRecord& record)
{
    CSqlTransaction transaction(*m_connection);
    InsertRecord(record);
    transaction.Commit();
}

void CSqlRecordStore::AddRow(const std::string& id, int position, const TestRow& row)
{
    CSqlTransaction transaction(*m_connection);
    InsertRow(id, position, row);
    transaction.Commit();
}

void CSqlRecordStore::FinishRecord(const std::string& id, const std::string& verdict, const std::string& endedUtc,
                                   const std::string* report)
{
    CSqlTransaction transaction(*m_connection);
    m_connection->Execute("UPDATE test_records SET verdict = ?, ended_utc = ?, finished = 1, report = ? WHERE id = ?",
                          {{verdict}, {endedUtc}, report ? SqlValue::Blob(*report) : SqlValue::Null(), {id}});
    transaction.Commit();
}

void CSqlRecordStore::ReplaceRecord(const TestRecord& record)
{
    CSqlTransaction transaction(*m_connection);
    // The rows go before the header they reference; the new header and rows then go in together
    // with the same id.
    m_connection->Execute("DELETE FROM test_record_rows WHERE record_id = ?", {{record.id}});
    m_connection->Execute("DELETE FROM test_records WHERE id = ?", {{record.id}});
    InsertRecord(record);
    transaction.Commit();
}

void CSqlRecordStore::MarkSynced(const std::string& id)
{
    CSqlTransaction transaction(*m_connection);
    m_connection->Execute("UPDATE test_records SET unsynced = 0 WHERE id = ?", {{id}});
    transaction.Commit();
}

std::vector<TestRecord> CSqlRecordStore::List(const RecordFilter& filter)
{
    // "WHERE 1 = 1" lets every filter below be added as " AND ..." whatever the filters before it.
    std::string sql = std::string("SELECT ") + kHeaderColumns + " FROM test_records WHERE 1 = 1";
    std::vector<SqlValue> params;
    if (!filter.sinceUtc.empty()) {
        sql += " AND started_utc >= ?";
        params.push_back({filter.sinceUtc});
    }
    if (!filter.unitUnderTest.empty()) {
        sql += " AND LOWER(unit_under_test) LIKE ? ESCAPE '\\'";
        params.push_back({LikePattern(filter.unitUnderTest)});
    }
    // The unfinished marker selects by the finished flag, since such records have no final verdict
    // to compare.
    if (filter.verdict == RECORD_UNFINISHED) {
        sql += " AND finished = 0";
    } else if (!filter.verdict.empty()) {
        sql += " AND finished = 1 AND verdict = ?";
        params.push_back({filter.verdict});
    }
    if (!filter.kind.empty()) {
        sql += " AND kind = ?";
        params.push_back({filter.kind});
    }
    // id breaks ties between records started in the same millisecond, so the order stays the same
    // from one call to the next.
    sql += " ORDER BY started_utc DESC, id";
    // A limit of 0 or less means no limit.
    if (filter.limit > 0) {
        sql += " LIMIT ?";
        params.push_back({std::to_string(filter.limit)});
    }
    std::vector<TestRecord> records;
    for (const SqlRow& row : m_connection->Query(sql, params))
        records.push_back(HeaderFromRow(row));
    return records;
}

std::vector<std::string> CSqlRecordStore::UnsyncedIds()
{
    std::vector<std::string> ids;
    // Oldest first, so a sync copies records in the order they were run.
    for (const SqlRow& row : m_connection->Query("SELECT id FROM test_records WHERE unsynced = 1 ORDER BY started_utc"))
        ids.push_back(Text(row[0]));
    return ids;
}

std::optional<TestRecord> CSqlRecordStore::Load(const std::string& id)
{
    // report is added after the header columns, so it is the last column of the row, read with
    // back() below.
    const auto headers = m_connection->Query(std::string("SELECT ") + kHeaderColumns + ", report FROM test_records "
                                             "WHERE id = ?", {{id}});
    if (headers.empty())
        return std::nullopt;
    TestRecord record = HeaderFromRow(headers[0]);
    const std::optional<std::string>& report = headers[0].back();
    // hasReport tells a missing report (NULL) apart from an empty one.
    record.hasReport = report.has_value();
    record.report = Text(report);
    for (const SqlRow& row : m_connection->Query("SELECT name, parameters, started_utc, ended_utc, verdict, remarks, "
                                                 "failure FROM test_record_rows WHERE record_id = ? ORDER BY position",
                                                 {{id}}))
        record.rows.push_back(TestRow{Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]),
                                      Text(row[5]), Text(row[6])});
    return record;
}
