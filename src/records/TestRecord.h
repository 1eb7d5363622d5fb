#pragma once
// One kept record of a test run (a DO-160 suite, a transient, a modulation
// profile, a compliance run): who tested which unit against what, on which
// source, when, with what result, one row per test and the report's bytes.
//
// Times are UTC in ISO 8601 ("2026-12-16T21:48:58.125Z"), so they sort as text
// in either database and are shown in local time only at the surface.

#include <string>
#include <vector>

struct TestRow {
    std::string name;
    std::string parameters; // the level or the parameters of the test
    std::string startedUtc;
    std::string endedUtc;
    std::string verdict; // RECORD_PASS or RECORD_FAIL
    std::string remarks;
    std::string failure; // the text of the failure that ended the test
};

struct TestRecord {
    std::string id; // unique over every bench: a random UUID
    std::string kind;  // "DO-160", "transient", "modulation", a compliance standard
    std::string suite; // what ran: "AC Category A", a file name
    std::string tests; // the tests selected, "; " between them
    std::string unitUnderTest;
    std::string operatorName;
    std::string host;
    std::string identity; // the source's "*IDN?" reply
    std::string model;
    std::string serialNumber;
    std::string firmware;
    std::string resource; // the transport's resource string
    std::string programVersion;
    std::string startedUtc;
    std::string endedUtc;
    std::string verdict;   // empty until finished
    bool finished = false; // false: the run stopped without finishing its record (a crash)
    bool unsynced = false; // kept locally while the lab database could not be reached
    std::vector<TestRow> rows;
    std::string report; // the PDF's bytes; empty when the run has none
    bool hasReport = false;
};

inline constexpr const char* RECORD_PASS = "pass";
inline constexpr const char* RECORD_FAIL = "fail";
// A run the operator stopped before its end.
inline constexpr const char* RECORD_STOPPED = "stopped";
// What lists show for a record whose run never finished.
inline constexpr const char* RECORD_UNFINISHED = "unfinished";

// The verdict to show: the stored one, or "unfinished".
inline std::string ShownVerdict(const TestRecord& record)
{
    return record.finished ? record.verdict : std::string(RECORD_UNFINISHED);
}

// What a list asks for; empty fields do not filter.
struct RecordFilter {
    std::string sinceUtc;      // started at or after
    std::string unitUnderTest; // part of the unit's text, any case
    std::string verdict;       // pass, fail, stopped or unfinished
    std::string kind;
    int limit = 0; // 0: all
};
