#pragma once
// The test record of a run started from acsrc-cli (do160 run, transient
// run, modulation run): where it goes (--records, ACSRC_RECORDS_DATABASE,
// the profile), the unit under test (--uut) and the operator (--operator,
// else the login name). Problems with the database are told on the error
// stream and never stop the run.

#include <memory>
#include <ostream>
#include <string>

#include "records/RecordLocation.h"
#include "records/RunRecordHeader.h"
#include "records/TestRecorder.h"

struct CliArguments;
class CACPowerSource;
class CDo160RunRecorder;

// Finishes a DO-160 run's record with the report file's bytes (reportPath
// null: no report was written) and names the record.
void FinishDo160Record(CDo160RunRecorder& recorder, bool completed, const std::string* reportPath, std::ostream& err);

// The configured place; a bad setting is told and the default file used.
RecordLocation CliRecordLocation(const CliArguments& arguments, std::ostream& err);
RunPeople CliRunPeople(const CliArguments& arguments);
CTestRecorder::Notice CliRecordNotice(std::ostream& err);
// "Test record ID kept in PLACE", on the error stream.
void PrintRecordKept(const CTestRecorder& recorder, std::ostream& err);

// A run of steps (a transient list, the steps of a modulation profile):
// each step becomes a row when the next one starts or the run ends. The
// output of these commands stays as it was: only problems with the
// database are told (records list finds the record).
class CCliRunRecord {
public:
    CCliRunRecord(const CliArguments& arguments, std::ostream& err);
    void Start(const std::string& kind, const std::string& suite, const std::string& tests, CACPowerSource& source);
    // Ends the step before, passed.
    void StepStarted(const std::string& name, const std::string& parameters);
    // Ends the open step with the run's verdict (a stopped step failed) and
    // the record; failure: what ended the run early.
    void Finish(const std::string& verdict, const std::string& failure = {});
    // The verdict of a command's exit status.
    static std::string VerdictOf(int exitStatus);

private:
    void EndStep(const std::string& verdict, const std::string& remarks, const std::string& failure);

    const CliArguments& m_arguments;
    CTestRecorder m_recorder;
    bool m_stepOpen = false;
    TestRow m_step;
};
