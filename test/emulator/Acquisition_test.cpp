// The digitiser and what the source computes from a record: waveforms during
// a transient, the binary block, scalar results, harmonics, crossing times,
// the loads and the external input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EmulatorHarness.h"
#include "ScpiErrors.h"
#include "platform/Text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;

std::vector<double> Values(const std::string& reply)
{
    std::vector<double> values;
    for (const std::string& piece : SplitAny(reply, ","))
        values.push_back(std::stod(piece));
    return values;
}

double PeakOf(const std::vector<double>& values, size_t from, size_t to)
{
    double peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(values[i]));
    return peak;
}

// The commands the control program sends when it connects and when it
// triggers one acquisition (without the DC offset and peak current lines).
void TriggerLikeTheProgram(EmulatorHarness& h, const char* volts)
{
    for (const char* command : {"TRIG:TRAN:SOUR BUS", "OUTP:TTLT:STAT ON", "TRIG:SYNC:SOUR PHASE;PHAS 0.0",
                                "TRIG:TRAN:DEL 0", "TRIG:ACQ:SOUR TTLT", "VOLT:MODE STEP;SLEW:MODE FIX",
                                "FREQ:MODE FIX;SLEW:MODE FIX", "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT",
                                "INIT:IMM:SEQ1", "Sens:Swe:Offs:Poin 0", "INIT:IMM:SEQ3"})
        h.Send(command);
    h.Send(std::string("volt:trig ") + volts);
    h.Send("TRIG:IMM");
}

TEST(Acquisition, ProgramTriggerSequenceCapturesFromThePhaseZeroPoint)
{
    EmulatorHarness h;
    h.Send("VOLT 120;:FREQ 50;:OUTP ON");
    h.Advance(7); // somewhere inside a cycle
    TriggerLikeTheProgram(h, "  120.000");
    const std::vector<double> volts = Values(h.Query("Fetch:arr:volt?"));
    ASSERT_EQ(volts.size(), 4096u);
    EXPECT_NEAR(volts[0], 0.0, 1e-3);
    EXPECT_NEAR(volts[200], 120 * kSqrt2, 1e-3); // a quarter cycle of 50 Hz is 200 samples
    EXPECT_NEAR(h.QueryNumber("Fetch:Volt:AC?"), 120.0, 1e-3);
    EXPECT_NEAR(h.QueryNumber("Fetch:Freq?"), 50.0, 1e-6);
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, TtlTriggerFromAListStepPlacesTheStepInTheRecord)
{
    EmulatorHarness h;
    h.Send("VOLT 120;:OUTP ON;:OUTP:TTLT:STAT ON;SOUR LIST;:TRIG:ACQ:SOUR TTLT;:SENS:SWE:OFFS:POIN -2000");
    h.Send("VOLT:MODE LIST;:LIST:VOLT 100,50;DWEL 1,1;TTLT OFF,ON;:TRIG:TRAN:SOUR BUS");
    h.Send("INIT:SEQ3;:INIT:SEQ1");
    h.Advance(200); // more than 2000 samples of pre-trigger history
    h.Send("*TRG");
    h.Advance(3000);
    const std::vector<double> volts = Values(h.Query("FETC:ARR:VOLT?"));
    ASSERT_EQ(volts.size(), 4096u);
    EXPECT_NEAR(PeakOf(volts, 0, 2000), 100 * kSqrt2, 0.1);
    EXPECT_NEAR(PeakOf(volts, 2000, 4096), 50 * kSqrt2, 0.1);
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, FetchWaitsForTheTriggerAtTheEndOfTheTransient)
{
    EmulatorHarness h;
    h.Send("VOLT 100;:OUTP ON;:OUTP:TTLT:STAT ON;SOUR EOT;:TRIG:ACQ:SOUR TTLT;:SENS:SWE:OFFS:POIN -4096");
    h.Send("VOLT:MODE LIST;:LIST:VOLT 50,20;DWEL 0.5,0.05;:TRIG:TRAN:SOUR BUS;:INIT:SEQ3;:INIT");
    h.Advance(200);
    h.Send("*TRG");
    // Asked right away, the fetch answers with the record that ends where the list ends.
    const std::vector<double> volts = Values(h.Query("FETC:ARR:VOLT?"));
    ASSERT_EQ(volts.size(), 4096u);
    EXPECT_NEAR(PeakOf(volts, 0, 1500), 50 * kSqrt2, 0.1);
    EXPECT_NEAR(PeakOf(volts, 2500, 4096), 20 * kSqrt2, 0.1);
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, PreTriggerSamplesMustExist)
{
    EmulatorHarness h;
    h.Send("SENS:SWE:OFFS:POIN -100;:INIT:SEQ3"); // immediate trigger: no history yet
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PRETRIGGER});
    EXPECT_EQ(h.Query("FETC:VOLT:AC?"), "9.91e+37");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_STALE});
    h.Send("TRIG:ACQ:SOUR BUS;:INIT:SEQ3");
    h.Advance(10);
    h.Send("*TRG");
    EXPECT_NE(h.Query("FETC:VOLT:AC?"), "9.91e+37");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, BinaryBlockHasTheExactBytes)
{
    EmulatorHarness h;
    h.Send("VOLT 0;:VOLT:OFFS 10;:OUTP ON;:form:data real;bord swap");
    h.Send("MEAS:ARR:VOLT?");
    std::string reply(16400, '\0');
    bool end = false;
    size_t count = 0;
    while (!end)
        count += h.Emulator().Read(reply.data() + count, reply.size() - count, end);
    reply.resize(count);
    std::string expected = "#516384";
    for (int i = 0; i < 4096; ++i)
        expected += std::string("\x00\x00\x20\x41", 4); // 10.0f, least significant byte first
    expected += '\n';
    EXPECT_EQ(reply, expected);

    h.Send("FORM:BORD NORM;:FETC:ARR:VOLT?");
    EXPECT_EQ(h.ReadReply().substr(0, 11), std::string("#516384\x41\x20\x00\x00", 11));
    h.Send("FORM ASCII");
    EXPECT_EQ(h.Query("FETC:ARR:VOLT?").substr(0, 12), "10,10,10,10,");
}

TEST(Acquisition, ReadingABlockByItsLengthLeavesNoInterruptedQuery)
{
    EmulatorHarness h;
    h.Send("VOLT 50;:OUTP ON;:form:data real;bord swap");
    h.Send("MEAS:ARR:VOLT?");
    std::vector<char> buffer(4 * 4096 + 7);
    bool end = true;
    EXPECT_EQ(h.Emulator().Read(buffer.data(), buffer.size(), end), buffer.size());
    EXPECT_FALSE(end); // the newline is still there
    float first = 0;
    std::memcpy(&first, buffer.data() + 7, sizeof first);
    EXPECT_NEAR(first, 50 * kSqrt2 * std::sin(2 * kPi * h.Emulator().Model().Record()->startTime * 60), 1e-3);
    h.Send("form:data ascii");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
    // Reading only part of a reply and going on does interrupt it.
    h.Send("FETC:ARR:VOLT?");
    EXPECT_EQ(h.Emulator().Read(buffer.data(), 100, end), 100u);
    h.Send("VOLT 40");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_QUERY_INTERRUPTED});
}

TEST(Acquisition, ScalarResultsOfAResistiveLoad)
{
    EmulatorHarness h; // 100 ohms by default
    h.Send("VOLT 120;:VOLT:OFFS 5;:OUTP ON");
    const std::string results = h.Query(
        "MEAS:VOLT:AC?;:Fetch:Volt:ACDC?;:Fetch:Volt:DC?;:Fetch:Curr:AC?;:Fetch:Curr:DC?;:Fetch:Power:AC?;"
        ":Fetch:Power:AC:App?;:Fetch:Power:AC:PFactor?;:Fetch:Curr:Ampl:Max?;:Fetch:Curr:Cres?;:Fetch:Power?;"
        ":Fetch:Freq?;:Fetch:Pow:AC:reac?;:Fetch:Pow:AC:tot?");
    const std::vector<double> r = Values(SplitAny(results, ";").size() == 14 ? [&] {
        std::string joined = results;
        std::replace(joined.begin(), joined.end(), ';', ',');
        return joined;
    }()
                                                                             : std::string("0"));
    ASSERT_EQ(r.size(), 14u) << results;
    const double acdc = std::sqrt(120.0 * 120.0 + 25.0);
    EXPECT_NEAR(r[0], 120.0, 1e-3);
    EXPECT_NEAR(r[1], acdc, 1e-3);
    EXPECT_NEAR(r[2], 5.0, 1e-4);
    EXPECT_NEAR(r[3], 1.2, 1e-5);
    EXPECT_NEAR(r[4], 0.05, 1e-6);
    EXPECT_NEAR(r[5], acdc * acdc / 100, 1e-2);
    EXPECT_NEAR(r[6], acdc * acdc / 100, 1e-2);
    EXPECT_NEAR(r[7], 1.0, 1e-6);
    EXPECT_NEAR(r[8], (120 * kSqrt2 + 5) / 100, 1e-4);
    EXPECT_NEAR(r[9], (120 * kSqrt2 + 5) / acdc, 1e-3);
    EXPECT_NEAR(r[10], 0.25, 1e-5);
    EXPECT_NEAR(r[11], 60.0, 1e-6);
    EXPECT_NEAR(r[12], 0.0, 0.5);
    EXPECT_NEAR(r[13], r[5], 1e-9);
}

TEST(Acquisition, CurrentLimitLowersTheVoltageIntoAResistor)
{
    EmulatorHarness h;
    h.Send("VOLT 120;:CURR 1;:OUTP ON");
    EXPECT_NEAR(h.QueryNumber("MEAS:CURR:AC?"), 1.0, 1e-4);
    EXPECT_NEAR(h.QueryNumber("FETC:VOLT:AC?"), 100.0, 1e-2);
}

TEST(Acquisition, OutputImpedanceDropsVoltageUnderLoad)
{
    EmulatorConfig config;
    ASSERT_TRUE(config.load.Parse("resistive:10"));
    EmulatorHarness h(config);
    h.Send("VOLT 100;:OUTP ON;:OUTP:IMP:REAL 1;REAC 0.001");
    EXPECT_NEAR(h.QueryNumber("MEAS:VOLT:AC?"), 100.0, 1e-3); // impedance control still off
    h.Send("OUTP:IMP ON");
    h.Advance(500); // the inductor current settles (the measurement above ran 0.1 s ahead of the clock)
    // 10 ohms behind 1 ohm and 1 mH (0.377 ohms at 60 Hz).
    const double expected = 100 * 10 / std::hypot(11.0, 2 * kPi * 60 * 0.001);
    EXPECT_NEAR(h.QueryNumber("MEAS:VOLT:AC?"), expected, 0.05);
    EXPECT_NEAR(h.QueryNumber("FETC:CURR:AC?"), expected / 10, 0.005);
    EXPECT_EQ(h.Query("OUTP:IMP?;IMP:REAL?;REAC?"), "1;1;0.001");
    h.Send("OUTP:IMP:REAC 1e-6");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_OUT_OF_RANGE});
}

TEST(Acquisition, FrequencyModulationSwingsTheOutputFrequency)
{
    EmulatorHarness h(ModelConfig("5203B", 20));
    h.Send("VOLT 100;:FREQ 60;:OUTP ON;:Sour:FM:Freq 0.25;:Sour:FM:Dev 10;:Sour:FM 1");
    EXPECT_EQ(h.Query("Sour:FM?;:Sour:FM:Freq?;:Sour:FM:Dev?"), "1;0.25;10");
    h.Advance(950); // the deviation peaks a quarter of the 4 s period after switching on
    EXPECT_NEAR(h.QueryNumber("MEAS:FREQ?"), 70.0, 0.2);
    h.Advance(1900); // three quarters: the lowest frequency
    EXPECT_NEAR(h.QueryNumber("MEAS:FREQ?"), 50.0, 0.2);
    h.Send("FREQ 10"); // below the deviation
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
    h.Send("Sour:FM 0");
    EXPECT_NEAR(h.QueryNumber("MEAS:FREQ?"), 60.0, 1e-6);
    h.Send("Sour:FM:Dev 60;:Sour:FM 1"); // would swing through 0 Hz
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
    EmulatorHarness withoutOption(ModelConfig("5203B"));
    withoutOption.Send("Sour:FM 1");
    EXPECT_EQ(withoutOption.Errors(), std::vector<int>{ERR_UNDEFINED_HEADER});
}

TEST(Acquisition, HarmonicsOfASquareWave)
{
    EmulatorHarness h;
    h.Send("VOLT 100;:FUNC SQU;:OUTP ON");
    const std::vector<double> magnitudes = Values(h.Query("MEAS:ARR:VOLT:HARM?"));
    ASSERT_EQ(magnitudes.size(), 51u);
    const double fundamental = 4 / kPi * 100 / kSqrt2; // RMS of the fundamental of a 100 V square wave
    EXPECT_NEAR(magnitudes[0], 0.0, 1e-3);
    for (int harmonic = 1; harmonic <= 9; ++harmonic)
        EXPECT_NEAR(magnitudes[harmonic], harmonic % 2 ? fundamental / harmonic : 0.0, 0.05) << harmonic;
    // Odd harmonics of a square wave starting at the fundamental's zero are in phase.
    const std::vector<double> phases = Values(h.Query("FETC:ARR:VOLT:HARM:PHAS?"));
    ASSERT_EQ(phases.size(), 51u);
    EXPECT_NEAR(phases[1], 0.0, 0.5);
    EXPECT_NEAR(phases[3], 0.0, 0.5);
    EXPECT_NEAR(phases[5], 0.0, 0.5);
    double sum = 0;
    for (int harmonic = 3; harmonic <= 49; harmonic += 2)
        sum += 1.0 / (harmonic * harmonic);
    EXPECT_NEAR(h.QueryNumber("FETC:VOLT:HARM:THD?"), 100 * std::sqrt(sum), 0.05);
    EXPECT_NEAR(h.QueryNumber("FETC:VOLT:HARM? 3"), fundamental / 3, 0.05);
}

TEST(Acquisition, ClippedSineWithAGivenDistortion)
{
    EmulatorHarness h;
    h.Send("VOLT 100;:FUNC CSIN;:FUNC:CSIN 5 THD;:OUTP ON");
    EXPECT_NEAR(h.QueryNumber("MEAS:VOLT:HARM:THD?"), 5.0, 0.05);
    EXPECT_NEAR(h.QueryNumber("FETC:VOLT:AC?"), 100.0, 0.05);
}

TEST(Acquisition, RectifierLoadDrawsPeakyCurrentAndThreePhasesAddInTheNeutral)
{
    EmulatorConfig config = ModelConfig("5263");
    ASSERT_TRUE(config.load.Parse("rectifier:50:0.002"));
    EmulatorHarness h(config);
    h.Send("INST:COUP ALL;:VOLT 120;:OUTP ON");
    h.Advance(2000); // the capacitors charge
    const double crest = h.QueryNumber("MEAS:CURR:CRES?");
    EXPECT_GT(crest, 2.5);
    EXPECT_GT(h.QueryNumber("FETC:CURR:HARM:THD?"), 60.0);
    const std::vector<double> phase = Values(h.Query("FETC:ARR:CURR:HARM?"));
    const std::vector<double> neutral = Values(h.Query("FETC:ARR:CURR:NEUT:HARM?"));
    ASSERT_EQ(neutral.size(), 51u);
    EXPECT_NEAR(neutral[1], 0.0, 0.02 * phase[1]);       // the fundamentals cancel
    EXPECT_NEAR(neutral[3], 3 * phase[3], 0.02 * phase[3]); // the third harmonics add
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, ResistiveThreePhaseNeutralIsQuiet)
{
    EmulatorHarness h(ModelConfig("5260"));
    h.Send("INST:COUP ALL;:VOLT 120;:OUTP ON");
    EXPECT_NEAR(h.QueryNumber("MEAS:CURR:NEUT?"), 0.0, 1e-3);
    EXPECT_NEAR(h.QueryNumber("Fetch:Pow:AC:tot?"), 3 * 144.0, 0.1);
    h.Send("Syst:Conf:Nout 1;:MEAS:CURR:NEUT?");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
}

TEST(Acquisition, CrossingTimesOfAKnownSine)
{
    EmulatorConfig config = ModelConfig("5203B", 20);
    config.externalDevice.lagDegrees = 30;
    EmulatorHarness h(config);
    h.Send("VOLT 100;:FREQ 50;:OUTP ON");
    TriggerLikeTheProgram(h, "100");
    const double first = std::asin(50 / (100 * kSqrt2)) / (2 * kPi * 50); // 1.15 ms
    EXPECT_NEAR(h.QueryNumber("Fetch:TVolt? 50, 1"), first, 2e-6);
    EXPECT_NEAR(h.QueryNumber("Fetch:TVolt? 50, 3"), first + 0.04, 2e-6);
    EXPECT_NEAR(h.QueryNumber("fetch:tvolt:abs?      50,    0.005,        0"), first + 0.01, 2e-6);
    EXPECT_EQ(h.Query("Fetch:TVolt? 200, 1"), "9.91e+37");
    EXPECT_EQ(h.Query("Fetch:TVolt? 50, 9999"), "9.91e+37");
    // The external input lags by 30 degrees: 1/12 of a period later.
    h.Send("Sens:Nsel 2");
    EXPECT_NEAR(h.QueryNumber("Fetch:TVolt? 50, 1"), first + 0.02 / 12, 2e-6);
    EXPECT_NEAR(h.QueryNumber("Fetch:Volt:Rank? 100"), 100 * kSqrt2, 1e-3);
    EXPECT_NEAR(h.QueryNumber("Fetch:Volt:Rank? 0"), -100 * kSqrt2, 1e-3);
    // 5.12 cycles in the record: the median sits a little off zero.
    EXPECT_NEAR(h.QueryNumber("Fetch:Volt:Rank? 50"), 0.0, 3.0);
    h.Send("Sens:Nsel 1");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, PhaseDifferenceCrossingByCrossing)
{
    EmulatorConfig config = ModelConfig("5203B", 20);
    config.externalDevice.lagDegrees = 30;
    EmulatorHarness h(config);
    h.Send("VOLT 120;:OUTP ON");
    TriggerLikeTheProgram(h, "120");
    // The phase difference dialog's loop: the n-th internal crossing against the n-th external one.
    int pairs = 0;
    for (int n = 1;; ++n) {
        h.Send("Sens:Nsel 1");
        const double internal = h.QueryNumber("Fetch:TVolt? 25, " + std::to_string(n));
        h.Send("Sens:Nsel 2");
        const double external = h.QueryNumber("Fetch:TVolt? 25, " + std::to_string(n));
        if (internal >= 9.9e37 || external >= 9.9e37)
            break;
        EXPECT_NEAR(internal - external, -30.0 / 360 / 60, 2e-6) << n;
        ++pairs;
    }
    EXPECT_EQ(pairs, 7); // 102.4 ms from the zero crossing: crossings at 0.4 ms + 16.7 ms x 0..6
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, TransferTimeOfADeviceThatDropsOutAndRecovers)
{
    EmulatorConfig config = ModelConfig("5203B", 22);
    config.externalDevice.dropoutBelow = 60;
    config.externalDevice.recoveryDelay = 0.012;
    EmulatorHarness h(config);
    h.Send("VOLT 120;:FREQ 60;:OUTP ON");
    h.Advance(100);
    // The transfer time test: a 0.5 s drop to 0 V at 0 degrees, capture from one division (10 ms) before.
    for (const char* command :
         {"VOLT:MODE PULS;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX", "VOLT:OFFS:MODE FIX;SLEW:MODE FIX",
          "CURR:PEAK:MODE FIX", "PHAS:MODE FIX; :FUNC:MODE FIX", "Trig:Sync:Sour Phas;:Trig:Sour Bus",
          "Outp:Ttlt:Sour BOT;:Outp:ttlt:stat ON", "Trig:Sync:Phas 0.0;:Trig:Tran:Del 0", "Trig:Acq:Sour TTLT",
          "Sens:Swe:Offs:Poin -400", "Puls:Widt      0.5;:Volt:Trig        0;:Trig:sync:phas        0",
          "Init:Imm:Seq1", "INIT:IMM:SEQ3"})
        h.Send(command);
    h.Advance(500);
    h.Send("TRIG:IMM");
    h.Advance(10);
    h.Send("Sens:nsel 2");
    const double t = h.QueryNumber("fetch:tvolt:abs?      100,   0.0105,        0");
    // Recovered 12 ms after the drop, then back above 100 V within half a cycle of the held sine
    // (at once when it comes back near its peak; the crossing lies between two samples).
    const double recovery = 0.010 + 0.012;
    EXPECT_GT(t, recovery - 25e-6);
    EXPECT_LT(t, recovery + 1 / 60.0 / 2);
    const std::vector<double> device = Values(h.Query("FETC:ARR:VOLT?"));
    EXPECT_EQ(PeakOf(device, 420, 800), 0.0); // off between the drop and the recovery
    EXPECT_NEAR(PeakOf(device, 1000, 4096), 120 * kSqrt2, 0.5);
    h.Send("Sens:nsel 1");
    const std::vector<double> output = Values(h.Query("FETC:ARR:VOLT?"));
    EXPECT_NEAR(PeakOf(output, 0, 400), 120 * kSqrt2, 0.5);
    EXPECT_EQ(PeakOf(output, 400, 4096), 0.0);
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(Acquisition, FetchWithoutARecordIsStale)
{
    EmulatorHarness h;
    EXPECT_EQ(h.Query("FETC:VOLT:AC?"), "9.91e+37");
    const std::vector<double> harmonics = Values(h.Query("FETC:ARR:VOLT:HARM?"));
    EXPECT_EQ(harmonics.size(), 51u);
    EXPECT_EQ(h.Errors(), (std::vector<int>{ERR_DATA_STALE, ERR_DATA_STALE}));
    // Armed for a bus trigger that never comes: still no record.
    h.Send("TRIG:ACQ:SOUR BUS;:INIT:SEQ3");
    EXPECT_EQ(h.Query("FETC:CURR:AC?"), "9.91e+37");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_STALE});
}

} // namespace
