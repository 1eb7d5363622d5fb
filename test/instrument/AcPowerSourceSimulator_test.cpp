/*
 * Tests the AC source simulator, which keeps its settings in memory and answers many queries from
 * them. It logs the command text it would send through a recording command log, and it plays back
 * measurement arrays from files of raw doubles. The fixture gives each test its own working
 * directory and points ACSRC_DATA_DIR at an empty data folder inside it; the working directory is
 * searched before that folder. Recorded magnitudes scale with the set voltage over 120 and turn
 * into small noise when the output is off, while phases play back as stored. Failed playback is
 * reported through the scripted prompt, whose messages the tests read back.
 */
#include <bit>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSourceSimulator.h"

namespace {

// Builds the bytes a recording file holds: the 64 bits of each double, lowest byte first, eight
// bytes per value.
std::string Doubles(const std::vector<double>& values)
{
    std::string bytes;
    for (const double value : values) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
    }
    return bytes;
}

// A simulator in a fresh working directory, with the data folder pointed at
// an empty folder so that only the files a test writes exist.
class Simulator : public testing::Test {
protected:
    // The log is cleared after Open, so tests see only the commands they cause.
    void SetUp() override
    {
        ASSERT_EQ(m_sim.Open(), 0);
        m_log.Clear();
    }
    // Paths are relative to the working directory, so names under "data/" land in the folder
    // ACSRC_DATA_DIR points at.
    void Record(const char* name, const std::vector<double>& values) { m_dir.WriteFile(name, Doubles(values)); }
    std::vector<std::string> Logged() const { return m_log.Sent(); }

    // Members are built in declaration order. The directory therefore exists before the
    // environment variable takes its path, and before the simulator is constructed and then opened
    // in SetUp.
    ScopedWorkingDirectory m_dir;
    ScopedEnvironment m_dataDir{"ACSRC_DATA_DIR", (m_dir.Path() / "data").c_str()};
    ScopedScriptedPrompt m_prompt;
    RecordingCommandLog m_log;
    CACPowerSourceSimulator m_sim;
};

TEST_F(Simulator, StateAfterConstructionAnsweredWithoutIo)
{
    struct Case {
        const char* what;
        std::function<double(CACPowerSourceSimulator&)> get;
        double expected;
    };
    const Case cases[] = {
        {"voltage", [](auto& s) { return s.GetVoltage(); }, 120},
        {"current limit", [](auto& s) { return s.GetCurrentLimit(); }, 13.13},
        {"frequency", [](auto& s) { return s.GetFrequency(); }, 60},
        {"peak current", [](auto& s) { return s.GetPeakCurrentLimit(); }, 26},
        {"phase", [](auto& s) { return s.GetPhase(); }, 0},
        {"range", [](auto& s) { return s.GetVoltageRange(); }, 300.517},
        {"voltage slew", [](auto& s) { return s.GetVoltageSlew(); }, 9.9e37},
        {"frequency slew", [](auto& s) { return s.GetFrequencySlew(); }, 9.9e37},
        {"offset", [](auto& s) { return s.GetDcOffset(); }, 0},
        {"offset slew", [](auto& s) { return s.GetDcOffsetSlew(); }, 9.9e37},
        {"clipped sine", [](auto& s) { return s.GetClippedSine(); }, 100},
        {"dc coupled", [](auto& s) { return s.IsDcCoupled(); }, 1},
    };
    // These getters answer from stored state; the check after the loop shows none of them logged
    // anything.
    for (const Case& c : cases)
        EXPECT_EQ(c.get(m_sim), c.expected) << c.what;
    EXPECT_TRUE(Logged().empty());

    EXPECT_EQ(m_sim.GetIoType(), Simulation);
    EXPECT_EQ(m_sim.GetCapabilities(), CAP_DEFAULT);
    EXPECT_EQ(m_sim.GetOutputCount(), 1);
    EXPECT_EQ(m_sim.GetWaveformNames(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID"}));
    std::string shape;
    // Shape, output state, trigger offset points and sample interval behave differently: each logs
    // its query while still answering with the simulator's own value.
    EXPECT_EQ(m_sim.GetShape(shape), 0);
    EXPECT_EQ(shape, "SIN ");
    EXPECT_EQ(m_sim.GetOutputState(), 1);
    EXPECT_EQ(m_sim.GetTriggerOffsetPoints(), 0);
    EXPECT_EQ(m_sim.GetSampleInterval(), 0.000025);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"FUNC?", "OUTP:STAT?", "Sens:Swe:Offs:Poin?", "Sens:Swe:Tint?"}));
}

TEST_F(Simulator, InheritedQueriesReadZero)
{
    // The simulator does not answer these itself. Each logs its query and reads an empty reply, so
    // numbers come back 0, coupling false and power-on state true.
    EXPECT_EQ(m_sim.GetNumberOfOutputs(), 0);
    EXPECT_FALSE(m_sim.IsCoupledAll());
    EXPECT_TRUE(m_sim.GetPowerOnState());
    EXPECT_EQ(m_sim.SelfTest(), 0);
    EXPECT_EQ(m_sim.FetchVoltageRank(95), 0);
    EXPECT_EQ(m_sim.ReadErrorQueue(), 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Syst:Conf:Nout?", "Inst:Coup?", "Outp:Pon:Stat?", "*TST?",
                                                  "Fetch:Volt:Rank? 95", "SYST:ERR?"}));
    EXPECT_EQ(m_sim.SetVoltageRange(150), 0);
    EXPECT_EQ(m_sim.GetVoltageRange(), 300.517); // nothing stores it
    // Opening a GPIB session on the simulator also returns 0.
    EXPECT_EQ(m_sim.OpenGpib(9, "zqib7", 5, 5000), 0);
}

TEST_F(Simulator, ResetAndOutputState)
{
    // The output is on since Open, so the AC measurement reads the set 120 V.
    EXPECT_EQ(m_sim.MeasureVoltageAc(), 120);
    m_sim.SetCurrentLimit(5);
    m_sim.SetShape("SQUARE");
    m_sim.SetVoltageSlew(3);
    // W1 is defined before the reset so that the count after it shows user waveforms survive:
    // three built-ins plus W1 make 4.
    m_sim.DefineWaveform("W1");
    m_log.Clear();
    // Reset logs only *RST. It sets the output off and the voltage to 0, while current limit,
    // voltage slew and shape return to their construction values.
    EXPECT_EQ(m_sim.Reset(), 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"*RST"}));
    EXPECT_EQ(m_sim.MeasureVoltageAc(), 0);
    EXPECT_EQ(m_sim.GetOutputState(), 0);
    EXPECT_EQ(m_sim.GetVoltage(), 0);
    EXPECT_EQ(m_sim.GetCurrentLimit(), 13.13);
    EXPECT_EQ(m_sim.GetVoltageSlew(), 9.9e37);
    std::string shape;
    m_sim.GetShape(shape);
    EXPECT_EQ(shape, "SIN ");
    EXPECT_EQ(m_sim.GetWaveformNames().size(), 4u);

    // SetOutputState logs its command, then GetOutputState logs its query, in that order.
    m_sim.SetOutputState(true);
    EXPECT_EQ(m_sim.GetOutputState(), 1);
    EXPECT_EQ(Logged().back(), "OUTP:STAT?");
    EXPECT_EQ(Logged()[Logged().size() - 2], "OUTP:STAT 1");
}

TEST_F(Simulator, SettersRememberAsGiven)
{
    // The simulator keeps the value as given, 500, even though it is above 300.517.
    EXPECT_EQ(m_sim.SetVoltage(500), 0);
    EXPECT_EQ(m_sim.GetVoltage(), 500);
    EXPECT_TRUE(Logged().empty()); // refused silently by the inherited setter
    // Voltage, frequency, offset and peak current log the plain command even when triggered; only
    // the shape logs Func:Trig. SetCurrentLimit(99) adds no log line, yet 99 is stored.
    EXPECT_EQ(m_sim.SetVoltage(100, true), 0);
    EXPECT_EQ(m_sim.SetFrequency(400, true), 0);
    EXPECT_EQ(m_sim.SetDcOffset(-5, true), 0);
    EXPECT_EQ(m_sim.SetPeakCurrentLimit(30, true), 0);
    EXPECT_EQ(m_sim.SetCurrentLimit(99), 0);
    EXPECT_EQ(m_sim.SetShape("  csinusoid ", true), 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"volt   100.000", "freq   400.000", "volt:offset    -5.000",
                                                  "curr:peak    30.000", "Func:Trig CSINUSOID"}));
    EXPECT_EQ(m_sim.GetFrequency(), 400);
    EXPECT_EQ(m_sim.GetDcOffset(), -5);
    EXPECT_EQ(m_sim.GetPeakCurrentLimit(), 30);
    EXPECT_EQ(m_sim.GetCurrentLimit(), 99);
    // The stored shape comes back untrimmed and in its original case, while the logged command was
    // trimmed and upper-cased.
    std::string shape;
    m_sim.GetShape(shape);
    EXPECT_EQ(shape, "  csinusoid ");

    m_log.Clear();
    // These setters only store, accepting even a slew of -1, and log nothing.
    EXPECT_EQ(m_sim.SetVoltageSlew(-1), 0);
    EXPECT_EQ(m_sim.SetFrequencySlew(7), 0);
    EXPECT_EQ(m_sim.SetDcOffsetSlew(8), 0);
    EXPECT_EQ(m_sim.SetDcCoupling(false), 0);
    EXPECT_EQ(m_sim.SetPhase(240), 0);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(m_sim.GetVoltageSlew(), -1);
    EXPECT_EQ(m_sim.GetFrequencySlew(), 7);
    EXPECT_EQ(m_sim.GetDcOffsetSlew(), 8);
    EXPECT_FALSE(m_sim.IsDcCoupled());
    EXPECT_EQ(m_sim.GetPhase(), 240);
}

TEST_F(Simulator, WaveformNameList)
{
    EXPECT_EQ(m_sim.DefineWaveform("W1"), 0);
    // Lower-case "sinusoid" matches no listed name, so 1 is returned and SINUSOID stays, though
    // the command is still logged. SQUARE is removed and 0 returned.
    EXPECT_EQ(m_sim.DeleteWaveform("sinusoid"), 1);
    EXPECT_EQ(m_sim.DeleteWaveform("SQUARE"), 0);
    const double points[] = {0, 0.5};
    // Downloading points to W1, which is already listed, does not add it a second time.
    EXPECT_EQ(m_sim.DownloadWaveform("W1", points, 2), 0);
    EXPECT_EQ(m_sim.GetWaveformNames(), (std::vector<std::string>{"SINUSOID", "CSINUSOID", "W1"}));
    std::vector<std::string> names{"old"};
    // The listed names are appended after the caller's existing entry, "old".
    EXPECT_EQ(m_sim.GetWaveformCatalog(names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"old", "SINUSOID", "CSINUSOID", "W1"}));
    // RefreshWaveformList only logs the catalog query; the list keeps its three names.
    EXPECT_EQ(m_sim.RefreshWaveformList(), 0);
    EXPECT_EQ(m_sim.GetWaveformNames().size(), 3u);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"TRAC:DEF W1", "TRAC:DEL sinusoid", "TRAC:DEL SQUARE",
                                                  "TRAC W1,        0,      0.5", "data:cat?", "data:cat?"}));
}

TEST_F(Simulator, IdentifyAndLimits)
{
    // Identify answers without a line end and adds CAP_IMPEDANCE and CAP_EXT_INPUT to the
    // capabilities, while the model stays empty.
    EXPECT_EQ(m_sim.Identify(), "ORBECK-TELLIMAR,5203B,0,B.00.13");
    EXPECT_EQ(m_sim.GetCapabilities(), CAP_DEFAULT | CAP_IMPEDANCE | CAP_EXT_INPUT);
    EXPECT_EQ(m_sim.GetModel(), "");
    EXPECT_EQ(m_sim.GetOutputCount(), 1);
    // ReadLimits logs twelve max/min queries, some in other letter case than the live source
    // sends, and fills in the simulator's limits, such as 300.517 V and an 80.8 A peak.
    EXPECT_EQ(m_sim.ReadLimits(), 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"*IDN?", "Curr? max", "Curr? min", "Freq? max", "Freq? min",
                                                  "Volt? max", "Volt? min", "Curr:Peak? max", "Curr:Peak? min",
                                                  "Volt:Offset? max", "Volt:offset? min", "phase? max",
                                                  "phase? min"}));
    EXPECT_EQ(m_sim.GetVoltageMax(), 300.517);
    EXPECT_EQ(m_sim.GetPeakCurrentMax(), 80.8);
}

TEST_F(Simulator, ScalarMeasurementTable)
{
    using S = CACPowerSourceSimulator;
    struct Case {
        const char* query;
        std::function<double(S&)> call;
        double on;  // V = 90, Voff = 10, frequency 50
        double off;
    };
    const double nan = std::nan(""); // THD: noise from 0 to 10
    // Derived values at 90 V with a 10 V offset: AC+DC voltage 90 + 10 = 100, and AC+DC current
    // 100 × 1/75 ≈ 1.333 A. AC power is 100² × 1/75 ≈ 133.3 W, and peak current 1.414 × 1.333 ≈
    // 1.885 A. AC current 1.2 A, apparent power 120 and power factor 0.9 do not follow the
    // voltage. With the output off, most values read 0, power factor reads 1, and frequency and
    // crest factor stay at 50 and 1.8.
    const Case cases[] = {
        {"Meas:Volt:AC?", [](S& s) { return s.MeasureVoltageAc(); }, 90, 0},
        {"Fetch:Volt:AC?", [](S& s) { return s.FetchVoltageAc(); }, 90, 0},
        {"Meas:Volt:ACDC?", [](S& s) { return s.MeasureVoltageAcDc(); }, 100, 0},
        {"Fetch:Volt:ACDC?", [](S& s) { return s.FetchVoltageAcDc(); }, 100, 0},
        {"Meas:Volt:harm:THD?", [](S& s) { return s.MeasureVoltageThd(); }, nan, 0},
        {"Fetch:Volt:harm:THD?", [](S& s) { return s.FetchVoltageThd(); }, nan, 0},
        {"Meas:Curr:Harm:THD?", [](S& s) { return s.MeasureCurrentThd(); }, nan, 0},
        {"Fetch:Curr:Harm:THD?", [](S& s) { return s.FetchCurrentThd(); }, nan, 0},
        {"Meas:Curr:AC?", [](S& s) { return s.MeasureCurrentAc(); }, 1.2, 0},
        {"Fetch:Curr:AC?", [](S& s) { return s.FetchCurrentAc(); }, 1.2, 0},
        {"Meas:Curr:ACDC?", [](S& s) { return s.MeasureCurrentAcDc(); }, 100 * 0.013333333333333334, 0},
        {"Fetch:Curr:ACDC?", [](S& s) { return s.FetchCurrentAcDc(); }, 100 * 0.013333333333333334, 0},
        {"Meas:Power:AC?", [](S& s) { return s.MeasurePowerAc(); }, 10000 * 0.013333333333333334, 0},
        {"Fetch:Power:AC?", [](S& s) { return s.FetchPowerAc(); }, 10000 * 0.013333333333333334, 0},
        {"Meas:Power:AC:App?", [](S& s) { return s.MeasureApparentPower(); }, 120, 0},
        {"Fetch:Power:AC:App?", [](S& s) { return s.FetchApparentPower(); }, 120, 0},
        {"Meas:Power:AC:PFactor?", [](S& s) { return s.MeasurePowerFactor(); }, 0.9, 1},
        {"Fetch:Power:AC:PFactor?", [](S& s) { return s.FetchPowerFactor(); }, 0.9, 1},
        {"Fetch:Curr:Ampl:Max?", [](S& s) { return s.FetchPeakCurrent(); }, 1.8853333333333333, 0},
        {"Fetch:Freq?", [](S& s) { return s.FetchFrequency(); }, 50, 50},
        {"Fetch:Curr:Cres?", [](S& s) { return s.FetchCrestFactor(); }, 1.8, 1.8},
        {"Fetch:Volt:DC?", [](S& s) { return s.FetchVoltageDc(); }, 0, 0},
        {"Fetch:Curr:DC?", [](S& s) { return s.FetchCurrentDc(); }, 0, 0},
        {"Fetch:Pow:AC:tot?", [](S& s) { return s.FetchTotalPower(); }, 0, 0},
        {"Fetch:Pow:AC:reac?", [](S& s) { return s.FetchReactivePower(); }, 0, 0},
        {"Fetch:Power?", [](S& s) { return s.FetchPower(); }, 0, 0},
    };
    // These settings are made once and hold for both output states.
    m_sim.SetVoltage(90);
    m_sim.SetDcOffset(10);
    m_sim.SetFrequency(50);
    for (const bool on : {true, false}) {
        m_sim.SetOutputState(on);
        for (const Case& c : cases) {
            // The log is cleared before each call, so each measurement must log exactly its own
            // query, once.
            m_log.Clear();
            const double expected = on ? c.on : c.off;
            const double value = c.call(m_sim);
            // THD rows use NaN as a marker because the value is random; only its range of 0 to 10
            // is checked.
            if (std::isnan(expected)) {
                EXPECT_GE(value, 0) << c.query;
                EXPECT_LE(value, 10) << c.query;
            } else {
                EXPECT_DOUBLE_EQ(value, expected) << c.query << (on ? " on" : " off");
            }
            EXPECT_EQ(Logged(), std::vector<std::string>{c.query});
        }
    }
}

TEST_F(Simulator, ApparentPowerAt100Volts)
{
    m_sim.SetVoltage(100);
    // Apparent power is still 120 at 100 V, so it does not scale with the voltage.
    EXPECT_DOUBLE_EQ(m_sim.FetchApparentPower(), 120);
}

using Fetch = std::function<short(CACPowerSourceSimulator&, double*, short)>;

TEST_F(Simulator, WaveformFileFollowsTheShape)
{
    // One single-value recording for each file a shape can pick: plain, square and clipped-sine
    // voltage, plus plain and clipped-sine current.
    Record("data/Voltage", {1});
    Record("data/SqVoltage", {2});
    Record("data/CSVoltage", {3});
    Record("data/Current", {4});
    Record("data/CSCurrent", {5});
    struct Case {
        const char* shape;
        double voltage; // the recorded value, scaled by 240 / 120
        double current;
    };
    // Square in any letter case, and "Squ", picks SqVoltage, and csinusoid in any case picks the
    // CS files. A leading blank, an unknown name or an empty shape falls back to the plain files.
    // Square has no current file of its own, so it reads Current: 4 × 2 = 8.
    const Case cases[] = {
        {"SIN ", 2, 8},       {"square", 4, 8},      {"SQUARE", 4, 8},   {"Squ", 4, 8},
        {"csinusoid", 6, 10}, {"CSINUSOID", 6, 10}, {" csinusoid", 2, 8}, {"W1", 2, 8},
        {"", 2, 8},
    };
    // 240 V doubles every recorded value, because playback scales by the set voltage over 120.
    m_sim.SetVoltage(240);
    for (const Case& c : cases) {
        m_sim.SetShape(c.shape);
        double value = 0;
        EXPECT_EQ(m_sim.FetchVoltageWaveform(&value, 1), 1) << c.shape;
        EXPECT_EQ(value, c.voltage) << '"' << c.shape << '"';
        EXPECT_EQ(m_sim.FetchCurrentWaveform(&value, 1), 1) << c.shape;
        EXPECT_EQ(value, c.current) << '"' << c.shape << '"';
    }
    // The offset is added to the scaled voltage sample: 1 × 2 + 5 = 7.
    m_sim.SetDcOffset(5);
    m_log.Clear();
    double value = 0;
    m_sim.SetShape("SIN");
    EXPECT_EQ(m_sim.FetchVoltageWaveform(&value, 1), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(m_sim.FetchCurrentWaveform(&value, 1), 1);
    EXPECT_EQ(value, 8); // no offset on the current
    // SetShape logs its command and each fetch its array query. The offset change came before the
    // clear.
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Func SIN", "Fetch:arr:volt?", "Fetch:arr:curr?"}));
    // Every file existed, so playback raised no prompt.
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(Simulator, SpectraScaleAndPhasesAsRead)
{
    struct Case {
        const char* file;
        const char* query;
        Fetch fetch;
        bool scaled;
    };
    // Magnitude spectra scale like waveforms, by 60/120 = 0.5, turning {0.5, 120, -30} into {0.25,
    // 60, -15}. Phase spectra come back as recorded whether the output is on or off.
    const Case cases[] = {
        {"Voltage Harmonics", "Fetch:arr:volt:harm?",
         [](auto& s, double* v, short n) { return s.FetchVoltageHarmonics(v, n); }, true},
        {"Current Harmonics", "Fetch:arr:Curr:Harm?",
         [](auto& s, double* v, short n) { return s.FetchCurrentHarmonics(v, n); }, true},
        {"Neutral Current Harmonics", "Fetch:Arr:Curr:Neut:Harm?",
         [](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonics(v, n); }, true},
        {"Voltage Harmonics Phase", "Fetch:arr:volt:Harm:Phas?",
         [](auto& s, double* v, short n) { return s.FetchVoltageHarmonicPhases(v, n); }, false},
        {"Current Harmonic Phase", "Fetch:Arr:Curr:Harm:Phas?",
         [](auto& s, double* v, short n) { return s.FetchCurrentHarmonicPhases(v, n); }, false},
        {"Neutral Current Harmonics Phase", "Fetch:Arr:Curr:Neut:Harm:Phas?",
         [](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonicPhases(v, n); }, false},
    };
    m_sim.SetVoltage(60);
    for (const Case& c : cases) {
        Record((std::string("data/") + c.file).c_str(), {0.5, 120, -30});
        for (const bool on : {true, false}) {
            m_sim.SetOutputState(on);
            m_log.Clear();
            // The array is zero-filled so that values[3] can show only the three recorded values
            // were written into its 51 slots.
            double values[51] = {};
            ASSERT_EQ(c.fetch(m_sim, values, 51), 3) << c.file;
            EXPECT_EQ(Logged(), std::vector<std::string>{c.query});
            if (!c.scaled) {
                EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{0.5, 120, -30})) << c.file;
            } else if (on) {
                EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{0.25, 60, -15})) << c.file;
            } else {
                // With the output off, a scaled spectrum reads noise between 0 and 0.1 instead of
                // the recording.
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(values[i], 0) << c.file;
                    EXPECT_LE(values[i], 0.1) << c.file;
                }
            }
            EXPECT_EQ(values[3], 0);
        }
    }
}

TEST_F(Simulator, OutputOffGivesNoiseForEveryRecordedValue)
{
    // 600 values is far fewer than the 4096 asked for, so the count returned is what the file
    // holds.
    Record("data/Voltage", std::vector<double>(600, 100.0));
    m_sim.SetOutputState(false);
    std::vector<double> values(4096, -1);
    ASSERT_EQ(m_sim.FetchVoltageWaveform(values.data(), 4096), 600);
    double sum = 0;
    for (int i = 0; i < 600; ++i) {
        ASSERT_GE(values[static_cast<size_t>(i)], 0);
        ASSERT_LE(values[static_cast<size_t>(i)], 1);
        sum += values[static_cast<size_t>(i)];
    }
    EXPECT_GT(sum, 200); // drawn anew for every value, about 0.5 on average
    EXPECT_LT(sum, 400);
    // The slot after the file's last value keeps its -1.
    EXPECT_EQ(values[600], -1);
}

TEST_F(Simulator, PlaybackCounts)
{
    struct Case {
        std::string bytes;
        short n;
        short count;
    };
    // The count is the smaller of the request and the number of whole 8-byte values in the file.
    // 5000 values with 4096 asked give 4096, 10 values plus 5 stray bytes give 10, and 3 asked of
    // 10 give 3.
    const Case cases[] = {
        {Doubles(std::vector<double>(10, 1.0)), 4096, 10},
        {Doubles(std::vector<double>(5000, 1.0)), 4096, 4096},
        {Doubles(std::vector<double>(10, 1.0)) + "12345", 4096, 10}, // an incomplete last value
        {Doubles(std::vector<double>(10, 1.0)), 3, 3},
    };
    for (const Case& c : cases) {
        // Written to the working directory itself, which playback searches first.
        m_dir.WriteFile("Voltage", c.bytes);
        // 4097 slots leave room to check the slot after a full 4096-value read.
        std::vector<double> values(4097, -1);
        EXPECT_EQ(m_sim.FetchVoltageWaveform(values.data(), c.n), c.count);
        // The last counted slot holds the file's 1 and the next keeps -1, so nothing is written
        // past the count.
        EXPECT_EQ(values[static_cast<size_t>(c.count) - 1], 1);
        EXPECT_EQ(values[static_cast<size_t>(c.count)], -1);
    }
}

TEST_F(Simulator, WorkingDirectoryComesFirst)
{
    Record("data/Current Harmonics", {1});
    double value = 0;
    EXPECT_EQ(m_sim.FetchCurrentHarmonics(&value, 1), 1);
    EXPECT_EQ(value, 1);
    // Once a file of the same name exists in the working directory, it is read instead of the data
    // folder's copy.
    Record("Current Harmonics", {2});
    EXPECT_EQ(m_sim.FetchCurrentHarmonics(&value, 1), 1);
    EXPECT_EQ(value, 2);
}

// A recording that cannot be opened is a failed fetch: 0 values, the
// caller's array untouched, the failure reported like a live one. A
// recording without a complete value gives 0 values and no message.
TEST_F(Simulator, MissingOrEmptyRecording)
{
    m_dir.WriteFile("data/Current Harmonics", "");
    // Zero bytes and 7 bytes are both less than one 8-byte double. The other four recordings the
    // cases use do not exist.
    m_dir.WriteFile("data/Voltage Harmonics Phase", "1234567");
    struct Case {
        Fetch fetch;
        const char* message; // nullptr: none
    };
    // Expected texts differ by fetch: the voltage waveform message names no file, while the others
    // add the file that could not be opened.
    const Case cases[] = {
        {[](auto& s, double* v, short n) { return s.FetchVoltageWaveform(v, n); },
         "Error fetching measured voltage waveform."},
        {[](auto& s, double* v, short n) { return s.FetchCurrentWaveform(v, n); },
         "Error fetching measured current waveform.\n Cannot open the recording file \"Current\"."},
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonics(v, n); },
         "Error fetching harmonics from source. Cannot open the recording file \"Voltage Harmonics\"."},
        {[](auto& s, double* v, short n) { return s.FetchCurrentHarmonics(v, n); }, nullptr},
        {[](auto& s, double* v, short n) { return s.FetchVoltageHarmonicPhases(v, n); }, nullptr},
        {[](auto& s, double* v, short n) { return s.FetchNeutralCurrentHarmonicPhases(v, n); },
         "Error fetching harmonics from source.\n Cannot open the recording file \"Neutral Current Harmonics "
         "Phase\"."},
    };
    for (const Case& c : cases) {
        const size_t shown = m_prompt.Messages().size();
        std::vector<double> values(51, -1);
        EXPECT_EQ(c.fetch(m_sim, values.data(), 51), 0) << (c.message ? c.message : "empty");
        // Even the empty and short files leave the -1 fill untouched.
        EXPECT_EQ(values, std::vector<double>(51, -1));
        if (!c.message) {
            EXPECT_EQ(m_prompt.Messages().size(), shown);
            continue;
        }
        ASSERT_EQ(m_prompt.Messages().size(), shown + 1);
        EXPECT_EQ(m_prompt.Messages().back().text, c.message);
    }
    // The fixture's prompt started empty and four cases expect a message, so four messages in all.
    EXPECT_EQ(m_prompt.Messages().size(), 4u);
}

} // namespace
