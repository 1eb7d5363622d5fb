/*
 * Decides where records are kept and opens the store there. ResolveRecordLocation tries the
 * command-line option, then the environment, then the profile, then the default SQLite path.
 * OpenRecordStore sends a URL to the PostgreSQL or SQLite connection by its prefix and wraps it in
 * CSqlRecordStore, whose constructor migrates the schema.
 */
#include "records/RecordLocation.h"

#include <cstdlib>

#include "platform/Profile.h"
#include "records/PostgresConnection.h"
#include "records/SqlRecordStore.h"
#include "records/SqliteConnection.h"

namespace {

// rfind starting at 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

bool RecordLocation::IsLab() const { return StartsWith(url, "postgresql://") || StartsWith(url, "postgres://"); }

std::string DefaultLocalRecordsPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/acsrc/records.sqlite";
    const char* home = std::getenv("HOME");
    // With neither variable set, the path is relative to the working directory:
    // ./.local/share/acsrc/records.sqlite.
    return std::string(home && *home ? home : ".") + "/.local/share/acsrc/records.sqlite";
}

RecordLocation ResolveRecordLocation(const std::string& option, Profile& profile)
{
    if (!option.empty())
        return {option, "--records"};
    const char* environment = std::getenv("ACSRC_RECORDS_DATABASE");
    if (environment && *environment)
        return {environment, "ACSRC_RECORDS_DATABASE"};
    RecordLocation configured{profile.GetString("Records", "Database", ""), "[Records] Database"};
    if (configured.url.empty())
        return {DefaultLocalRecordsPath(), "default"};
    // Only the profile's URL is checked. A password given by --records or the environment passes
    // through.
    if (configured.IsLab() && PostgresUrlHasPassword(configured.url))
        throw RecordStoreError("The profile's [Records] Database holds a password; take it out and put it in "
                               "~/.pgpass (or PGPASSWORD) instead");
    return configured;
}

std::unique_ptr<CRecordStore> OpenRecordStore(const std::string& url)
{
    if (RecordLocation{url, {}}.IsLab())
        return std::make_unique<CSqlRecordStore>(std::make_unique<CPostgresConnection>(url));
    // "sqlite:/tmp/r.sqlite" drops its 7-character prefix and becomes "/tmp/r.sqlite"; a plain
    // path is used as it is.
    const std::string path = StartsWith(url, "sqlite:") ? url.substr(7) : url;
    return std::make_unique<CSqlRecordStore>(std::make_unique<CSqliteConnection>(path));
}

std::unique_ptr<CRecordStore> OpenLocalRecordStore() { return OpenRecordStore(DefaultLocalRecordsPath()); }
