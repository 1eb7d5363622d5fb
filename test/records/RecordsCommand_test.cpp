// acsrc-cli records on both databases: list with its filters and JSON,
// show, report, export and the usage errors.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliRun.h"
#include "RecordBackends.h"
#include "records/RecordFacts.h"
#include "records/RecordStore.h"
#include "records/TestRecorder.h"

namespace {

// Runs once per database backend given by the instantiation at the bottom; the base supplies
// m_url, m_folder, RunTool and the skip check.
class RecordsCommand : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        // When the base setup skipped the test, no records are made.
        if (IsSkipped())
            return;
        // Made in this order so that newest first puts m_failed above m_passed; two rows here and
        // one below give the four CSV lines checked later.
        m_passed = Make("PSU-100", "DO-160", RECORD_PASS, "%PDF passed\n", 2);
        // The unit name holds a comma and quotes so export must quote it and double the quotes;
        // the empty report means this record has none.
        m_failed = Make("Inverter, \"B\"", "transient", RECORD_FAIL, "", 1);
    }

    std::string Make(const std::string& unit, const std::string& kind, const char* verdict, const std::string& pdf,
                     int rows)
    {
        // Every error the recorder reports becomes a test failure instead of passing silently.
        CTestRecorder recorder({m_url, "test"}, [](const std::string& text) { ADD_FAILURE() << text; });
        TestRecord header;
        header.kind = kind;
        // Any kind other than DO-160 gets the suite "list.tls", which the CSV line for m_failed
        // expects.
        header.suite = kind == "DO-160" ? "AC Category A" : "list.tls";
        header.unitUnderTest = unit;
        header.operatorName = "tester";
        SetSourceIdentity(header, "Quorvan,5203B,SN77,1.0");
        recorder.Start(header);
        // Each row gets fixed start and end times; rows of the failing record carry "no power",
        // which show prints as the failure and export puts in the last field.
        for (int n = 0; n < rows; ++n)
            recorder.TestEnded(TestRow{"Test " + std::to_string(n + 1), "115 V", "2026-12-01T10:00:00Z",
                                       "2026-12-01T10:00:25Z", verdict, "", verdict == RECORD_FAIL ? "no power" : ""});
        // An empty report text becomes a null pointer, so the record is finished without a report.
        recorder.Finish(verdict, pdf.empty() ? nullptr : &pdf);
        // The id is what the list, show, report and export commands identify the record by.
        return recorder.Record().id;
    }

    // Prepends the global options so each call runs as "--records URL records ...".
    CliRun Records(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--records", m_url, "records"});
        return RunTool(args);
    }

    // Binary mode keeps the report bytes unchanged for the exact comparison.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    std::string m_passed;
    std::string m_failed;
};

TEST_P(RecordsCommand, ListFiltersAndPrintsJson)
{
    CliRun run = Records({"list"});
    EXPECT_EQ(run.exit, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    // The first line is the column header, starting with "ID".
    EXPECT_EQ(lines[0].rfind("ID", 0), 0u);
    EXPECT_NE(lines[1].find(m_failed), std::string::npos) << "newest first";
    EXPECT_NE(lines[2].find(m_passed), std::string::npos);
    // The source identity "Quorvan,5203B,SN77,1.0" is listed as model and serial, "5203B SN77".
    EXPECT_NE(lines[2].find("5203B SN77"), std::string::npos);

    run = Records({"list", "--verdict", "pass", "--json"});
    EXPECT_EQ(run.exit, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["id"], m_passed);
    EXPECT_EQ(json[0]["unitUnderTest"], "PSU-100");
    EXPECT_EQ(json[0]["verdict"], "pass");
    EXPECT_EQ(json[0]["operator"], "tester");

    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> ids;
    };
    // The --uut match ignores case ("inverter" finds "Inverter, \"B\""); --since takes a date
    // alone or a date and time, and a far-future date matches nothing.
    const Case cases[] = {
        {{"--uut", "inverter"}, {m_failed}},
        {{"--kind", "DO-160"}, {m_passed}},
        {{"--verdict", "fail"}, {m_failed}},
        {{"--since", "2000-01-01"}, {m_failed, m_passed}},
        {{"--since", "2999-01-01 00:00"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"list", "--json"};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        run = Records(args);
        ASSERT_EQ(run.exit, 0) << run.err;
        std::vector<std::string> ids;
        for (const auto& record : nlohmann::json::parse(run.out))
            ids.push_back(record["id"]);
        // A mismatch names the filter option that produced it.
        EXPECT_EQ(ids, c.ids) << c.filter[0];
    }
}

TEST_P(RecordsCommand, ShowReportAndExport)
{
    CliRun run = Records({"show", m_failed});
    EXPECT_EQ(run.exit, 0) << run.err;
    // The unit name is printed as stored, quotes and comma included.
    EXPECT_NE(run.out.find("Unit under test: Inverter, \"B\"\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Verdict: fail\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Report: none\n"), std::string::npos) << run.out;
    // The failure text of a failed test is printed indented under that test.
    EXPECT_NE(run.out.find("     Failure: no power\n"), std::string::npos) << run.out;

    const std::string pdf = m_folder + "/copy.pdf";
    run = Records({"report", m_passed, "-o", pdf});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(ReadFile(pdf), "%PDF passed\n");
    run = Records({"report", m_failed, "-o", pdf});
    // Asking for the report of a record that has none is a failure, exit 1, not a usage error.
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, "Test record " + m_failed + " has no report\n");

    const std::string csv = m_folder + "/records.csv";
    run = Records({"export", "--csv", csv});
    EXPECT_EQ(run.exit, 0) << run.err;
    // The count is of records, two, although the file holds one line per test row.
    EXPECT_EQ(run.out, "Wrote 2 record(s) to " + csv + "\n");
    const auto lines = Lines(ReadFile(csv));
    ASSERT_EQ(lines.size(), 4u); // the header, one row of the failed run, two of the passed one
    // The record's fields lead each row; the unit is quoted with its inner quotes doubled.
    EXPECT_EQ(lines[1].rfind(m_failed + ",transient,list.tls,\"Inverter, \"\"B\"\"\",tester,", 0), 0u) << lines[1];
    // The row's own fields follow; the \r before the newline shows rows end in CR LF.
    EXPECT_NE(lines[1].find(",fail,Test 1,115 V,2026-12-01T10:00:00Z,2026-12-01T10:00:25Z,fail,,no power\r"),
              std::string::npos)
        << lines[1];
}

TEST_P(RecordsCommand, MistakesAreUsageErrorsOrFailuresWithTheReason)
{
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
    };
    // Usage mistakes exit 2, a missing record exits 1; an empty err means only the exit code is
    // checked.
    const Case cases[] = {
        {{"list", "--verdict", "maybe"}, 2, "records list: --verdict takes pass, fail, stopped or unfinished\n"},
        {{"list", "--since", "yesterday"}, 2,
         "records list: --since takes a date, such as 2026-12-01, or a date and time, such as \"2026-12-01 08:30\"\n"},
        {{"list", "--uut"}, 2, "records list: --uut needs a value\n"},
        {{"export"}, 2, "records export: records export needs --csv FILE\n"},
        {{"show", "0000"}, 1, ""},
        {{"report", m_passed, "--out", "x.pdf"}, 2, ""},
        {{"sync", "now"}, 2, "usage: acsrc-cli records sync\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Records(c.args);
        EXPECT_EQ(run.exit, c.exit) << c.args[0] << " " << run.err;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // The message for an unknown id goes on to name the database, so only its start is compared.
    EXPECT_EQ(Records({"show", "0000"}).err.rfind("No test record 0000 in ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Databases, RecordsCommand, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
