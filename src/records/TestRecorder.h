#pragma once
// Keeps the record of one run as it goes: written when the run starts,
// completed as each test ends, finished with the verdict and the report.
// A run never stops for its record: when the lab database cannot be reached
// at the start, or fails in the middle, the record (with every test so far)
// goes on in the bench's own SQLite file, flagged unsynced, and
// SyncRecords (RecordSync.h) copies it to the lab later. Problems are told
// once through the notice function (the CLI's error stream, a status line).

#include <functional>
#include <memory>
#include <string>

#include "records/RecordLocation.h"
#include "records/TestRecord.h"

class CRecordStore;

class CTestRecorder {
public:
    using Notice = std::function<void(const std::string&)>;

    CTestRecorder(RecordLocation location, Notice notice);
    ~CTestRecorder();
    CTestRecorder(const CTestRecorder&) = delete;
    CTestRecorder& operator=(const CTestRecorder&) = delete;

    // Sets the record's id, times and flags; fills what the caller left
    // empty (operator, host, program version).
    void Start(TestRecord header);
    void TestEnded(const TestRow& row);
    // report: the PDF's bytes, or null when the run has none.
    void Finish(const std::string& verdict, const std::string* report);

    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_record.finished; }
    const TestRecord& Record() const { return m_record; }
    // Where the record is: the store's place (for the closing message).
    std::string Place() const;

private:
    // Runs one write on the store in use; on a failure of the lab, moves the
    // whole record so far to the local store and goes on there.
    void Write(const std::function<void(CRecordStore&)>& write);
    void MoveToLocal(const std::string& reason);

    RecordLocation m_location;
    Notice m_notice;
    std::unique_ptr<CRecordStore> m_store;
    TestRecord m_record;
    bool m_started = false;
    bool m_lost = false; // neither store could take the record (told once)
};
