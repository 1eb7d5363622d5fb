/*
 * Checks CDo160Sequencer second by second. SequencerFixture supplies the sequencer, a fake
 * instrument that records each write and can answer or fail commands, a clock and a host. Run
 * ticks the sequencer once per second and returns what was written in each tick. Tests compare
 * those per-second lists with lists built from the helpers at the top, which format levels the way
 * the sequencer does. Further tests cover judgement by input power or by prompt, failures that end
 * one test or the whole run, stopping, the run record, estimates, texts, captions, and saving and
 * restoring the output.
 */
#include <algorithm>
#include <cmath>
#include <fstream>

#include "SequencerFixture.h"
#include "ScopedWorkingDirectory.h"
#include "do160/Do160RunRecord.h"
#include "platform/Format.h"

namespace {

using namespace do160;

using Commands = std::vector<std::string>;

// "%9.3f" right-aligns to nine columns. So V(115) is "volt   115.000", with three spaces, and
// Offset(27.5) is "volt:offset    27.500".
std::string V(double volts) { return Format("volt %9.3f", volts); }
std::string F(double hertz) { return Format("freq %9.3f", hertz); }
std::string Offset(double volts) { return Format("volt:offset %9.3f", volts); }
const std::string kOn = "OUTP:STAT 1";
const std::string kOff = "OUTP:STAT 0";
const std::string kImmediateSlew = "Volt:Offset:Slew   9.9e+37";
// Five power readings are taken in a test's second second and again in its last, before the output
// changes.
const Commands kPower(5, "Meas:Power:AC?");

// Concatenates the parts in order.
Commands Join(std::initializer_list<Commands> parts)
{
    Commands all;
    for (const Commands& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The trigger block that follows the list of every pulse program (GPIB, with DC offset).
const Commands kFixedModes = {"FREQ:MODE FIX",    "FREQ:SLEW:MODE FIX", "VOLT:OFFS:MODE FIX", "VOLT:OFFS:SLEW:MODE FIX",
                              "PHAS:MODE FIX",    "CURR:PEAK:MODE FIX", "FUNC:MODE FIX",      "LIST:TTLT OFF",
                              "LIST:STEP AUTO"};
const Commands kTrigger = {"OUTP:TTLT:STAT ON", "OUTP:TTLT:SOUR LIST", "TRIG:SYNC:SOUR PHASE", "TRIG:SYNC:PHAS 0.0",
                           "TRIG:TRAN:DEL 0",   "LIST:COUN 1",         "INIT:IMM:SEQ1",        "TRIG:TRAN:SOUR BUS",
                           "TRIG:IMM"};

// Every list pulse first switches the trigger source to bus and aborts, so "TRIG:TRAN:SOUR BUS" is
// each pulse's first write, the one the failure tests make fail. The fixed modes and the trigger
// block follow the list.
Commands ListPulse(const Commands& list)
{
    return Join({{"TRIG:TRAN:SOUR BUS", "ABORT"}, list, kFixedModes, kTrigger});
}

// A three-step list: 5 ms at 115 V, the surge level for the given dwell, then 5 ms back at 115 V,
// every step with an immediate slew. Dwell and volts arrive already formatted.
Commands SurgePulse(const char* dwell, const char* volts)
{
    return ListPulse({std::string("LIST:DWEL 0.005, ") + dwell + ", 0.005", "VOLT:MODE LIST",
                      std::string("LIST:VOLT 115.0, ") + volts + ", 115.0", "VOLT:SLEW:MODE LIST",
                      "LIST:VOLT:SLEW 9.9e+037, 9.9e+037, 9.9e+037"});
}

// A pulse train on the DC offset: count pulses from base to pulse level with the given period and
// width, armed with init:seq1 and fired with *trg. The strings are passed preformatted, spacing
// included.
Commands DcPulse(int count, const char* base, const char* pulse, const char* period, const char* width)
{
    return {"volt:offs:mode puls", Format("Puls:count %d", count), std::string("volt:offset ") + base,
            std::string("volt:offs:trig ") + pulse, std::string("Puls:period ") + period,
            std::string("Puls:width ") + width, "init:seq1", "*trg"};
}

// Checks the listed seconds (e = tick - 1 of a run's first test) and that
// every other second between the first and last listed one sends nothing.
void ExpectSeconds(const std::vector<Commands>& ticks, const std::map<int, Commands>& expected, int quietFrom,
                   int quietTo)
{
    // Each listed second must match exactly, and the ASSERT stops at a listed second past the
    // run's end. In the quiet range any unlisted second must send nothing; the range is cut at the
    // last tick.
    for (const auto& [e, commands] : expected) {
        ASSERT_LT(static_cast<size_t>(e), ticks.size());
        EXPECT_EQ(ticks[static_cast<size_t>(e)], commands) << "e = " << e;
    }
    for (int e = quietFrom; e <= quietTo && static_cast<size_t>(e) < ticks.size(); ++e) {
        if (!expected.count(e)) {
            // gtest evaluates the streamed message only when the check fails, so the first command
            // is read only from a tick that is not empty.
            EXPECT_TRUE(ticks[static_cast<size_t>(e)].empty()) << "e = " << e << " sent " << ticks[static_cast<size_t>(e)][0];
        }
    }
}

using Do160Sequencer = SequencerFixture;

TEST_F(Do160Sequencer, SteadyTestSetsItsLevelInItsSecondSecondAndEndsOnTheLast)
{
    // Item 1 sets the nominal level and switches on in e = 0. e = 1 takes readings and then sets
    // 122 V at 420 Hz. e = 1800 returns to nominal, e = 1801 reads and switches off, and one empty
    // tick ends the run.
    SelectOnly(AcPower, CategoryA, {1});
    // The fixture's host holds a print host while the sequencer exists; the last test checks it is
    // gone once the sequencer is destroyed.
    EXPECT_TRUE(m_host.printHost);
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 1803u); // 1802 seconds of test and the tick that ends the run
    ExpectSeconds(ticks,
                  {
                      {0, {V(115), F(400), kOn}},
                      {1, Join({kPower, {V(122), F(420)}})},
                      {1800, {V(115), F(400)}},
                      {1801, Join({kPower, {kOff}})},
                      {1802, {}},
                  },
                  0, 1802);
    EXPECT_EQ(m_sequencer->GetState(1), ItemDone);
    EXPECT_TRUE(m_sequencer->GetResult(1));
    // The start is the second the level was set, the end the last second.
    EXPECT_EQ(std::mktime(const_cast<std::tm*>(&m_sequencer->GetStartTime(1))) -
                  std::mktime(const_cast<std::tm*>(&m_sequencer->GetEndTime(1))),
              -1800);
    // The start at e = 1 and the end at e = 1801 give the −1800 above. Elapsed seconds count every
    // tick, the ending one included: 1803.
    EXPECT_EQ(m_sequencer->GetElapsedSeconds(), 1803);
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Result: 1 item PASS");
}

TEST_F(Do160Sequencer, VoltageModulationStepsThroughItsSixPairs)
{
    // The modulation program's own commands come from the driver: the
    // expected blocks are what it sends for each pair in the same order.
    SelectOnly(AcPower, CategoryA, {5});
    CACPowerSource().RunModulation(1, 0, 60, 1, 250, true, false); // a known program state
    std::vector<Commands> blocks;
    for (const ModulationPair& pair : kVoltageModulation) {
        // Each block is the slice of writes made by one RunModulation call, from the count before
        // the call to the end.
        const size_t before = m_fake.Writes().size();
        m_source.RunModulation(1, 115, 400, pair.depth, pair.rate, false, false);
        const auto texts = m_fake.WrittenTexts();
        blocks.emplace_back(texts.begin() + static_cast<long>(before), texts.end());
    }
    const size_t before = m_fake.Writes().size();
    m_source.RunModulation(0, 115, 400, 0, 0, true, false);
    const auto texts = m_fake.WrittenTexts();
    const Commands stop(texts.begin() + static_cast<long>(before), texts.end());

    // The program state is set again before the run, so the sequencer starts from the same state
    // the blocks were recorded from.
    CACPowerSource().RunModulation(1, 0, 60, 1, 250, true, false);
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 123u);
    ExpectSeconds(ticks,
                  {
                      {0, {V(115), F(400), kOn}},
                      {1, Join({kPower, {V(115), F(400)}, blocks[0]})},
                      {21, blocks[1]},
                      {41, blocks[2]},
                      {61, blocks[3]},
                      {82, blocks[4]},
                      {102, blocks[5]},
                      {120, {V(115), F(400)}},
                      // The modulation stops only after the end measurement.
                      {121, Join({kPower, stop, {kOff}})},
                  },
                  0, 122);
}

TEST_F(Do160Sequencer, FrequencyModulationNeverSendsItsLastPair)
{
    // The 14 ends are the seconds at which each pair gives way to the next. The starts below are e
    // = 1 followed by the first twelve ends.
    EXPECT_EQ(FrequencyModulationEnds(),
              (std::array<int, 14>{72, 130, 150, 160, 165, 167, 168, 169, 170, 171, 172, 173, 174, 176}));
    SelectOnly(AcPower, CategoryA, {6});
    const int starts[] = {1, 72, 130, 150, 160, 165, 167, 168, 169, 170, 171, 172, 173};
    CACPowerSource().RunModulation(1, 0, 60, 1, 250, true, false);
    std::map<int, Commands> expected;
    // Pair k is recorded for the second it starts in; only pairs 0 to 12 are recorded.
    for (size_t k = 0; k < std::size(starts); ++k) {
        const size_t before = m_fake.Writes().size();
        m_source.RunModulation(2, 115, 400, kFrequencyModulation[k].depth, kFrequencyModulation[k].rate, false, true);
        const auto texts = m_fake.WrittenTexts();
        expected[starts[k]] = Commands(texts.begin() + static_cast<long>(before), texts.end());
    }
    const size_t before = m_fake.Writes().size();
    m_source.RunModulation(0, 115, 400, 0, 0, true, false);
    const auto texts = m_fake.WrittenTexts();
    // Second 174 would start pair 13; it restores the nominal output instead.
    expected[174] = Join({Commands(texts.begin() + static_cast<long>(before), texts.end()), {V(115), F(400)}});
    // ends[12] = 174 is where pair 13 would start. Pair 0's block is read here before this line
    // overwrites it, so second 1 becomes readings, then nominal level, then pair 0.
    expected[1] = Join({kPower, {V(115), F(400)}, expected[1]});
    expected[0] = {V(115), F(400), kOn};
    // e = 175 is the last second and 176 the empty ending tick, hence 177 ticks.
    expected[175] = Join({kPower, {kOff}});

    CACPowerSource().RunModulation(1, 0, 60, 1, 250, true, false);
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 177u);
    ExpectSeconds(ticks, expected, 0, 176);
}

TEST_F(Do160Sequencer, InterruptionRecordsOneAndTwoProgramTheirRamps)
{
    // AC 7 runs 25 seconds plus the ending tick: 26 ticks.
    SelectOnly(AcPower, CategoryA, {7});
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 26u);
    // Records one and two fall in e = 4 and 5. Each is a three-step list whose middle step drops
    // to 0 V or to 57.5 V.
    EXPECT_EQ(ticks[4], ListPulse({"LIST:DWEL 0.005, 0.002000, 0.014000", "VOLT:MODE LIST",
                                   "LIST:VOLT 115.00, 0.00, 115.00", "VOLT:SLEW:MODE LIST",
                                   "LIST:VOLT:SLEW  9.9e+037, 127777.78, 12777.78"}));
    EXPECT_EQ(ticks[5], ListPulse({"LIST:DWEL 0.005, 0.010000, 0.007500", "VOLT:MODE LIST",
                                   "LIST:VOLT 115.00, 57.50, 115.00", "VOLT:SLEW:MODE LIST",
                                   "LIST:VOLT:SLEW  9.9e+037, 5750.00, 23000.00"}));
    // In e = 23 the pulse program is aborted, continuous initiation switched off and the trigger
    // source set back to immediate, all before the nominal level.
    EXPECT_EQ(ticks[23], Join({{"ABORT", "INIT:CONT:SEQ1 0", "TRIG:TRAN:SOUR IMM"}, {V(115), F(400)}}));
    EXPECT_EQ(ticks[24], Join({kPower, {kOff}}));
}

TEST_F(Do160Sequencer, InterruptionRecordsRunByCategory)
{
    // The second of each record 1 to 15, and which categories run it.
    struct Record {
        // e is the second holding the record; runsFor lists the categories that send it.
        int e;
        const char* runsFor; // A, B, E, Z
    };
    const Record records[] = {
        {4, "ABEZ"},  {5, "ABEZ"},  {6, "ABEZ"},  {7, "ABEZ"}, {8, "AEZ"},  {9, "AEZ"},  {10, "AEZ"}, {11, "Z"},
        {13, "ABEZ"}, {14, "ABEZ"}, {15, "ABEZ"}, {16, "AEZ"}, {17, "AEZ"}, {18, "AEZ"}, {19, "Z"},
    };
    // names is indexed by the category value itself, both for the trace and for the runsFor
    // lookup.
    const char names[] = "ABEZ";
    for (int category = CategoryA; category <= CategoryZ; ++category) {
        SCOPED_TRACE(names[category]);
        SelectOnly(AcPower, category, {7});
        const auto ticks = Run();
        ASSERT_EQ(ticks.size(), 26u);
        std::map<int, bool> runs;
        // A record runs when its letter string holds the category's letter. So record e = 11 runs
        // only for Z, and e = 8 to 10 for A, E and Z.
        for (const Record& record : records)
            runs[record.e] = std::string(record.runsFor).find(names[category]) != std::string::npos;
        for (int e = 2; e <= 22; ++e) {
            // Seconds without a record, e = 12 among them, must be empty.
            const bool expected = runs.count(e) && runs[e];
            EXPECT_EQ(!ticks[static_cast<size_t>(e)].empty(), expected) << "e = " << e;
            if (expected) {
                // Each record that runs begins as a list pulse, with "TRIG:TRAN:SOUR BUS".
                EXPECT_EQ(ticks[static_cast<size_t>(e)].front(), "TRIG:TRAN:SOUR BUS") << "e = " << e;
            }
        }
        // The caption shows a skipped record as nothing.
        EXPECT_EQ(m_sequencer->SubStepText(16), "");
    }
}

TEST_F(Do160Sequencer, NormalSurgePulsesEveryFiveSeconds)
{
    // From e = 300 to 325 the pulses alternate every five seconds between 160 V and 60 V, each
    // held 30 ms. e = 330 restores nominal, and nothing else is sent from e = 2.
    SelectOnly(AcPower, CategoryA, {8});
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 333u);
    ExpectSeconds(ticks,
                  {
                      {300, SurgePulse("0.030000", "160.000")},
                      {305, SurgePulse("0.030000", "60.000")},
                      {310, SurgePulse("0.030000", "160.000")},
                      {315, SurgePulse("0.030000", "60.000")},
                      {320, SurgePulse("0.030000", "160.000")},
                      {325, SurgePulse("0.030000", "60.000")},
                      {330, {V(115), F(400)}},
                  },
                  2, 330);
}

TEST_F(Do160Sequencer, AbnormalSurgeAndUnderVoltageSteps)
{
    SelectOnly(AcPower, CategoryA, {12, 13});
    const auto ticks = Run();
    // Item 12 takes 129 ticks and item 13 takes 124, plus the ending tick.
    ASSERT_EQ(ticks.size(), 129u + 124u + 1u);
    // Item 12 drops to 60 V at e = 61 and returns to nominal at e = 68.
    ExpectSeconds(ticks, {{61, {V(60), F(400)}}, {68, {V(115), F(400)}}, {127, {V(115), F(400)}}}, 2, 127);
    // The slice re-bases e on item 13's first second, so its e = 0 is tick 129.
    const std::vector<Commands> surge(ticks.begin() + 129, ticks.end());
    // Item 13 surges to 180 V for 100 ms in e = 61, holds 148 V in e = 62 and is back at nominal
    // in e = 63.
    ExpectSeconds(surge,
                  {
                      {0, {V(115), F(400), kOn}},
                      {1, Join({kPower, {V(115), F(400)}})},
                      {61, SurgePulse("0.100000", "180.000")},
                      {62, {V(148), F(400)}},
                      {63, {V(115), F(400)}},
                      {122, {V(115), F(400)}},
                  },
                  0, 122);
}

TEST_F(Do160Sequencer, DcSurgeCategoryZ)
{
    // DC with category value 2, which the sequencer reads as Z.
    SelectOnly(DcPower, 2, {5});
    EXPECT_EQ(m_sequencer->GetCategory(), CategoryZ);
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 393u);
    // High pulses go to 50 V for 50 ms and low pulses to 12 V for 30 ms, each a single pulse in a
    // one-second period.
    const Commands high = DcPulse(1, "   27.500", "   50.000", "1.000000", "0.050000");
    const Commands low = DcPulse(1, "   27.500", "   12.000", "1.000000", "0.030000");
    // e = 0 couples DC, zeroes the AC voltage, sets the 27.5 V offset and switches on. Pulses
    // alternate every five seconds from e = 301, each followed a second later by the offset set
    // again. The last second zeroes the offset and couples AC before switching off.
    ExpectSeconds(ticks,
                  {
                      {0, {"Outp:Coup dc", V(0), Offset(27.5), kOn}},
                      {1, Join({kPower, {Offset(27.5)}})},
                      {301, high}, {302, {Offset(27.5)}}, {306, low}, {307, {Offset(27.5)}},
                      {311, high}, {312, {Offset(27.5)}}, {316, low}, {317, {Offset(27.5)}},
                      {321, high}, {322, {Offset(27.5)}}, {326, low}, {327, {Offset(27.5)}},
                      {390, {Offset(27.5)}},
                      {391, Join({kPower, {Offset(0), "Outp:Coup ac", kOff}})},
                  },
                  0, 392);
}

TEST_F(Do160Sequencer, DcInterruptionCategoryA)
{
    // e = 61 sends three pulses to 0 V, 0.25 s apart and 0.2 s wide. The offset is set again at e
    // = 65, and *RST precedes output off in the last second. e = 0 is not checked.
    SelectOnly(DcPower, CategoryA, {4});
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 127u);
    ExpectSeconds(ticks,
                  {
                      {1, Join({kPower, {Offset(27.5)}})},
                      {61, DcPulse(3, "   27.500", "    0.000", "0.250000", "0.200000")},
                      {65, {Offset(27.5)}},
                      {124, {Offset(27.5)}},
                      {125, Join({kPower, {"*RST", kOff}})},
                  },
                  1, 125);
}

TEST_F(Do160Sequencer, EngineStartingRampsFromTenVolts)
{
    SelectOnly(DcPower, CategoryA, {6});
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 113u);
    // The offset slew is made immediate before each jump, to 10 V and back to 27.5 V; the ramp
    // seconds send only the level.
    std::map<int, Commands> expected = {
        {1, Join({kPower, {kImmediateSlew, Offset(27.5)}})},
        {6, {kImmediateSlew, "volt:offset    10.000"}},
        {51, {kImmediateSlew, Offset(27.5)}},
        {110, {Offset(27.5)}},
        {111, Join({kPower, {Offset(0), kOff}})},
    };
    const char* ramp[] = {"10.000", "10.150", "10.300", "10.450", "10.600", "10.750", "10.900", "11.050",
                          "11.200", "11.350", "11.500", "11.650", "11.800", "11.950", "12.100", "12.250",
                          "12.400", "12.550", "12.700", "12.850", "13.000", "13.150", "13.300", "13.450",
                          "13.600", "13.750", "13.900", "14.050", "14.200", "14.350"};
    // The ramp rises 0.15 V a second, from 10 V at e = 21 to 14.35 V at e = 50: 30 seconds, 30
    // entries.
    for (int e = 21; e <= 50; ++e)
        expected[e] = {std::string("volt:offset    ") + ramp[e - 21]};
    ExpectSeconds(ticks, expected, 1, 111);
}

TEST_F(Do160Sequencer, DcTestsWithoutDcOffsetOnlySwitchTheOutput)
{
    // With no capability bits set, the DC test has no offset to drive: it switches the output on
    // at 0 V, reads power and switches off.
    m_source.SetCapabilities(0);
    SelectOnly(DcPower, CategoryA, {6});
    const auto ticks = Run();
    ExpectSeconds(ticks, {{0, {V(0), kOn}}, {1, kPower}, {111, Join({kPower, {kOff}})}}, 0, 112);
}

TEST_F(Do160Sequencer, AutomaticJudgementComparesTheInputPower)
{
    struct Case {
        const char* start;
        const char* end;
        bool pass;
    };
    // The criterion is 5 percent with a 10 W minimum. 100 to 96 W is 4 percent and passes, 94 W is
    // 6 percent and fails. 105 W is exactly 5 percent and still passes, while 8 W fails for being
    // under the minimum even though unchanged.
    const Case cases[] = {{"100", "96", true}, {"100", "94", false}, {"100", "105", true}, {"8", "8", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " W then " + c.end + " W");
        SelectOnly(AcPower, CategoryA, {7});
        // Queued answers replace earlier ones: five start readings, one per kPower query, then the
        // end reading.
        m_fake.ClearAnswers("Meas:Power:AC?");
        for (int i = 0; i < 5; ++i)
            m_fake.Answer("Meas:Power:AC?", c.start);
        m_fake.Answer("Meas:Power:AC?", c.end);
        Run();
        EXPECT_DOUBLE_EQ(m_sequencer->GetStartPower(), TextToDouble(c.start));
        EXPECT_DOUBLE_EQ(m_sequencer->GetEndPower(), TextToDouble(c.end));
        EXPECT_EQ(m_sequencer->GetResult(7), c.pass);
    }
    // Checked directly: a 5 percent change at 100 W passes, while unchanged power below 10 W
    // fails.
    EXPECT_TRUE(CDo160Sequencer::PowerWithinCriteria(100, 95, 5, 10));
    EXPECT_FALSE(CDo160Sequencer::PowerWithinCriteria(9.99, 9.99, 5, 10));
}

TEST_F(Do160Sequencer, ManualJudgementAsksWithTheStatusName)
{
    m_sequencer->SetAutomatic(false);
    SelectOnly(AcPower, CategoryA, {2, 7});
    // Answers are consumed in order: No for AC 2, which ends first, then Yes for AC 7.
    m_prompt.QueueAnswer(PromptAnswer::No);
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    const auto ticks = Run();
    ASSERT_EQ(m_prompt.Messages().size(), 2u);
    // The prompt names the test as the sequencer spells it, and the text is compared verbatim.
    EXPECT_EQ(m_prompt.Messages()[0].text, "The Emergency Maximum Vltage & Frequence is done, Did the test pass?");
    EXPECT_EQ(m_prompt.Messages()[0].icon, PromptIcon::Question);
    EXPECT_EQ(m_prompt.Messages()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(m_prompt.Messages()[1].text, "The Momentary Power Interruption is done, Did the test pass?");
    // After the last answer the sequencer is no longer waiting.
    EXPECT_FALSE(m_sequencer->IsWaiting());
    // No power readings in manual mode.
    for (const Commands& tick : ticks)
        EXPECT_EQ(std::count(tick.begin(), tick.end(), "Meas:Power:AC?"), 0);
    EXPECT_FALSE(m_sequencer->GetResult(2));
    EXPECT_TRUE(m_sequencer->GetResult(7));
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Result: 1 item PASS, 1 item FAIL");
}

TEST_F(Do160Sequencer, CommunicationFailureEndsTheTestAndTheRunGoesOn)
{
    struct Case {
        const char* failing; // the command whose transfer fails
        int item;
        size_t failTick;    // the tick (from 1) in which it fails
        Commands failSends; // what that tick sent before the failure, then the probe
    };
    const Case cases[] = {
        // The first write of the interruption's pulse.
        {"TRIG:TRAN:SOUR BUS", 7, 5, {"OUTP:STAT?"}},
        // A setter whose command did not reach the source: the test is not at its level.
        {"volt   134.000", 10, 2, Join({kPower, {"OUTP:STAT?"}})},
        // The first second's output switch.
        {"OUTP:STAT 1", 10, 1, {V(115), F(400), "OUTP:STAT?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        m_host.reports.clear();
        // The probe after a failure gets "1", so the source is still there and only the failing
        // test ends.
        m_fake.SetAnswer("OUTP:STAT?", "1");
        SelectOnly(AcPower, CategoryA, {c.item, 11});
        m_fake.FailCommand(c.failing, 12, "device timeout");
        const auto ticks = Run();
        // The failing test ends in that tick; AC 11 then runs its full 302 seconds.
        ASSERT_EQ(ticks.size(), c.failTick + 302u + 1u);
        // The failing tick's sends stop at the failed command, which is not among the written
        // texts, and end with the "OUTP:STAT?" probe.
        EXPECT_EQ(ticks[c.failTick - 1], c.failSends);
        // Only the failure itself is reported, not the probe.
        ASSERT_EQ(m_host.reports.size(), 1u);
        EXPECT_EQ(m_host.reports[0].context, "Failed to read instrument state:");
        EXPECT_EQ(m_host.reports[0].message, "device timeout");
        EXPECT_EQ(m_sequencer->GetState(c.item), ItemDone);
        EXPECT_FALSE(m_sequencer->GetResult(c.item));
        EXPECT_TRUE(m_sequencer->HasFailed(c.item));
        EXPECT_EQ(m_sequencer->GetFailureText(c.item), "device timeout");
        // Its end is the failure's second, never before its start.
        EXPECT_EQ(SecondOf(m_sequencer->GetEndTime(c.item)), static_cast<long>(c.failTick));
        EXPECT_LE(SecondOf(m_sequencer->GetStartTime(c.item)), SecondOf(m_sequencer->GetEndTime(c.item)));
        // The tick after the failure is AC 11's first second.
        EXPECT_EQ(ticks[c.failTick], (Commands{V(115), F(400), kOn}));
        EXPECT_EQ(m_sequencer->GetState(11), ItemDone);
        EXPECT_TRUE(m_sequencer->GetResult(11));
        // The probe answered, so the source is not lost.
        EXPECT_FALSE(m_sequencer->IsSourceLost());
        EXPECT_EQ(m_sequencer->ItemStatusText(), "Result: 1 item PASS, 1 item FAIL");
    }
}

TEST_F(Do160Sequencer, ASourceThatNoLongerAnswersEndsTheRun)
{
    // Both the pulse's first write and the probe fail, so the run ends in AC 7's fifth tick.
    SelectOnly(AcPower, CategoryA, {7, 10, 11});
    m_fake.FailCommand("TRIG:TRAN:SOUR BUS", 12, "device timeout");
    m_fake.FailCommand("OUTP:STAT?", 12, "device timeout");
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_TRUE(m_sequencer->IsSourceLost());
    ASSERT_EQ(m_host.reports.size(), 1u); // the failure, not the probe
    EXPECT_EQ(m_sequencer->ItemResultText(7), "FAIL");
    EXPECT_EQ(SecondOf(m_sequencer->GetEndTime(7)), 5);
    for (int item : {10, 11}) {
        EXPECT_EQ(m_sequencer->ItemResultText(item), "NOT RUN");
        EXPECT_FALSE(m_sequencer->HasStarted(item));
        EXPECT_FALSE(m_sequencer->HasEnded(item));
    }
    EXPECT_EQ(m_sequencer->ItemResultText(12), "NONE"); // not selected
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Result: 1 item FAIL");
    EXPECT_TRUE(m_sequencer->Tick()); // an ended run stays ended
}

TEST_F(Do160Sequencer, StopMarksTheTestInProgressAndSendsNothing)
{
    SelectOnly(AcPower, CategoryA, {10, 11});
    EXPECT_EQ(m_sequencer->ItemResultText(10), "NONE"); // before the run
    // Run(5) leaves AC 10 running, with its start at second 2.
    Run(5);
    EXPECT_EQ(m_sequencer->ItemResultText(10), "RUNNING");
    const size_t before = m_fake.Writes().size();
    SetClockSecond(6);
    // Stopping writes nothing to the source and records the stop second as the item's end.
    m_sequencer->StopRun();
    EXPECT_EQ(m_fake.Writes().size(), before);
    EXPECT_TRUE(m_sequencer->IsRunStopped());
    EXPECT_EQ(m_sequencer->ItemResultText(10), "STOPPED");
    EXPECT_EQ(SecondOf(m_sequencer->GetStartTime(10)), 2);
    EXPECT_EQ(SecondOf(m_sequencer->GetEndTime(10)), 6);
    EXPECT_EQ(m_sequencer->ItemResultText(11), "NOT RUN");
    // A stopped item counts as neither PASS nor FAIL, so with no other results the text reads "no
    // testing".
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Testing result: no testing");
    // Ticks after a stop send nothing.
    EXPECT_TRUE(m_sequencer->Tick());
    EXPECT_EQ(m_fake.Writes().size(), before);
    // The next run starts afresh.
    m_sequencer->ResetRun();
    EXPECT_EQ(m_sequencer->ItemResultText(10), "NONE");
    EXPECT_FALSE(m_sequencer->WasStopped(10));
}

TEST_F(Do160Sequencer, TheRecordHasALineAsEachTestEnds)
{
    ScopedWorkingDirectory folder;
    // The record opens run.txt in the scoped folder; once added as an observer it hears of each
    // run event.
    CDo160RunRecord record("run.txt");
    ASSERT_TRUE(record.IsOpen()) << record.Error();
    m_sequencer->AddObserver(&record);
    // Rereads the whole file on every call, so each check sees only what has reached the disk.
    const auto lines = [] {
        std::ifstream in("run.txt");
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    // Continues from the sequencer's elapsed count and sets the clock before each Tick, so seconds
    // are neither repeated nor skipped between calls.
    const auto tickTo = [this](int last) {
        for (int second = static_cast<int>(m_sequencer->GetElapsedSeconds()) + 1; second <= last; ++second) {
            SetClockSecond(second);
            m_sequencer->Tick();
        }
    };
    SelectOnly(AcPower, CategoryA, {7, 10, 11});
    m_fake.SetAnswer("OUTP:STAT?", "1");
    // The probe answers "1", so only AC 7 fails and the run goes on.
    m_fake.FailCommand("TRIG:TRAN:SOUR BUS", 12, "device timeout");
    tickTo(1);
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "Run started June/16/2026 12:00:01: Power Type: AC, Category: A, Test mode: Automatic Testing"});
    tickTo(5);
    // On the disk as soon as the test has ended, before the run goes on.
    EXPECT_EQ(lines().back(),
              "AC 7 Momentary Power Interruption: FAIL, started 12:00:02, ended 12:00:05, failure: device timeout");
    tickTo(7);
    SetClockSecond(8);
    m_sequencer->StopRun();
    // On a stop the record gets a line for the stopped test with its stop time, one line for each
    // test not run, and the run's end with the result text.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Run started June/16/2026 12:00:01: Power Type: AC, Category: A, Test mode: Automatic Testing",
                           "AC 7 Momentary Power Interruption: FAIL, started 12:00:02, ended 12:00:05, failure: device "
                           "timeout",
                           "AC 10 Maximum Voltage Steady State: STOPPED, started 12:00:07, stopped 12:00:08",
                           "AC 11 Minimum Voltage Steady State: NOT RUN",
                           "Run stopped June/16/2026 12:00:08: Result: 1 item FAIL",
                       }));
    // The observer is removed before the record is checked, so no further events reach it.
    m_sequencer->RemoveObserver(&record);
    EXPECT_TRUE(record.Error().empty());
    std::string error;
    // CheckWritablePath reports the path followed by the system's error text; this folder does not
    // exist in the fresh working directory.
    EXPECT_FALSE(CheckWritablePath("no-such-folder/r.pdf", error));
    EXPECT_EQ(error, "no-such-folder/r.pdf: No such file or directory");
    EXPECT_TRUE(CheckWritablePath("r.pdf", error));
    EXPECT_FALSE(std::ifstream("r.pdf").good()); // the check leaves nothing behind
    EXPECT_TRUE(CheckWritablePath("run.txt", error));
    EXPECT_EQ(lines().size(), 5u); // nor empties a file that was there
}

TEST_F(Do160Sequencer, NothingSelectedEndsAtTheFirstTick)
{
    // An empty selection estimates zero seconds and ends the run in its first tick, which sends
    // nothing.
    SelectOnly(AcPower, CategoryA, {});
    EXPECT_EQ(m_sequencer->GetEstimatedSeconds(), 0);
    const auto ticks = Run();
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_TRUE(ticks[0].empty());
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Testing result: no testing");
}

TEST_F(Do160Sequencer, EstimatesAndTheirClockTexts)
{
    struct Case {
        int powerType;
        std::vector<int> items;
        int seconds;
        const char* text;
    };
    // Estimates are seconds summed over the selected items. For example, 8720 s is 2 h 25 min 20
    // s, shown as "2:25:20".
    const Case cases[] = {
        {AcPower, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}, 8720, "2:25:20"},
        {DcPower, {1, 2, 3, 4, 5, 6}, 6036, "1:40:36"},
        {AcPower, {7}, 25, "0:00:25"},
        {AcPower, {}, 0, "0:00:00"},
    };
    for (const Case& c : cases) {
        SelectOnly(c.powerType, CategoryA, c.items);
        EXPECT_EQ(m_sequencer->GetEstimatedSeconds(), c.seconds);
        // Before a run, the remaining estimate equals the whole estimate.
        EXPECT_EQ(m_sequencer->GetRemainingEstimate(), c.seconds);
        EXPECT_EQ(FormatRunTime(c.seconds), c.text);
    }
    // Hours of the day: a count beyond 24 hours wraps.
    EXPECT_EQ(FormatRunTime(90061), "1:01:01");
}

TEST_F(Do160Sequencer, ResultSummaryTexts)
{
    struct Case {
        int pass;
        int fail;
        const char* text;
    };
    // A count of one takes "item" and any other count "items". A zero count leaves its part out,
    // and when both are zero the text is "Testing result: no testing" whatever the prefix.
    const Case cases[] = {
        {2, 3, "Result: 2 items PASS, 3 items FAIL"}, {2, 0, "Result: 2 items PASS"},
        {2, 1, "Result: 2 items PASS, 1 item FAIL"},  {1, 0, "Result: 1 item PASS"},
        {1, 1, "Result: 1 item PASS, 1 item FAIL"},   {1, 2, "Result: 1 item PASS, 2 items FAIL"},
        {0, 2, "Result: 2 items FAIL"},               {0, 1, "Result: 1 item FAIL"},
        {0, 0, "Testing result: no testing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDo160Sequencer::ResultText("Result:", c.pass, c.fail), c.text);
    // Otherwise the prefix is used as given.
    EXPECT_EQ(CDo160Sequencer::ResultText("Testing result:", 3, 1), "Testing result: 3 items PASS, 1 item FAIL");
}

TEST_F(Do160Sequencer, SelectionSurvivesResetsAndPowerTypeChanges)
{
    SelectOnly(AcPower, CategoryE, {3});
    // SetPowerType returns false for the type already set and for the invalid value 5, and true
    // only when the type changes.
    EXPECT_FALSE(m_sequencer->SetPowerType(AcPower));
    EXPECT_FALSE(m_sequencer->SetPowerType(5));
    EXPECT_TRUE(m_sequencer->SetPowerType(DcPower));
    // The DC list has seven entries, its last the engine-starting test, and no DC item is current
    // after the switch.
    EXPECT_EQ(m_sequencer->ItemNames().size(), 7u);
    EXPECT_EQ(m_sequencer->ItemNames()[6], "Engine Starting Under Voltage");
    EXPECT_EQ(m_sequencer->GetCurrentItem(), CDo160Sequencer::kDcNone);
    // Switching back keeps the AC selection: item 3 is pending with its full 1802 seconds, and
    // item 4 is off.
    EXPECT_TRUE(m_sequencer->SetPowerType(AcPower));
    EXPECT_EQ(m_sequencer->GetState(3), ItemPending);
    EXPECT_EQ(m_sequencer->GetState(4), ItemOff);
    EXPECT_EQ(m_sequencer->GetRemaining(3), 1802);
    m_sequencer->SelectFirstPendingItem();
    EXPECT_EQ(m_sequencer->GetCurrentItem(), 3);
    // With the run not started, the status text is the current item's name.
    EXPECT_EQ(m_sequencer->ItemStatusText(), "Minimum Voltage & Frequency");
    // Headings and indexes outside the catalogue are not selectable.
    m_sequencer->SetItemSelected(9, true);
    m_sequencer->SetItemSelected(40, true);
    // Item 9 is a heading in the AC list and 40 is past its end, so neither becomes selected.
    EXPECT_EQ(m_sequencer->GetState(9), ItemOff);
}

TEST_F(Do160Sequencer, CaptionValuesFollowTheSubStep)
{
    SelectOnly(AcPower, CategoryA, {13});
    // Sixty-two ticks cover e = 0 to 61, so the caption reads the values of the sub-step reached
    // by then.
    for (int tick = 0; tick < 62; ++tick)
        m_sequencer->Tick();
    // e = 62 is next: the 180 V surge ran.
    EXPECT_EQ(m_sequencer->SubStepText(17), " Surge Volt : 148.0 V, Surge Time : 1000.0 msec");
    // Selecting again resets the run, so the caption goes back to the first step's settings.
    SelectOnly(AcPower, CategoryA, {13});
    EXPECT_EQ(m_sequencer->SubStepText(17), " Setting Volt : 115.0 V, Frequency : 400.0 Hz");
    SelectOnly(AcPower, CategoryZ, {7});
    for (int tick = 0; tick < 12; ++tick)
        m_sequencer->Tick();
    EXPECT_EQ(m_sequencer->SubStepText(16), "T1: 1000.0 msec, T2: 20.0 msec, T3:  5.0 msec, VMIN:0");
    // An index with no caption gives an empty text.
    EXPECT_EQ(m_sequencer->SubStepText(99), "");
    SelectOnly(DcPower, CategoryB, {6, 2});
    // After one tick of DC category B with items 6 and 2, the values are read back by index; index
    // 0 reads 0.
    m_sequencer->Tick();
    EXPECT_DOUBLE_EQ(m_sequencer->CurrentValue(13), 24.8);
    EXPECT_DOUBLE_EQ(m_sequencer->CurrentValue(14), 1801);
    EXPECT_DOUBLE_EQ(m_sequencer->CurrentValue(15), 27.5);
    EXPECT_DOUBLE_EQ(m_sequencer->CurrentValue(0), 0);
}

TEST_F(Do160Sequencer, CaptionsByPowerTypeAndItem)
{
    struct Case {
        int powerType;
        int category;
        int item;
        int ticks; // run before reading the caption
        const char* caption;
    };
    // Each caption is read after the given number of ticks and compared verbatim. Once AC 7 has
    // run all 26 ticks, or DC 4 its 127, the caption falls back to the plain heading with no
    // values.
    const Case cases[] = {
        {AcPower, CategoryA, 1, 1, "DO-160 Testing : Voltage = 122.00 V, Frequency =  420.00 Hz "},
        {AcPower, CategoryA, 5, 22, "DO-160 Testing : Voltage = 115.0 +  0.18 V rms, Frequency = 400.0 +  1.7 Hz "},
        {AcPower, CategoryA, 6, 2, "DO-160 Testing : Mudulation Amplitude =  4.90 Hz, Repetition rate = 0.014 Hz "},
        {AcPower, CategoryA, 7, 5, "DO-160 Testing : T1: 10.0 msec, T2: 20.0 msec, T3:  5.0 msec, VMIN:50"},
        {AcPower, CategoryA, 8, 301, "DO-160 Testing : during =   0.0 sec, Voltage = 160.0 Volt RMS "},
        {AcPower, CategoryA, 12, 62, "DO-160 Testing : Voltage = 60.00 V, Frequency = 400.00 Hz "},
        {AcPower, CategoryA, 13, 1, "DO-160 Testing :  Setting Volt : 115.0 V, Frequency : 400.0 Hz"},
        {AcPower, CategoryA, 7, 26, "RCTA / DO-160 AC Testing"},
        {DcPower, CategoryB, 3, 2, "DO-160 DC Testing : Voltage =  20.0 V, Time =  1800 seconds "},
        {DcPower, CategoryA, 6, 23, "DO-160 DC Testing : Voltage = 10.30 V, Time =   89 seconds "},
        {DcPower, CategoryA, 4, 127, "DO-160 DC Testing"},
    };
    for (const Case& c : cases) {
        SelectOnly(c.powerType, c.category, {c.item});
        for (int tick = 0; tick < c.ticks; ++tick)
            m_sequencer->Tick();
        EXPECT_EQ(Do160Caption(*m_sequencer), c.caption) << c.item << " after " << c.ticks;
    }
}

TEST_F(Do160Sequencer, TheRunsChangesArePutBackInASafeOrder)
{
    // The nine queries SaveOutputState sends, in this order.
    const Commands saveQueries = {"OUTP:STAT?", "Volt?",  "Freq?",        "Volt:Slew?",       "Freq:slew?",
                                  "FUNC?",      "outp:coup?", "Volt:Offset?", "Volt:Offset:Slew?"};
    // Every program stopped, the output off and without offset before the
    // coupling changes.
    const Commands safe = {"ABORT",         "VOLT:MODE FIX",      "VOLT:SLEW:MODE FIX", "FREQ:MODE FIX",
                           "FREQ:SLEW:MODE FIX", "VOLT:OFFS:MODE FIX", "VOLT:OFFS:SLEW:MODE FIX", "FUNC:MODE FIX",
                           kOff,            Offset(0)};
    struct Case {
        const char* name;
        std::map<std::string, std::string> answers;
        bool ticked;         // a run second went to the source between save and restore
        const char* failing; // a transfer that fails, or nullptr
        Commands restore;
        size_t reports;
    };
    const std::map<std::string, std::string> acOn = {
        {"OUTP:STAT?", "1"}, {"Volt?", "120"},       {"Freq?", "60"},         {"Volt:Slew?", "9.9e37"},
        {"Freq:slew?", "50"}, {"FUNC?", "SINUSOID"}, {"outp:coup?", "AC"},    {"Volt:Offset?", "0"},
        {"Volt:Offset:Slew?", "9.9e37"}};
    auto dcOn = acOn;
    dcOn["outp:coup?"] = "DC";
    dcOn["Volt:Offset?"] = "5";
    // When nothing ran between save and restore, the restore sends nothing.
    const Case cases[] = {
        {"nothing ran", acOn, false, nullptr, {}, 0},
        {"AC output on",
         acOn,
         true,
         nullptr,
         Join({safe,
               {"Outp:Coup ac", "Func SINUSOID", V(120), F(60), "volt:Slew   9.9e+37", "Freq:Slew        50",
                kImmediateSlew, kOn}}),
         0},
        {"DC output with offset",
         dcOn,
         true,
         nullptr,
         Join({safe,
               {"Outp:Coup dc", "Func SINUSOID", V(120), F(60), "volt:Slew   9.9e+37", "Freq:Slew        50",
                kImmediateSlew, Offset(5), kOn}}),
         0},
        // Nothing known to put back: the output is only left safe.
        {"save failed", acOn, true, "FUNC?", safe, 1},
        // The first transfer that fails ends it, reported once.
        {"source stops answering", acOn, true, "OUTP:STAT 0", Commands(safe.begin(), safe.begin() + 8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.reports.clear();
        for (const auto& [command, reply] : c.answers)
            m_fake.SetAnswer(command, reply);
        // A "FUNC?" failure has to be armed before the save. The others are armed after the tick,
        // so the run second itself still goes through.
        if (c.failing && std::string(c.failing) == "FUNC?")
            m_fake.FailCommand(c.failing, 12, "device timeout");
        size_t before = m_fake.Writes().size();
        m_sequencer->SaveOutputState();
        auto texts = m_fake.WrittenTexts();
        // A failed query does not show among the written texts, so the save list would differ and
        // is not compared.
        if (!c.failing || std::string(c.failing) != "FUNC?") {
            EXPECT_EQ(Commands(texts.begin() + static_cast<long>(before), texts.end()), saveQueries);
        }
        if (c.ticked) {
            // The first second of a DC test: DC coupling, 27.5 V offset, output on.
            SelectOnly(DcPower, CategoryA, {1});
            m_sequencer->Tick();
        }
        if (c.failing && std::string(c.failing) != "FUNC?")
            m_fake.FailCommand(c.failing, 12, "device timeout");
        before = m_fake.Writes().size();
        m_sequencer->RestoreOutputState();
        texts = m_fake.WrittenTexts();
        // Restore first makes the output safe. It then sets coupling before function, levels and
        // slews, sets the offset after the slews, and switches the output on last. When the save
        // failed only the safe part is sent. When "OUTP:STAT 0" fails, the eight commands before
        // it are all that appear.
        EXPECT_EQ(Commands(texts.begin() + static_cast<long>(before), texts.end()), c.restore);
        EXPECT_EQ(m_host.reports.size(), c.reports);
        // Put back once: a second close has nothing more to do.
        before = m_fake.Writes().size();
        // In failing cases the second restore is not called, and the check only confirms that
        // nothing more was written.
        if (!c.failing) {
            m_sequencer->RestoreOutputState();
        }
        EXPECT_EQ(m_fake.Writes().size(), before);
    }
    // Destroying the sequencer releases the print host that the fixture's host held from the
    // start.
    m_sequencer.reset();
    EXPECT_FALSE(m_host.printHost);
}

} // namespace
