#pragma once
// The record of a DO-160 run, kept from the sequencer: the header when the
// run starts, one row as each selected test ends (watched after every
// tick), and the verdict with the report's bytes at the end. The dialog and
// the CLI call it at those three points and pass the failures their host
// reports.

#include <set>
#include <string>

#include "records/RunRecordHeader.h"
#include "records/TestRecorder.h"

class CACPowerSource;
class CDo160Sequencer;

class CDo160RunRecorder {
public:
    CDo160RunRecorder(RecordLocation location, CTestRecorder::Notice notice);

    void Start(const CDo160Sequencer& sequencer, CACPowerSource& source, const RunPeople& people);
    // A failure that ended the test now running.
    void NoteFailure(const std::string& text);
    void AfterTick();
    // completed: the run reached its end (false after a stop by the operator).
    void Finish(bool completed, const std::string* reportPdf);

    const CTestRecorder& Recorder() const { return m_recorder; }

private:
    CTestRecorder m_recorder;
    const CDo160Sequencer* m_sequencer = nullptr;
    std::set<int> m_recorded;
    std::string m_failures[32];
};

// "AC Category A", "DC Category Z".
std::string Do160SuiteName(const CDo160Sequencer& sequencer);
