// Records of runs: a DO-160 run against the emulated source keeps one row
// per finished test; a lab database that is unreachable at the start, or
// stops in the middle of a run, leaves the record in the bench's own file,
// and "records sync" moves it to the lab once; a run killed with SIGKILL
// leaves its finished tests and the unfinished mark; passwords never show.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRun.h"
#include "Do160Bench.h"
#include "platform/Profile.h"
#include "tests/ModulationProfileFile.h"
#include "records/RecordFacts.h"
#include "records/RecordLocation.h"
#include "records/RecordStore.h"
#include "records/TestRecorder.h"

namespace {

using Do160Record = Do160Bench;

TEST_P(Do160Record, RunKeepsOneRowPerFinishedTestWithTheSourceAndTheReport)
{
    OpenBench({kInterruption});
    StartRecord(m_url);
    ASSERT_TRUE(Tick());
    const std::string pdf = "%PDF-1.4 the report\n";
    m_recorder->Finish(true, &pdf);
    EXPECT_EQ(m_notices, "");

    const auto store = OpenRecordStore(m_url);
    const auto record = store->Load(m_recorder->Recorder().Record().id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, "DO-160");
    EXPECT_EQ(record->suite, "AC Category A");
    EXPECT_EQ(record->tests, "Momentary Power Interruption");
    EXPECT_EQ(record->unitUnderTest, "UUT-7");
    EXPECT_EQ(record->operatorName, "tester");
    EXPECT_EQ(record->model, "5203B");
    EXPECT_EQ(record->resource, "zqib7::5::INSTR");
    EXPECT_EQ(record->host, HostName());
    EXPECT_TRUE(record->finished);
    EXPECT_EQ(record->verdict, "pass");
    EXPECT_EQ(record->report, pdf);
    ASSERT_EQ(record->rows.size(), 1u);
    const TestRow& row = record->rows[0];
    EXPECT_EQ(row.name, "Momentary Power Interruption");
    EXPECT_EQ(row.parameters, "tests 15 items, depending on applied Power Category *");
    EXPECT_EQ(row.verdict, "pass");
    EXPECT_EQ(row.startedUtc, UtcFromLocal(m_sequencer->GetStartTime(kInterruption)));
    EXPECT_EQ(row.endedUtc, UtcFromLocal(m_sequencer->GetEndTime(kInterruption)));
    EXPECT_EQ(row.remarks, "judged from input power: within 5 %, at least 10 W");
}

// The process dies (SIGKILL) in the second test: the first test's row is
// kept and the record shows as unfinished.
TEST_P(Do160Record, RunKilledMidwayKeepsItsFinishedTestsMarkedUnfinished)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        OpenBench({kInterruption, kUnderVoltage});
        StartRecord(m_url);
        while (m_sequencer->GetState(kInterruption) != do160::ItemDone)
            Tick(1);
        Tick(5); // five seconds into the under-voltage test
        (void)!::write(ready[1], "k", 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(ready[0]);
    ::close(ready[1]);

    const auto store = OpenRecordStore(m_url);
    RecordFilter unfinished;
    unfinished.verdict = RECORD_UNFINISHED;
    const auto listed = store->List(unfinished);
    ASSERT_EQ(listed.size(), 1u);
    const auto record = store->Load(listed[0].id);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->finished);
    EXPECT_EQ(ShownVerdict(*record), "unfinished");
    EXPECT_EQ(record->tests, "Momentary Power Interruption; Momentary Under Voltage");
    ASSERT_EQ(record->rows.size(), 1u);
    EXPECT_EQ(record->rows[0].name, "Momentary Power Interruption");
    EXPECT_EQ(record->rows[0].verdict, "pass");
}

// acsrc-cli modulation run against the emulated source: a row per step.
TEST_P(Do160Record, ModulationRunFromTheCommandLineKeepsARowPerStep)
{
    const std::string path = m_folder + "/two.mpf";
    ASSERT_EQ(CModulationProfileFile::Write(path, {{2, 2, 1, 1, 1, MOD_TYPE_AM, SWEEP_NONE},
                                                   {2, 2, 0.5, 0.5, 1, MOD_TYPE_NONE, SWEEP_NONE}}),
              ModulationFileStatus::Ok);
    const CliRun run =
        RunTool({"--io", "vendor", "--records", m_url, "--uut", "UUT-M", "modulation", "run", path, "--yes"});
    ASSERT_EQ(run.exit, 0) << run.err;
    const auto store = OpenRecordStore(m_url);
    const auto listed = store->List({});
    ASSERT_EQ(listed.size(), 1u);
    const auto record = store->Load(listed[0].id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, "modulation");
    EXPECT_EQ(record->suite, path);
    EXPECT_EQ(record->tests, "2 step(s)");
    EXPECT_EQ(record->unitUnderTest, "UUT-M");
    EXPECT_EQ(record->model, "5203B");
    EXPECT_EQ(ShownVerdict(*record), "pass");
    ASSERT_EQ(record->rows.size(), 2u);
    EXPECT_EQ(record->rows[0].name, "step 1");
    EXPECT_EQ(record->rows[0].parameters,
              "step 1 of 2: AM, ampl 1.0000 to 1.0000, freq 2.000 to 2.000 Hz, sweep None, 1.000 sec");
    EXPECT_EQ(record->rows[1].name, "step 2");
    EXPECT_EQ(record->rows[1].verdict, "pass");
}

INSTANTIATE_TEST_SUITE_P(Databases, Do160Record, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

class LabRecord : public Do160Bench {
protected:
    void SetUp() override
    {
        Do160Bench::SetUp();
        if (!IsSkipped())
            m_place = "PostgreSQL database " + m_url.substr(m_url.rfind('/') + 1) + " on 127.0.0.1:" +
                      std::to_string(m_server->Port()) + " as user acsrc";
    }
    std::string m_place;
};

TEST_P(LabRecord, LabStoppedDuringRunLandsLocallyAndSyncMovesItOnce)
{
    OpenBench({kInterruption});
    StartRecord(m_url);
    ASSERT_FALSE(Tick(10));
    ASSERT_TRUE(m_server->Stop());
    ASSERT_TRUE(Tick());
    const std::string pdf = "%PDF report";
    m_recorder->Finish(true, &pdf);
    const std::string id = m_recorder->Recorder().Record().id;
    EXPECT_NE(m_notices.find("The record of this run is kept in " + DefaultLocalRecordsPath() +
                             " until \"acsrc-cli records sync\" copies it to the lab database."),
              std::string::npos)
        << m_notices;

    const auto local = OpenLocalRecordStore();
    auto kept = local->Load(id);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->unsynced);
    EXPECT_TRUE(kept->finished);
    EXPECT_EQ(kept->rows.size(), 1u);

    ASSERT_TRUE(m_server->Start());
    CliRun sync = RunTool({"--records", m_url, "records", "sync"});
    EXPECT_EQ(sync.exit, 0) << sync.err;
    EXPECT_EQ(sync.out, "Copied 1 record(s) to the " + m_place + "\n");
    sync = RunTool({"--records", m_url, "records", "sync"});
    EXPECT_EQ(sync.exit, 0) << sync.err;
    EXPECT_EQ(sync.out, "No records to copy\n");

    const auto lab = OpenRecordStore(m_url);
    ASSERT_EQ(lab->List({}).size(), 1u);
    const auto copied = lab->Load(id);
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->finished);
    EXPECT_FALSE(copied->unsynced);
    EXPECT_EQ(copied->verdict, "pass");
    EXPECT_EQ(copied->report, pdf);
    ASSERT_EQ(copied->rows.size(), 1u);
    EXPECT_EQ(copied->rows[0].name, "Momentary Power Interruption");
    EXPECT_FALSE(local->Load(id)->unsynced);
}

// A wrong password in the URL: the run goes on locally; the message names
// the server, never the password.
TEST_P(LabRecord, UnreachableLabAtStartKeepsTheRecordLocallyAndNeverShowsThePassword)
{
    const std::string port = std::to_string(m_server->Port());
    const std::string url = "postgresql://acsrc:Wrong-Secret-77@127.0.0.1:" + port + m_url.substr(m_url.rfind('/'));
    CTestRecorder recorder({url, "test"}, [this](const std::string& text) { m_notices += text; });
    TestRecord header;
    header.kind = "transient";
    recorder.Start(header);
    recorder.TestEnded(TestRow{"list.tls", "3 step(s)", UtcNow(), UtcNow(), RECORD_PASS, "", ""});
    recorder.Finish(RECORD_PASS, nullptr);
    EXPECT_EQ(m_notices.find("Wrong-Secret-77"), std::string::npos) << m_notices;
    EXPECT_EQ(m_notices.rfind("Cannot reach the records " + m_place + ": ", 0), 0u) << m_notices;
    EXPECT_TRUE(OpenLocalRecordStore()->Load(recorder.Record().id)->unsynced);

    const CliRun listed = RunTool({"--records", url, "records", "list"});
    EXPECT_EQ(listed.exit, 1);
    EXPECT_EQ(listed.err.find("Wrong-Secret-77"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("127.0.0.1:" + port), std::string::npos) << listed.err;
}

INSTANTIATE_TEST_SUITE_P(Lab, LabRecord, testing::Values(Backend::Postgres), BackendName);

TEST(RecordLocation, OptionThenEnvironmentThenProfileThenTheBenchFile)
{
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    MemoryProfile profile;
    ::unsetenv("ACSRC_RECORDS_DATABASE");
    EXPECT_EQ(ResolveRecordLocation("", profile).url, "/data/home/acsrc/records.sqlite");
    profile.WriteString("Records", "Database", "postgresql://tester@lab-db/records");
    EXPECT_EQ(ResolveRecordLocation("", profile).url, "postgresql://tester@lab-db/records");
    EXPECT_TRUE(ResolveRecordLocation("", profile).IsLab());
    ::setenv("ACSRC_RECORDS_DATABASE", "/bench/records.sqlite", 1);
    EXPECT_EQ(ResolveRecordLocation("", profile).url, "/bench/records.sqlite");
    EXPECT_FALSE(ResolveRecordLocation("", profile).IsLab());
    EXPECT_EQ(ResolveRecordLocation("postgres://x@y/z", profile).origin, "--records");
    ::unsetenv("ACSRC_RECORDS_DATABASE");

    // A password in the profile is refused, not used.
    profile.WriteString("Records", "Database", "postgresql://tester:hunter2@lab-db/records");
    try {
        ResolveRecordLocation("", profile);
        FAIL() << "a password in the profile was accepted";
    } catch (const RecordStoreError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The profile's [Records] Database holds a password; take it out and put it in ~/.pgpass (or "
                  "PGPASSWORD) instead");
    }
}

} // namespace
