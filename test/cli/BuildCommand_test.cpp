// acsrc-cli build: the power-line builders' lists written as *.tls files and
// read back with acsrc-cli show; the remembered parameters in the profile;
// the questions; the ring generator's checks on emulated sources behind the
// fake GPIB library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliRun.h"
#include "ScopedWorkingDirectory.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

namespace {

using Json = nlohmann::json;

// Question printed on stderr by surge-sag and dropout when the --at voltage is below 1 V; the
// answer line follows it.
constexpr const char* kBelow1V = "The Output Voltage is set below 1V. The output voltage should be set to the nominal "
                                 "voltage needed for this test.\n Do you want to continue?\n";
// Question printed when ring runs on a source without DC offset; without --yes the run stops with
// exit 1.
constexpr const char* kNoDcOffset = "This test requires an AC Source that has DC offset capability.  The connected "
                                    "source does not have DC output.\nDo you want to continue?\n";

class CliBuild : public testing::Test {
protected:
    // The tool's profile lives in the test's folder.
    ScopedWorkingDirectory m_folder;
    // Declared after m_folder because it reads the folder's path; the tool's profile is then
    // acsrc/acsrc.ini under the test folder.
    ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Path().c_str()};

    std::string ProfileText()
    {
        // A missing profile reads as an empty string, which the bad-operand test relies on.
        std::ifstream file(m_folder.Path() / "acsrc" / "acsrc.ini");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static Json Show(const std::string& path)
    {
        // Runs show on the file and parses its stdout as JSON; output that is not JSON makes parse
        // throw and fails the test.
        const CliRun shown = RunTool({"show", path});
        EXPECT_EQ(shown.exit, 0) << shown.err;
        return Json::parse(shown.out);
    }
};

// One build run and the step values, header fields and programmed-parameter flags expected when
// show reads the resulting file back.
struct ListCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<double> volts;
    std::vector<double> durations;
    std::vector<double> slews;
    int measurementEnabled;
    int measurementStep;
    const char* summary;
    double hertz;           // the frequency of every step
    const char* listParams; // the frequency programmed when --at's is not the source's
};

TEST_F(CliBuild, ListsReadBackWithShow)
{
    // Surge/sag at 60 Hz: the middle step lasts t1+t2 = 0.2+3 = 3.2 s. The total is 1/30 + 3.2 +
    // (1/30+3) = 6.26667 s. Dropout at 400 Hz has a 2.5 ms period: one cycle is 2.5e-3 s, and two
    // cycles plus 90° of phase is 5e-3 + 0.625e-3 = 5.625e-3 s, for a total of 0.01375 s.
    const ListCase cases[] = {
        {"surge/sag",
         {"build", "surge-sag", "--at", "120,60", "--voltage", "60", "--t1", "0.2", "--t2", "3", "--t3", "0.2", "--out",
          "F.tls"},
         {120, 60, 120},
         {1.0 / 30, 3.2, 1.0 / 30 + 3},
         {9.9e37, 300, 300},
         1,
         2,
         "F.tls: 3 step(s), 6.26667 s, at 120 V and 60 Hz; measurement at step 2\n",
         60, "[1,1,1,1,1,0,0,0,0,0,0,0,1,1,1,1]"},
        {"dropout 400 Hz",
         {"build", "dropout", "--at", "115,400", "--cycles", "1", "--voltage", "0", "--phase", "90", "--out", "D.tls"},
         {115, 0, 115},
         {5.625e-3, 2.5e-3, 5.625e-3},
         {9.9e37, 9.9e37, 9.9e37},
         1,
         2,
         "D.tls: 3 step(s), 0.01375 s, at 115 V and 400 Hz; measurement at step 2\n",
         400, "[1,1,1,1,1,1,1,0,0,0,0,0,1,1,1,1]"},
        {"dropout without a measurement",
         {"build", "dropout", "--at", "115,400", "--trigger", "none", "--out", "N.tls"},
         {115, 0, 115},
         {5.625e-3, 2.5e-3, 5.625e-3},
         {9.9e37, 9.9e37, 9.9e37},
         0,
         1,
         "N.tls: 3 step(s), 0.01375 s, at 115 V and 400 Hz; no measurement\n",
         400, "[1,1,1,1,1,1,1,0,0,0,0,0,1,1,1,1]"},
        {"dropout measured at its end",
         {"build", "dropout", "--at", "115,400", "--trigger", "end", "--out", "E.tls"},
         {115, 0, 115},
         {5.625e-3, 2.5e-3, 5.625e-3},
         {9.9e37, 9.9e37, 9.9e37},
         1,
         3,
         "E.tls: 3 step(s), 0.01375 s, at 115 V and 400 Hz; measurement at step 3\n",
         400, "[1,1,1,1,1,1,1,0,0,0,0,0,1,1,1,1]"},
    };
    // The cases share one folder and so one profile; parameters saved by one run are there for the
    // next.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun built = RunTool(c.args);
        ASSERT_EQ(built.exit, 0) << built.err;
        EXPECT_EQ(built.out, c.summary);
        EXPECT_EQ(built.err, "");
        const Json file = Show(c.args.back());
        // show lists one JSON object per step, and the header's stepCount must match.
        ASSERT_EQ(file["steps"].size(), c.volts.size());
        for (size_t i = 0; i < c.volts.size(); ++i) {
            const Json& step = file["steps"][i];
            EXPECT_NEAR(step["voltage"].get<double>(), c.volts[i], 1e-9) << i;
            EXPECT_NEAR(step["duration"].get<double>(), c.durations[i], 1e-12) << i;
            EXPECT_DOUBLE_EQ(step["voltageSlew"].get<double>(), c.slews[i]) << i;
            EXPECT_DOUBLE_EQ(step["frequency"].get<double>(), c.hertz) << i;
        }
        EXPECT_EQ(file["header"]["measurementEnabled"], c.measurementEnabled);
        EXPECT_EQ(file["header"]["measurementStep"], c.measurementStep);
        EXPECT_EQ(file["header"]["stepCount"], c.volts.size());
        // Every builder in this test writes the same left axis parameter and execution mode.
        EXPECT_EQ(file["header"]["leftAxisParam"], 3);
        EXPECT_EQ(file["header"]["executionMode"], 0);
        // The times, the voltage and its slew are programmed, and a
        // frequency (with the source's own slew) that is not the source's.
        EXPECT_EQ(file["listParams"], Json::parse(c.listParams)) << file["listParams"];
    }
}

// Ring writes an off step (0 V for --toff) then an on step (--ringv for --ton), both carrying the
// DC level and frequency, and it measures at step 1.
TEST_F(CliBuild, RingSignalCarriesItsDcLevelAndFrequency)
{
    const CliRun built = RunTool({"--simulator", "build", "ring", "--ringv", "90", "--freq", "25", "--dclev", "52",
                                  "--ton", "2", "--toff", "4", "--out", "R.tls"});
    ASSERT_EQ(built.exit, 0) << built.err;
    const Json file = Show("R.tls");
    ASSERT_EQ(file["steps"].size(), 2u);
    const double volts[] = {0, 90};
    const double durations[] = {4, 2};
    for (size_t i = 0; i < 2; ++i) {
        const Json& step = file["steps"][i];
        EXPECT_DOUBLE_EQ(step["voltage"].get<double>(), volts[i]);
        EXPECT_DOUBLE_EQ(step["duration"].get<double>(), durations[i]);
        EXPECT_DOUBLE_EQ(step["dcOffset"].get<double>(), 52);
        EXPECT_DOUBLE_EQ(step["dcOffsetSlew"].get<double>(), 9.9e37);
        EXPECT_DOUBLE_EQ(step["frequency"].get<double>(), 25);
    }
    EXPECT_EQ(file["header"]["measurementStep"], 1);
    EXPECT_EQ(file["header"]["measurementEnabled"], 1);
}

TEST_F(CliBuild, InrushAdvisesAndStillBuilds)
{
    const CliRun built = RunTool({"build", "inrush", "--at", "120,60", "--voltage", "230", "--phase", "90", "--out",
                                  "I.tls"});
    EXPECT_EQ(built.exit, 0);
    EXPECT_EQ(built.err,
              "The output voltage should be set to zero with the output turned ON before this test is run.\n");
    const Json file = Show("I.tls");
    ASSERT_EQ(file["steps"].size(), 2u);
    EXPECT_DOUBLE_EQ(file["steps"][0]["voltage"].get<double>(), 0);
    EXPECT_NEAR(file["steps"][0]["duration"].get<double>(), 2.25 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(file["steps"][1]["voltage"].get<double>(), 230);
    EXPECT_DOUBLE_EQ(file["steps"][1]["duration"].get<double>(), 3);
    EXPECT_EQ(file["header"]["measurementStep"], 2);
}

// Answering No exits 1 and writes no file. --yes answers Yes and writes the file, which is removed
// so the next kind's refusal check starts without it.
TEST_F(CliBuild, BelowOneVoltStopsUnlessAnswered)
{
    for (const char* kind : {"surge-sag", "dropout"}) {
        SCOPED_TRACE(kind);
        const CliRun refused = RunTool({"build", kind, "--at", "0.5,60", "--out", "low.tls"});
        EXPECT_EQ(refused.exit, 1);
        EXPECT_EQ(refused.err, std::string(kBelow1V) + "(answered No; --yes answers Yes)\nnothing built\n");
        EXPECT_FALSE(std::filesystem::exists("low.tls"));

        const CliRun answered = RunTool({"build", kind, "--at", "0.5,60", "--yes", "--out", "low.tls"});
        EXPECT_EQ(answered.exit, 0);
        EXPECT_EQ(answered.err, std::string(kBelow1V) + "(answered Yes: --yes)\n");
        EXPECT_TRUE(std::filesystem::exists("low.tls"));
        std::filesystem::remove("low.tls");
    }
}

TEST_F(CliBuild, ParametersAreRememberedInTheProfile)
{
    // 16.7 is stored as Freq=16, and values not given on the command line are written too; some
    // fields are stored as padded strings.
    ASSERT_EQ(RunTool({"--simulator", "build", "ring", "--freq", "16.7", "--ton", "0.5", "--out", "a.tls"}).exit, 0);
    ASSERT_EQ(RunTool({"build", "surge-sag", "--at", "120,60", "--voltage", "80", "--t2", "1.5", "--out", "b.tls"}).exit,
              0);
    EXPECT_EQ(ProfileText(), "[RingGen]\n"
                             "DCLev=48\n"
                             "Freq=16\n"
                             "RingV=80\n"
                             "Toff=\"    0.01\"\n"
                             "Ton=\"     0.5\"\n"
                             "\n"
                             "[SurgeSag]\n"
                             "T1=\"   0.2\"\n"
                             "T2=\"   1.5\"\n"
                             "T3=\"   0.2\"\n"
                             "Voltage=\"    80\"\n"
                             "\n");
    // The next run starts from them: 16 Hz, 0.5 s on, 80 V.
    ASSERT_EQ(RunTool({"--simulator", "build", "ring", "--out", "c.tls"}).exit, 0);
    const Json ring = Show("c.tls");
    EXPECT_DOUBLE_EQ(ring["steps"][1]["frequency"].get<double>(), 16);
    EXPECT_DOUBLE_EQ(ring["steps"][1]["duration"].get<double>(), 0.5);
    ASSERT_EQ(RunTool({"build", "surge-sag", "--at", "120,60", "--out", "d.tls"}).exit, 0);
    const Json surge = Show("d.tls");
    EXPECT_DOUBLE_EQ(surge["steps"][1]["voltage"].get<double>(), 80);
    // The middle step is again t1+t2: the remembered 0.2 plus the new 1.5 gives 1.7 s.
    EXPECT_NEAR(surge["steps"][1]["duration"].get<double>(), 1.7, 1e-12);
}

// Operand errors exit with 2, print one line, write no file and save no parameters, so the profile
// stays empty.
TEST_F(CliBuild, BadOperandsWriteNothing)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"build", "surge-sag", "--at", "120,60", "--voltage", "500", "--out", "x.tls"},
         "--voltage: Please enter a number between 0 and 425.\n"},
        {{"build", "dropout", "--at", "120,60", "--cycles", "50001", "--out", "x.tls"},
         "--cycles: Please enter a number between 0 and 50000.\n"},
        {{"build", "ring", "--freq", "0", "--out", "x.tls"},
         "--freq: Please enter a number between 1e-05 and 1000.\n"},
        {{"build", "ring", "--ton", "abc", "--out", "x.tls"},
         "--ton: Please enter a number between 0.0001 and 2000000000.\n"},
        {{"build", "inrush", "--at", "120,60", "--phase", "361", "--out", "x.tls"},
         "--phase: Please enter a number between 0 and 360.\n"},
        {{"build", "dropout", "--at", "120,60", "--trigger", "middle", "--out", "x.tls"},
         "--trigger takes none, start or end\n"},
        {{"build", "surge-sag", "--at", "120,0", "--out", "x.tls"},
         "--at takes the output voltage and a frequency above 0 as V,F\n"},
        {{"build", "surge-sag", "--at", "120,60"}, "build surge-sag needs --out FILE.tls\n"},
        {{"build", "inrush", "--t1", "1", "--out", "x.tls"}, "unknown option --t1 for build inrush\n"},
        {{"build", "surge-sag", "--voltage"}, "--voltage needs a value\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(std::filesystem::exists("x.tls"));
    }
    EXPECT_EQ(ProfileText(), "");

    // A remembered value outside its range is refused as the dialog refuses it.
    m_folder.WriteFile("acsrc/acsrc.ini", "[Inrush]\nVoltage=999\nPhase=90\n");
    const CliRun remembered = RunTool({"build", "inrush", "--at", "0,60", "--out", "x.tls"});
    EXPECT_EQ(remembered.exit, 2);
    EXPECT_EQ(remembered.err, "--voltage (remembered 999): Please enter a number between 0 and 425.\n");
    EXPECT_FALSE(std::filesystem::exists("x.tls"));
    // A value given on the command line takes the place of the remembered 999.
    EXPECT_EQ(RunTool({"build", "inrush", "--at", "0,60", "--voltage", "230", "--out", "x.tls"}).exit, 0);

    // An unknown kind prints the usage text, which begins with the surge-sag form.
    const CliRun unknown = RunTool({"build", "swell", "--out", "x.tls"});
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_EQ(unknown.err.rfind("usage: acsrc-cli build surge-sag", 0), 0u) << unknown.err;
}

// The source's present output times the list when --at is not given.
TEST_F(CliBuild, SimulatedSourcesPresentOutputTimesTheList)
{
    const CliRun built = RunTool({"--simulator", "build", "dropout", "--phase", "0", "--out", "s.tls"});
    ASSERT_EQ(built.exit, 0) << built.err;
    // 0.0833333 s is five periods at the simulator's 60 Hz output.
    EXPECT_EQ(built.out, "s.tls: 3 step(s), 0.0833333 s, at 120 V and 60 Hz; measurement at step 2\n");
    // The source's own frequency is left alone.
    EXPECT_EQ(Show("s.tls")["listParams"][5], 0);
}

// ---- live: the ring generator's checks on emulated sources ----

// The emulated sources live in the fake GPIB library loaded in this process;
// holding it keeps their state between runs of the tool.
class CliBuildLive : public CliBuild {
protected:
    // Loads the fake library into this process and sets up two emulated sources on interface
    // zqib7: model 5203B at address 5 and model 5207 at address 6.
    CliBuildLive()
    {
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")("zqib7,5=5203B;zqib7,6=5207");
    }
    static CliRun Cli(const char* address, std::vector<std::string> arguments)
    {
        // Puts the vendor IO type and the address in front of the test's own arguments.
        arguments.insert(arguments.begin(), {"--io", "vendor", "--address", address});
        return RunTool(arguments);
    }
    // Declared before m_library, so the library variable is set before the library is loaded and
    // is still set while it is unloaded.
    ScopedEnvironment m_vendor{"ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR};
    SharedLibrary m_library;
};

// Address 6 is the source without DC offset.
TEST_F(CliBuildLive, RingOnASourceWithoutDcOffsetNeedsYes)
{
    const CliRun refused = Cli("6", {"build", "ring", "--out", "r.tls"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(refused.err, std::string(kNoDcOffset) + "(answered No; --yes answers Yes)\nnothing built\n");
    EXPECT_FALSE(std::filesystem::exists("r.tls"));

    // --log echoes each command sent to the source on stderr, marked with "-> ", which the checks
    // below search.
    const CliRun answered = Cli("6", {"--log", "build", "ring", "--yes", "--out", "r.tls"});
    EXPECT_EQ(answered.exit, 0) << answered.err;
    EXPECT_NE(answered.err.find(std::string(kNoDcOffset) + "(answered Yes: --yes)\n"), std::string::npos)
        << answered.err;
    // A source without DC offset is not asked about its coupling.
    EXPECT_EQ(answered.err.find("-> outp:coup?"), std::string::npos) << answered.err;
    EXPECT_EQ(answered.err.find("-> Outp:Coup"), std::string::npos) << answered.err;
    EXPECT_TRUE(std::filesystem::exists("r.tls"));
}

// Address 5 starts DC coupled. Declining the AC+DC question still builds the file with exit 0, but
// leaves the coupling at AC. With --yes the coupling command follows the answer at once, and the
// file carries the 48 V DC level.
TEST_F(CliBuildLive, RingOnAnAcCoupledSourceSwitchesToAcDcOnlyWithYes)
{
    const std::string question = "The AC Source is in AC only output mode. For this test to operate correctly the "
                                 "source  must be configured for  AC+DC operation. Would you like to switch to AC+DC "
                                 "mode? \n";
    // DC coupled: nothing to ask.
    const CliRun quiet = Cli("5", {"build", "ring", "--out", "q.tls"});
    EXPECT_EQ(quiet.exit, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");

    // The coupling written in this run stays in the loaded library for the runs that follow.
    ASSERT_EQ(Cli("5", {"write", "Outp:Coup ac"}).exit, 0);
    const CliRun declined = Cli("5", {"build", "ring", "--out", "n.tls"});
    EXPECT_EQ(declined.exit, 0) << declined.err;
    EXPECT_EQ(declined.err, question + "(answered No; --yes answers Yes)\n");
    EXPECT_EQ(Cli("5", {"query", "outp:coup?"}).out.substr(0, 2), "AC");

    const CliRun switched = Cli("5", {"--log", "build", "ring", "--yes", "--out", "y.tls"});
    EXPECT_EQ(switched.exit, 0) << switched.err;
    EXPECT_NE(switched.err.find(question + "(answered Yes: --yes)\n-> Outp:Coup dc\n"), std::string::npos)
        << switched.err;
    EXPECT_EQ(Cli("5", {"query", "outp:coup?"}).out.substr(0, 2), "DC");
    const Json file = Show("y.tls");
    EXPECT_DOUBLE_EQ(file["steps"][0]["dcOffset"].get<double>(), 48);
}

} // namespace
