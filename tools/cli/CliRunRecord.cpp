/*
 * Connects acsrc-cli's runs to the test-record store. The helpers take the record location, the
 * people and the notice callback from the options. CCliRunRecord turns a run of steps into rows of
 * a CTestRecorder: a step stays open in m_step until the next StepStarted or Finish closes it, so
 * Start must come first and Finish closes both the last step and the record. FinishDo160Record
 * closes a DO-160 run's record with the report's bytes.
 */
#include "CliRunRecord.h"

#include "CliApp.h"
#include "CliArguments.h"
#include <fstream>
#include <iterator>

#include "platform/Profile.h"
#include "records/Do160RunRecorder.h"
#include "records/RecordFacts.h"
#include "records/RecordStore.h"

namespace {

// 128 + SIGINT: how the run commands end after Ctrl+C.
constexpr int kInterruptedExit = 130;

} // namespace

RecordLocation CliRecordLocation(const CliArguments& arguments, std::ostream& err)
{
    IniFileProfile profile(DefaultProfilePath());
    // A RecordStoreError from a bad setting is printed, and the default local path, labelled
    // "default", is used so that the run goes on.
    try {
        return ResolveRecordLocation(arguments.records, profile);
    } catch (const RecordStoreError& error) {
        err << error.what() << '\n';
        return {DefaultLocalRecordsPath(), "default"};
    }
}

RunPeople CliRunPeople(const CliArguments& arguments) { return {arguments.unitUnderTest, arguments.operatorName}; }

CTestRecorder::Notice CliRecordNotice(std::ostream& err)
{
    // The lambda holds a reference to err, so the stream must outlive the recorder that keeps the
    // notice.
    return [&err](const std::string& text) { err << text << '\n' << std::flush; };
}

void PrintRecordKept(const CTestRecorder& recorder, std::ostream& err)
{
    if (!recorder.Place().empty())
        err << "Test record " << recorder.Record().id << " kept in " << recorder.Place() << '\n';
}

CCliRunRecord::CCliRunRecord(const CliArguments& arguments, std::ostream& err)
    : m_arguments(arguments), m_recorder(CliRecordLocation(arguments, err), CliRecordNotice(err))
{
}

void CCliRunRecord::Start(const std::string& kind, const std::string& suite, const std::string& tests,
                          CACPowerSource& source)
{
    m_recorder.Start(NewRunHeader(kind, suite, tests, source, CliRunPeople(m_arguments)));
}

void CCliRunRecord::EndStep(const std::string& verdict, const std::string& remarks, const std::string& failure)
{
    // With no open step nothing is written, so a Finish with no step adds no row.
    if (!m_stepOpen)
        return;
    m_stepOpen = false;
    m_step.endedUtc = UtcNow();
    m_step.verdict = verdict;
    m_step.remarks = remarks;
    m_step.failure = failure;
    m_recorder.TestEnded(m_step);
}

void CCliRunRecord::StepStarted(const std::string& name, const std::string& parameters)
{
    // Starting a step closes the one before it as passed, so only Finish can close a step as
    // failed.
    EndStep(RECORD_PASS, {}, {});
    m_step = TestRow{name, parameters, UtcNow(), {}, {}, {}, {}};
    m_stepOpen = true;
}

void CCliRunRecord::Finish(const std::string& verdict, const std::string& failure)
{
    const bool stopped = verdict == RECORD_STOPPED;
    // The step's verdict is pass only for a passed run. A stopped run or any other verdict gives
    // fail, and only a stopped run adds a remark.
    EndStep(verdict == RECORD_PASS ? RECORD_PASS : RECORD_FAIL, stopped ? "stopped by the operator" : "", failure);
    m_recorder.Finish(verdict, nullptr);
}

std::string CCliRunRecord::VerdictOf(int exitStatus)
{
    // CLI_OK gives pass, 130 (Ctrl+C) gives stopped, and any other status gives fail.
    return exitStatus == CLI_OK ? RECORD_PASS : exitStatus == kInterruptedExit ? RECORD_STOPPED : RECORD_FAIL;
}

void FinishDo160Record(CDo160RunRecorder& recorder, bool completed, const std::string* reportPath, std::ostream& err)
{
    std::string bytes;
    bool readable = false;
    if (reportPath) {
        std::ifstream file(*reportPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves bytes empty and fails this check, so the record gets
        // no report rather than an empty one.
        readable = file.good() || file.eof();
        if (!readable)
            err << "Cannot read the report " << *reportPath << " back for the test record\n";
    }
    recorder.Finish(completed, readable ? &bytes : nullptr);
    PrintRecordKept(recorder.Recorder(), err);
}
