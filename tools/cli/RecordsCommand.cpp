/*
 * Implements the records command: listing, CSV export, showing one test record, writing its stored
 * PDF report, and copying records kept on the bench to the lab database. Run resolves a
 * RecordLocation from the arguments, opens the store it names and dispatches on the first word.
 * RunRecords wraps Run so that a RecordStoreError becomes a message and status 1. When the
 * location is a lab database, the bench's local store is consulted too: show falls back to it,
 * list notes how many of its records wait, and sync copies them across. Results go to out; notes
 * and errors go to err.
 */
#include "RecordsCommand.h"

#include <fstream>
#include <map>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "CliApp.h"
#include "CliArguments.h"
#include "CliRunRecord.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "records/RecordCsv.h"
#include "records/RecordFacts.h"
#include "records/RecordStore.h"
#include "records/RecordSync.h"

// Printed whole when no action is given and on a usage error of show or report. List and export
// errors print their own message instead.
const char* const RECORDS_USAGE =
    "records list [--since DATE] [--uut TEXT] [--verdict pass|fail|stopped|unfinished] [--kind KIND] [--json]\n"
    "records show ID\n"
    "records report ID -o FILE.pdf\n"
    "records export --csv FILE [the list's filters]\n"
    "records sync";

namespace {

// csv is set only by export's --csv, and json only by list's --json.
struct ListOptions {
    RecordFilter filter;
    bool json = false;
    std::string csv;
};

std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& words, bool exporting, std::string& error)
{
    ListOptions options;
    // words[0] is the action, so the options start at index 1.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // --json is recognised only for list; under export it falls through and is reported as an
        // unknown operand.
        if (word == "--json" && !exporting) {
            options.json = true;
            continue;
        }
        const bool known = word == "--since" || word == "--uut" || word == "--verdict" || word == "--kind" ||
                           (exporting && word == "--csv");
        if (!known) {
            error = "unknown operand \"" + word + "\"";
            return std::nullopt;
        }
        // A flag given as the last word has no value: "list --uut" stops here with "--uut needs a
        // value".
        if (i + 1 >= words.size()) {
            error = word + " needs a value";
            return std::nullopt;
        }
        // Advancing i consumes the value, so the loop resumes at the next flag.
        const std::string& value = words[++i];
        // The remaining flags, --uut, --kind and --csv, are stored as given by the conditional
        // assignment in the last branch. A repeated flag overwrites the earlier value.
        if (word == "--since") {
            const auto since = UtcFromLocalDate(value);
            if (!since) {
                error = "--since takes a date, such as 2026-12-01, or a date and time, such as \"2026-12-01 08:30\"";
                return std::nullopt;
            }
            options.filter.sinceUtc = *since;
        } else if (word == "--verdict") {
            if (value != RECORD_PASS && value != RECORD_FAIL && value != RECORD_STOPPED && value != RECORD_UNFINISHED) {
                error = "--verdict takes pass, fail, stopped or unfinished";
                return std::nullopt;
            }
            options.filter.verdict = value;
        } else {
            (word == "--uut" ? options.filter.unitUnderTest : word == "--kind" ? options.filter.kind : options.csv) =
                value;
        }
    }
    // This is checked after the loop because --csv may come anywhere among the filters.
    if (exporting && options.csv.empty()) {
        error = "records export needs --csv FILE";
        return std::nullopt;
    }
    return options;
}

std::string SourceText(const TestRecord& record)
{
    // TrimBoth removes the separator when the model is empty: an empty model with serial 123 gives
    // " 123", which is shown as 123.
    return TrimBoth(record.model + (record.serialNumber.empty() ? "" : " " + record.serialNumber));
}

nlohmann::json RecordJson(const TestRecord& r)
{
    // The Latin-1 text fields are converted because nlohmann::json expects UTF-8 and dump throws
    // on invalid sequences. id, programVersion and the UTC times are passed unconverted.
    nlohmann::json json{{"id", r.id},
                        {"kind", Latin1ToUtf8(r.kind)},
                        {"suite", Latin1ToUtf8(r.suite)},
                        {"tests", Latin1ToUtf8(r.tests)},
                        {"unitUnderTest", Latin1ToUtf8(r.unitUnderTest)},
                        {"operator", Latin1ToUtf8(r.operatorName)},
                        {"host", Latin1ToUtf8(r.host)},
                        {"identity", Latin1ToUtf8(r.identity)},
                        {"model", Latin1ToUtf8(r.model)},
                        {"serialNumber", Latin1ToUtf8(r.serialNumber)},
                        {"firmware", Latin1ToUtf8(r.firmware)},
                        {"resource", Latin1ToUtf8(r.resource)},
                        {"programVersion", r.programVersion},
                        {"startedUtc", r.startedUtc},
                        {"endedUtc", r.endedUtc},
                        {"verdict", ShownVerdict(r)},
                        {"unsynced", r.unsynced}};
    return json;
}

void PrintList(const std::vector<TestRecord>& records, std::ostream& out)
{
    // The widths only pad: a longer value is printed whole and shifts the later columns of its
    // row.
    out << Format("%-36s  %-19s  %-10s  %-14s  %-16s  %-10s  %-16s  %s\n", "ID", "Date", "Kind", "Suite",
                  "Unit under test", "Operator", "Source", "Verdict");
    for (const TestRecord& r : records)
        out << Format("%-36s  %-19s  %-10s  %-14s  %-16s  %-10s  %-16s  %s\n", r.id.c_str(),
                      LocalTimeText(r.startedUtc).c_str(), r.kind.c_str(), r.suite.c_str(), r.unitUnderTest.c_str(),
                      r.operatorName.c_str(), SourceText(r).c_str(), ShownVerdict(r).c_str());
}

void PrintRecord(const TestRecord& r, std::ostream& out)
{
    // Times are shown as local text. The Report line gives only the stored PDF's size in bytes, or
    // none.
    const std::pair<const char*, std::string> lines[] = {
        {"Record", r.id},
        {"Kind", r.kind},
        {"Suite", r.suite},
        {"Tests", r.tests},
        {"Unit under test", r.unitUnderTest},
        {"Operator", r.operatorName},
        {"Host", r.host},
        {"Source", r.identity},
        {"Model", r.model},
        {"Serial number", r.serialNumber},
        {"Firmware", r.firmware},
        {"Resource", r.resource},
        {"Program version", r.programVersion},
        {"Started", LocalTimeText(r.startedUtc)},
        {"Ended", LocalTimeText(r.endedUtc)},
        {"Verdict", ShownVerdict(r)},
        {"Report", r.hasReport ? Format("PDF, %zu bytes", r.report.size()) : std::string("none")},
    };
    for (const auto& [name, value] : lines)
        out << name << ": " << value << '\n';
    if (r.unsynced)
        out << "Kept locally: not yet copied to the lab database\n";
    out << '\n' << Format("%-3s  %-40s  %-19s  %-19s  %-7s  %s\n", "#", "Test", "Started", "Ended", "Verdict", "Parameters");
    int number = 0;
    // Rows are numbered from 1 in stored order. The Remarks and Failure lines are indented under
    // their row and appear only when present.
    for (const TestRow& row : r.rows) {
        out << Format("%-3d  %-40s  %-19s  %-19s  %-7s  %s\n", ++number, row.name.c_str(),
                      LocalTimeText(row.startedUtc).c_str(), LocalTimeText(row.endedUtc).c_str(), row.verdict.c_str(),
                      row.parameters.c_str());
        if (!row.remarks.empty())
            out << "     Remarks: " << row.remarks << '\n';
        if (!row.failure.empty())
            out << "     Failure: " << row.failure << '\n';
    }
}

// Writes the whole file or reports why not; a failed write leaves no partial file.
bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err)
{
    // trunc empties an existing file first. When opening fails nothing is written, and close then
    // leaves the stream in a failed state, so the check below catches both cases.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        // Removing the path drops a partly written file, so no truncated PDF or CSV is left
        // behind.
        std::remove(path.c_str());
        err << "Cannot write " << path << '\n';
        return false;
    }
    return true;
}

// The bench's own file, when it exists: where records wait for the lab.
std::unique_ptr<CRecordStore> ExistingLocalStore()
{
    // This is checked first so that a bench without the file counts as zero waiting records and no
    // store is opened.
    if (!std::filesystem::exists(DefaultLocalRecordsPath()))
        return nullptr;
    return OpenLocalRecordStore();
}

// With a lab database, records kept locally are not in its lists yet.
void NoteWaitingRecords(const RecordLocation& location, std::ostream& err)
{
    // Only lab locations get the note. It goes to err, so the table or JSON on out is unchanged.
    if (!location.IsLab())
        return;
    const auto local = ExistingLocalStore();
    const size_t waiting = local ? local->UnsyncedIds().size() : 0;
    if (waiting > 0)
        err << waiting << " record(s) kept in " << local->Place()
            << " wait for \"acsrc-cli records sync\" and are not listed\n";
}

int Sync(const RecordLocation& location, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<CRecordStore> local = ExistingLocalStore();
    const size_t waiting = local ? local->UnsyncedIds().size() : 0;
    // Without a lab database, waiting records are a failure (status 1) because they cannot be
    // copied; with none waiting, the result is success.
    if (!location.IsLab()) {
        if (waiting == 0) {
            out << "No lab database is configured; there is nothing to copy\n";
            return CLI_OK;
        }
        err << waiting << " record(s) in " << local->Place()
            << " wait for the lab database, but none is configured (--records, ACSRC_RECORDS_DATABASE or the "
               "profile's [Records] Database)\n";
        return CLI_FAILURE;
    }
    if (waiting == 0) {
        out << "No records to copy\n";
        return CLI_OK;
    }
    // The lab store is opened only when there is something to copy.
    std::unique_ptr<CRecordStore> lab = OpenRecordStore(location.url);
    const RecordSyncResult result = SyncRecords(*local, *lab);
    // The copied count is printed even when the sync stops early; result.left then tells how many
    // records stay local.
    out << "Copied " << result.copied << " record(s) to the " << lab->Place() << '\n';
    if (!result.error.empty()) {
        err << result.error << '\n' << result.left << " record(s) are still kept locally\n";
        return CLI_FAILURE;
    }
    return CLI_OK;
}

int Run(const CliArguments& arguments, const std::vector<std::string>& words, std::ostream& out, std::ostream& err)
{
    const std::string& action = words[0];
    // The location is resolved before the action is checked, so every action uses the same
    // location.
    const RecordLocation location = CliRecordLocation(arguments, err);
    if (action == "sync") {
        if (words.size() != 1) {
            err << "usage: acsrc-cli records sync\n";
            return CLI_USAGE;
        }
        return Sync(location, out, err);
    }
    if (action == "list" || action == "export") {
        std::string error;
        const auto options = ParseListOptions(words, action == "export", error);
        if (!options) {
            err << "records " << action << ": " << error << '\n';
            return CLI_USAGE;
        }
        std::unique_ptr<CRecordStore> store = OpenRecordStore(location.url);
        std::vector<TestRecord> records = store->List(options->filter);
        if (action == "export") {
            // Each listed record is reloaded by its id. When Load finds nothing, the listed copy
            // is written instead.
            for (TestRecord& record : records)
                record = store->Load(record.id).value_or(record);
            std::ostringstream csv;
            WriteRecordsCsv(csv, records);
            if (!WriteFile(options->csv, csv.str(), err))
                return CLI_FAILURE;
            out << "Wrote " << records.size() << " record(s) to " << options->csv << '\n';
            return CLI_OK;
        }
        if (options->json) {
            nlohmann::json list = nlohmann::json::array();
            for (const TestRecord& record : records)
                list.push_back(RecordJson(record));
            // dump(2) indents by two spaces, and an empty result prints [].
            out << list.dump(2) << '\n';
        } else {
            PrintList(records, out);
        }
        // The note is printed after the list and on err, so JSON on out stays parseable.
        NoteWaitingRecords(location, err);
        return CLI_OK;
    }
    const bool report = action == "report";
    // show takes exactly ID (two words), and report takes exactly ID -o FILE (four words). "report
    // 42 -o r.pdf" passes; "report 42 r.pdf" does not.
    if ((action != "show" && !report) || words.size() != (report ? 4u : 2u) || (report && words[2] != "-o")) {
        err << "usage: acsrc-cli " << RECORDS_USAGE << '\n';
        return CLI_USAGE;
    }
    std::unique_ptr<CRecordStore> store = OpenRecordStore(location.url);
    std::optional<TestRecord> record = store->Load(words[1]);
    // The bench's file is tried only for a lab location.
    if (!record && location.IsLab()) {
        // A record that waits for the sync is shown from the bench's file.
        if (auto local = ExistingLocalStore())
            record = local->Load(words[1]);
    }
    if (!record) {
        // The message names the store that was asked first, even when the local file was also
        // tried.
        err << "No test record " << words[1] << " in " << store->Place() << '\n';
        return CLI_FAILURE;
    }
    if (!report) {
        PrintRecord(*record, out);
        return CLI_OK;
    }
    if (!record->hasReport) {
        err << "Test record " << record->id << " has no report\n";
        return CLI_FAILURE;
    }
    // The report bytes are written unchanged, in binary mode.
    if (!WriteFile(words[3], record->report, err))
        return CLI_FAILURE;
    out << "Report written to " << words[3] << '\n';
    return CLI_OK;
}

} // namespace

int RunRecords(const CliArguments& arguments, const std::vector<std::string>& operands, std::ostream& out,
               std::ostream& err)
{
    // Run reads words[0], so an empty operand list must stop here.
    if (operands.empty()) {
        err << "usage: acsrc-cli " << RECORDS_USAGE << '\n';
        return CLI_USAGE;
    }
    // Any RecordStoreError from opening, listing, loading or syncing ends here with status 1;
    // other exceptions pass on.
    try {
        return Run(arguments, operands, out, err);
    } catch (const RecordStoreError& error) {
        err << error.what() << '\n';
        return CLI_FAILURE;
    }
}
