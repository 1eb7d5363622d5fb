/*
 * Writes test records as CSV lines: WriteRecordsCsv writes a fixed header line, then hands each
 * record's fields, and each of its rows' fields, to Line. Line joins them with commas and ends the
 * line with CRLF, and Field guards or quotes each value. Every line has the 21 columns the header
 * names.
 */
#include "records/RecordCsv.h"

#include <string>

namespace {

// Quoted when needed; a leading =, +, - or @ is kept as text, so a
// spreadsheet never takes a unit's name for a formula.
std::string Field(const std::string& text)
{
    // A guarded value is quoted by the same rules afterwards, so "-5 V" becomes '-5 V and "=A,B"
    // becomes "'=A,B" in quotes.
    std::string value = text;
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@'))
        value = "'" + value;
    // Only a comma, a quote, CR or LF forces quotes; "PSU 1" is written bare.
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void Line(std::ostream& out, const std::vector<std::string>& fields)
{
    for (size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << Field(fields[i]);
    out << "\r\n";
}

} // namespace

void WriteRecordsCsv(std::ostream& out, const std::vector<TestRecord>& records)
{
    // These 21 titles fix the column order: the 14 record columns of head below, then the 7 row
    // columns.
    Line(out, {"record", "kind", "suite", "unit under test", "operator", "host", "source", "serial number",
               "firmware", "resource", "program version", "started (UTC)", "ended (UTC)", "verdict", "test",
               "parameters", "test started (UTC)", "test ended (UTC)", "test verdict", "remarks", "failure"});
    for (const TestRecord& r : records) {
        const std::vector<std::string> head{r.id,       r.kind,     r.suite,          r.unitUnderTest,
                                            r.operatorName, r.host, r.model,          r.serialNumber,
                                            r.firmware, r.resource, r.programVersion, r.startedUtc,
                                            r.endedUtc, ShownVerdict(r)};
        if (r.rows.empty()) {
            std::vector<std::string> fields = head;
            // 14 head fields plus 7 empty ones keep the line at the header's 21 columns.
            fields.resize(head.size() + 7);
            Line(out, fields);
        }
        for (const TestRow& row : r.rows) {
            std::vector<std::string> fields = head;
            fields.insert(fields.end(), {row.name, row.parameters, row.startedUtc, row.endedUtc, row.verdict,
                                         row.remarks, row.failure});
            Line(out, fields);
        }
    }
}
