/*
 * Builds and upgrades the records schema. RecordMigrations holds the steps, RecordSchemaVersion
 * reads the version the database has reached, and MigrateRecordSchema runs the steps it lacks and
 * records the new version. New steps must be added at the end: a step's place in the list is the
 * version it leads to.
 */
#include "records/RecordSchema.h"

#include "platform/Format.h"
#include "records/RecordStore.h"
#include "records/SqlConnection.h"

const std::vector<std::vector<std::string>>& RecordMigrations()
{
    // The step at index i takes a database from version i to i + 1; step 0 creates both tables and
    // step 1 the indexes.
    static const std::vector<std::vector<std::string>> steps{
        {
            "CREATE TABLE test_records ("
            " id TEXT PRIMARY KEY, kind TEXT NOT NULL, suite TEXT NOT NULL, tests TEXT NOT NULL,"
            " unit_under_test TEXT NOT NULL, operator TEXT NOT NULL, host TEXT NOT NULL,"
            " identity TEXT NOT NULL, model TEXT NOT NULL, serial_number TEXT NOT NULL, firmware TEXT NOT NULL,"
            " resource TEXT NOT NULL, program_version TEXT NOT NULL,"
            " started_utc TEXT NOT NULL, ended_utc TEXT NOT NULL DEFAULT '', verdict TEXT NOT NULL DEFAULT '',"
            " finished INTEGER NOT NULL DEFAULT 0, unsynced INTEGER NOT NULL DEFAULT 0, report %BLOB%)",
            "CREATE TABLE test_record_rows ("
            " record_id TEXT NOT NULL REFERENCES test_records(id) ON DELETE CASCADE, position INTEGER NOT NULL,"
            " name TEXT NOT NULL, parameters TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT NOT NULL,"
            " verdict TEXT NOT NULL, remarks TEXT NOT NULL, failure TEXT NOT NULL,"
            " PRIMARY KEY (record_id, position))",
        },
        {
            // Lists are filtered by date and unit and show the newest first.
            "CREATE INDEX test_records_started ON test_records (started_utc)",
            "CREATE INDEX test_records_unsynced ON test_records (unsynced)",
        },
    };
    return steps;
}

int RecordSchemaVersion(CSqlConnection& connection)
{
    const auto rows = connection.Query("SELECT MAX(version) FROM schema_version");
    // MAX over an empty table gives one row holding NULL, which counts as version 0, a new
    // database.
    return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
}

void MigrateRecordSchema(CSqlConnection& connection)
{
    CSqlTransaction transaction(connection);
    // The lock is taken before the version is read, so a second program waits and then reads the
    // version the first one wrote.
    connection.LockSchema();
    // This runs inside the transaction, so it is undone along with everything else if a later step
    // fails.
    connection.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const int version = RecordSchemaVersion(connection);
    const int known = static_cast<int>(RecordMigrations().size());
    if (version > known)
        throw RecordStoreError(Format("The records database %s has schema version %d; this program knows "
                                      "versions up to %d. Use a newer program.",
                                      connection.Place().c_str(), version, known));
    if (version == known)
        return; // the transaction rolls back; nothing was written
    // A database at version 1 with 2 steps known runs only the index statements of step 1.
    for (int step = version; step < known; ++step) {
        for (std::string statement : RecordMigrations()[static_cast<size_t>(step)]) {
            const size_t blob = statement.find("%BLOB%");
            // Only the first "%BLOB%" in a statement is replaced, with "BYTEA" on PostgreSQL.
            if (blob != std::string::npos)
                statement.replace(blob, 6, connection.BlobType());
            connection.Execute(statement);
        }
    }
    // The table holds a single row: the old one is deleted and the newest version inserted.
    connection.Execute("DELETE FROM schema_version");
    connection.Execute("INSERT INTO schema_version (version) VALUES (?)", {{std::to_string(known)}});
    transaction.Commit();
}
