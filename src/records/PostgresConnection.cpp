/*
 * A record-store connection to PostgreSQL over libpq. The constructor reads the URL only to build
 * a description of the server without the password, connects with a short timeout and Latin-1
 * client encoding, and throws RecordStoreError if this fails. Query turns "?" placeholders into
 * numbered ones and sends the values as parameters. It throws on any status other than success,
 * and returns rows of text values, with bytea columns unescaped into raw bytes. Execute, Begin,
 * Commit and LockSchema all go through Query, so they throw the same way; Rollback never throws.
 */
#include "records/PostgresConnection.h"

#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <memory>

#include "records/RecordStore.h"

namespace {

constexpr unsigned kByteaType = 17; // the bytea type's oid

// Only options that are set and not empty are kept. An unparsable URL gives an empty map.
std::map<std::string, std::string> UrlFields(const std::string& url)
{
    std::map<std::string, std::string> fields;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    PQfreemem(error); // a parse error may quote the URL: never shown
    if (!options)
        return fields;
    // The options array ends with an entry whose keyword is null.
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val && *option->val)
            fields[option->keyword] = option->val;
    PQconninfoFree(options);
    return fields;
}

// "?" placeholders as the server numbers them. Our statements hold no "?"
// inside quotes.
std::string NumberedPlaceholders(const std::string& sql)
{
    // Each "?" gets the next number: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    std::string numbered;
    int index = 0;
    for (char c : sql) {
        if (c == '?')
            numbered += "$" + std::to_string(++index);
        else
            numbered += c;
    }
    return numbered;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};

std::string TrimmedMessage(const char* message)
{
    std::string text = message ? message : "";
    // Messages from libpq end with a newline, which would break the one-line error texts built
    // from them.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::string PostgresPlace(const std::string& url)
{
    const auto fields = UrlFields(url);
    // An empty result tells the constructor the URL is not usable.
    if (fields.empty())
        return {};
    const auto field = [&](const char* key, const char* fallback) {
        const auto found = fields.find(key);
        return found != fields.end() ? found->second : std::string(fallback);
    };
    std::string place = "PostgreSQL database " + field("dbname", "(default)") + " on " + field("host", "localhost") +
                        ":" + field("port", "5432");
    if (fields.count("user"))
        place += " as user " + fields.at("user");
    return place;
}

// Only a non-empty password counts.
bool PostgresUrlHasPassword(const std::string& url) { return UrlFields(url).count("password") > 0; }

CPostgresConnection::CPostgresConnection(const std::string& url) : m_place(PostgresPlace(url))
{
    if (m_place.empty())
        throw RecordStoreError("The records database setting is not a valid postgresql:// URL");
    // The program's texts are Latin-1; the server converts them to its own encoding.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    // With expand_dbname set to 1, the dbname value is read as the whole URL. Keywords apply in
    // array order, so the URL may override the timeout and the application name, but
    // client_encoding, listed after it, always applies.
    const char* values[] = {"5", "acsrc", url.c_str(), "LATIN1", nullptr};
    m_connection = PQconnectdbParams(keywords, values, 1);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        // A null connection means libpq could not allocate one. The connection is finished before
        // the throw because the destructor does not run for a constructor that throws.
        const std::string reason = m_connection ? TrimmedMessage(PQerrorMessage(m_connection)) : "out of memory";
        PQfinish(m_connection);
        m_connection = nullptr;
        throw RecordStoreError("Cannot reach the records " + m_place + ": " + reason);
    }
    // The server's notices ("already exists, skipping") are not the user's business.
    PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
}

CPostgresConnection::~CPostgresConnection() { PQfinish(m_connection); }

std::vector<SqlRow> CPostgresConnection::Query(const std::string& sql, const std::vector<SqlValue>& params)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const SqlValue& value : params) {
        // A null pointer sends SQL NULL. Text values end in a terminator, so their lengths are
        // ignored.
        values.push_back(value.null ? nullptr : value.text.c_str());
        lengths.push_back(static_cast<int>(value.text.size()));
        // Blobs go in binary format, where the length in lengths is used and zero bytes survive.
        formats.push_back(value.blob ? 1 : 0);
    }
    // Results are asked for in text format (the last argument 0), which is why bytea values arrive
    // escaped and are unescaped below. The deleter clears the result on every path, throws
    // included.
    const std::unique_ptr<PGresult, ResultDeleter> result(
        PQexecParams(m_connection, NumberedPlaceholders(sql).c_str(), static_cast<int>(params.size()), nullptr,
                     values.data(), lengths.data(), formats.data(), 0));
    // A null result, which libpq returns when out of memory, is handled as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw RecordStoreError("The records " + m_place + " failed: " + TrimmedMessage(PQerrorMessage(m_connection)));
    std::vector<SqlRow> rows;
    const int columns = PQnfields(result.get());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result.get(), r, c)) {
                row.emplace_back();
                continue;
            }
            const char* text = PQgetvalue(result.get(), r, c);
            if (PQftype(result.get(), c) != kByteaType) {
                // Taken with its length, not up to a terminator.
                row.emplace_back(std::string(text, static_cast<size_t>(PQgetlength(result.get(), r, c))));
                continue;
            }
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            if (!bytes)
                throw RecordStoreError("The records " + m_place + " returned bytes that cannot be read");
            row.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size));
            // Freed only after the copy, since the bytes belong to libpq.
            PQfreemem(bytes);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Any rows are dropped; failures still throw.
void CPostgresConnection::Execute(const std::string& sql, const std::vector<SqlValue>& params) { Query(sql, params); }

void CPostgresConnection::Begin() { Execute("BEGIN", {}); }

// Held to the end of the transaction: one program builds or migrates the
// schema while another waits.
void CPostgresConnection::LockSchema() { Execute("SELECT pg_advisory_xact_lock(3117100)", {}); }

// Like BEGIN, this throws if the server reports an error.
void CPostgresConnection::Commit() { Execute("COMMIT", {}); }

void CPostgresConnection::Rollback() noexcept
{
    // ROLLBACK is sent only inside a transaction, including one that has failed. Its result is
    // cleared unread, so an error here is never reported and nothing is thrown.
    if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
        PQclear(PQexec(m_connection, "ROLLBACK"));
}
