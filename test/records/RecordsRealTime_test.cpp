// acsrc-cli do160 run of one test against the emulated 5203B behind the fake
// GPIB library, in real time (25 s), once into a SQLite file and at the same
// time into the PostgreSQL database: each record holds the run's row and the
// very bytes of the report the run wrote.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include "CliRun.h"
#include "RecordBackends.h"
#include "ShellCommand.h"
#include "TestBuildPaths.h"

namespace {

// Binary mode so the report read back compares byte for byte.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// One run per database: the pipe stays open while the tool runs, then holds its merged output and
// exit code.
struct Bench {
    std::string name;
    std::string url;
    FILE* pipe = nullptr;
    std::string output;
    int exit = -1;
};

TEST(RecordsRealTime, Do160RunOfOneTestKeepsItsRowAndItsReport)
{
    const std::string folder = NewTestFolder();
    ::setenv("XDG_DATA_HOME", (folder + "/data-home").c_str(), 1);
    std::vector<Bench> benches{{"sqlite", folder + "/bench.sqlite", nullptr, {}, -1}};
    // The PostgreSQL run is added only when a server is available; otherwise the reason is printed
    // and only SQLite runs.
    if (PostgresServer* server = PostgresServer::Instance())
        benches.push_back({"postgres", server->NewDatabaseUrl(), nullptr, {}, -1});
    else
        std::cout << "PostgreSQL part skipped: " << PostgresServer::SkipReason() << '\n';

    // Starts every run before reading any, so both 25 s runs go on at the same time.
    for (Bench& bench : benches) {
        // The fake GPIB library presents a 5203B at address 5 on board zqib7; "2>&1" merges error
        // output so the record message can be searched in one text.
        const std::string command = "cd " + folder + " && ACSRC_FAKE_GPIB_DEVICES='zqib7,5=5203B' " +
                                    "ACSRC_VENDOR_LIBRARY='" + ACSRC_FAKE_GPIB_VENDOR + "' " + ACSRC_CLI_PATH +
                                    " --io vendor --records '" + bench.url + "' --uut 'PSU-100 s/n 0042' " +
                                    "--operator tester do160 run --power ac --category A --tests 7 --report " +
                                    bench.name + ".pdf 2>&1";
        bench.pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(bench.pipe);
    }
    for (Bench& bench : benches) {
        char buffer[4096];
        // Reads to end of file, which comes when the tool exits; pclose then returns its status.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, bench.pipe))
            bench.output.append(buffer, n);
        const int status = ::pclose(bench.pipe);
        // A run that did not exit normally counts as -1.
        bench.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    for (const Bench& bench : benches) {
        SCOPED_TRACE(bench.name);
        EXPECT_EQ(bench.exit, 0) << bench.output;
        std::smatch found;
        // Takes the record id, 36 hex digits and dashes, from the message the run printed.
        ASSERT_TRUE(std::regex_search(bench.output, found, std::regex("Test record ([0-9a-f-]{36}) kept in (.*)\n")))
            << bench.output;
        const std::string id = found[1];
        const CliRun shown = RunTool({"--records", bench.url, "records", "show", id});
        ASSERT_EQ(shown.exit, 0) << shown.err;
        // The resource is built from the fake device spec zqib7,5 given to the run.
        for (const char* line : {"Kind: DO-160\n", "Suite: AC Category A\n", "Tests: Momentary Power Interruption\n",
                                 "Unit under test: PSU-100 s/n 0042\n", "Operator: tester\n", "Model: 5203B\n",
                                 "Resource: zqib7::5::INSTR\n", "Verdict: pass\n"})
            EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
        const auto lines = Lines(shown.out);
        // The first line starting with '#' is the tests table header; exactly the header, one test
        // row and its remarks must follow.
        const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '#'; });
        ASSERT_EQ(lines.end() - header, 3) << shown.out; // the header, the test, its remarks
        EXPECT_EQ(header[1].rfind("1    Momentary Power Interruption ", 0), 0u) << header[1];
        EXPECT_NE(header[1].find("  pass     tests 15 items"), std::string::npos) << header[1];

        const std::string copy = folder + "/" + bench.name + "-copy.pdf";
        const CliRun report = RunTool({"--records", bench.url, "records", "report", id, "-o", copy});
        ASSERT_EQ(report.exit, 0) << report.err;
        // The report the run wrote must be a real PDF, over 1000 bytes, and the copy from the
        // store must equal it exactly.
        const std::string written = ReadFile(folder + "/" + bench.name + ".pdf");
        ASSERT_GT(written.size(), 1000u);
        EXPECT_EQ(ReadFile(copy), written);
        // The text of the copy must state the single test passed.
        EXPECT_NE(RunShellCommand("pdftotext -layout " + copy + " -").output.find("1 item PASS"), std::string::npos);
    }
}

} // namespace
