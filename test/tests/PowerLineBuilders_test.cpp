// The power-line test builders: their lists, the profile entries that
// remember their parameters, the questions asked first and the display
// selection they set. The ring generator's coupling check runs against the
// emulator behind the fake GPIB library.
#include "tests/PowerLineBuilders.h"

#include <gtest/gtest.h>

#include <functional>

#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Profile.h"
#include "platform/SharedLibrary.h"
#include "ui/mainview/MeasurementModel.h"
#include "TestBuildPaths.h"

namespace {

// ExpectValues matches this value exactly instead of within a tolerance.
constexpr double kImmediate = 9.9e37;

// One builder call with the lists it should yield. An empty dc or freqs list means that list stays
// empty, and a measurementStep of -1 means no step is measured.
struct ListCase {
    const char* name;
    std::function<GeneratedTransient()> build;
    std::vector<double> volts;
    std::vector<double> durations;
    std::vector<double> slews;
    std::vector<double> dc;
    std::vector<double> freqs;
    int measurementStep;
};

// The sizes must agree first, because the ASSERT only leaves this helper. Values use a relative
// tolerance of 1e-12 plus 1e-15, so an expected 0 passes only within 1e-15.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == kImmediate)
            EXPECT_EQ(actual[i], kImmediate) << what << " " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], std::abs(expected[i]) * 1e-12 + 1e-15) << what << " " << i;
    }
}

TEST(PowerLineBuilders, ListsOfEachBuilder)
{
    SurgeSagParams surge; // 60 V, 0.2 / 3 / 0.2 s
    SurgeSagParams noRamp = surge;
    // With both ramps at 0, the expected lists show 1e-6 s in their place: the second duration
    // becomes 3 + 1e-6, and both slews are 60 V over 1e-6 s.
    noRamp.t1 = 0;
    noRamp.t3 = 0;
    // Swell from 115 V to 200 V at 400 Hz: two cycles are 0.005 s, the slews are 85 V / 0.5 s =
    // 170 and 85 V / 0.25 s = 340, and the middle duration is t1 + t2 = 1.5.
    SurgeSagParams swell{200, 0.5, 1, 0.25};
    DropoutParams dropout; // 1 cycle to 0 V at 90 degrees, measured at its start
    // At 50 Hz the lead-in is two cycles plus 270 degrees, 0.04 + 0.015 = 0.055 s, and 2.5 cycles
    // are 0.05 s; measuring at the end makes the third step the measured one.
    DropoutParams dropoutEnd{2.5, 40, 270, DROPOUT_TRIGGER_END};
    DropoutParams dropoutNone{1, 0, 0, DROPOUT_TRIGGER_NONE};
    // Inrush at 50 Hz: two cycles plus 45 degrees give 0.04 + 0.0025 = 0.0425 s before the 3 s at
    // 230 V.
    InrushParams inrush{230, 45};
    RingGeneratorParams ring; // 80 Vrms at 20 Hz on 48 V, 0.01 s on and off
    // The on time is 2 s and the off time 4 s. The expected lists put the 0 V off period first,
    // with the DC level and frequency repeated on both steps.
    RingGeneratorParams ringLong{90, 16.7, 52, 2, 4};
    // Surge at 60 Hz: the first step is two cycles, 1/30 s, and the third is t2 plus two cycles.
    // The second spans t1 + t2 = 3.2 s, and each ramp slews 60 V in 0.2 s, 300 V/s.
    const ListCase cases[] = {
        {"surge/sag 120 V 60 Hz to 60 V", [&] { return BuildSurgeSag(120, 60, surge); },
         {120, 60, 120}, {1.0 / 30, 3.2, 1.0 / 30 + 3}, {kImmediate, 300, 300}, {}, {}, 2},
        {"surge/sag with ramps of 0", [&] { return BuildSurgeSag(120, 60, noRamp); },
         {120, 60, 120}, {1.0 / 30, 3 + 1e-6, 1.0 / 30 + 3}, {kImmediate, 60 / 1e-6, 60 / 1e-6}, {}, {}, 2},
        {"swell above V: slews are positive", [&] { return BuildSurgeSag(115, 400, swell); },
         {115, 200, 115}, {0.005, 1.5, 1.005}, {kImmediate, 170, 340}, {}, {}, 2},
        {"dropout 400 Hz 90 degrees 1 cycle", [&] { return BuildDropout(115, 400, dropout); },
         {115, 0, 115}, {5.625e-3, 2.5e-3, 5.625e-3}, {kImmediate, kImmediate, kImmediate}, {}, {}, 2},
        {"dropout measured at its end", [&] { return BuildDropout(120, 50, dropoutEnd); },
         {120, 40, 120}, {0.055, 0.05, 0.055}, {kImmediate, kImmediate, kImmediate}, {}, {}, 3},
        {"dropout without a measurement", [&] { return BuildDropout(120, 60, dropoutNone); },
         {120, 0, 120}, {2.0 / 60, 1.0 / 60, 2.0 / 60}, {kImmediate, kImmediate, kImmediate}, {}, {}, -1},
        {"inrush 230 V at 45 degrees, 50 Hz", [&] { return BuildInrush(50, inrush); },
         {0, 230}, {0.0425, 3}, {kImmediate, kImmediate}, {}, {}, 2},
        {"ring generator defaults", [&] { return BuildRingGenerator(ring); },
         {0, 80}, {0.01, 0.01}, {kImmediate, kImmediate}, {48, 48}, {20, 20}, 1},
        {"ring generator: off time first", [&] { return BuildRingGenerator(ringLong); },
         {0, 90}, {4, 2}, {kImmediate, kImmediate}, {52, 52}, {16.7, 16.7}, 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GeneratedTransient list = c.build();
        EXPECT_EQ(list.Count(), static_cast<int>(c.volts.size()));
        ExpectValues(list.volts, c.volts, "volts");
        ExpectValues(list.durations, c.durations, "durations");
        ExpectValues(list.slews, c.slews, "slews");
        ExpectValues(list.dc, c.dc, "dc");
        ExpectValues(list.freqs, c.freqs, "freqs");
        EXPECT_EQ(list.measurementStep, c.measurementStep);
        EXPECT_EQ(list.Dc() == nullptr, c.dc.empty());
        EXPECT_EQ(list.Freqs() == nullptr, c.freqs.empty());
    }
}

// ---- profile entries ----

class RecordingProfile : public MemoryProfile {
public:
    // Reads a whole section of MemoryProfile's stored map, so a test sees every key written and no
    // others; asking for an absent section creates it empty.
    const std::map<std::string, std::string>& Section(const std::string& name) { return m_sections[name]; }
};

TEST(PowerLineBuilders, ParametersAreWrittenInTheirFormats)
{
    RecordingProfile profile;
    SurgeSagParams{60, 0.2, 3, 1.0 / 3}.Save(profile);
    DropoutParams{12.5, 0, 123.456789, DROPOUT_TRIGGER_END}.Save(profile);
    InrushParams{120.9, 89.99}.Save(profile);
    RingGeneratorParams{80.5, 16.7, 48.2, 0.01, 12345.678}.Save(profile);

    using Section = std::map<std::string, std::string>;
    // The values come back as fixed-width text, for example 60 as six characters and 1/3 with six
    // significant digits.
    EXPECT_EQ(profile.Section("SurgeSag"),
              (Section{{"Voltage", "    60"}, {"T1", "   0.2"}, {"T2", "     3"}, {"T3", "0.333333"}}));
    // The trigger choice is not remembered.
    EXPECT_EQ(profile.Section("Dropout"), (Section{{"Cycles", "  12.5"}, {"Voltage", "     0"}, {"Phase", "123.457"}}));
    // Inrush voltage and phase are cut to integers, not rounded: 120.9 gives 120 and 89.99 gives
    // 89.
    EXPECT_EQ(profile.Section("Inrush"), (Section{{"Voltage", "120"}, {"Phase", "89"}}));
    // The ring values are cut to integers too, 16.7 Hz becoming 16, and a large off time switches
    // to exponent form, 12345.678 as 1.235e+04.
    EXPECT_EQ(profile.Section("RingGen"), (Section{{"RingV", "80"},
                                                   {"Freq", "16"},
                                                   {"DCLev", "48"},
                                                   {"Ton", "    0.01"},
                                                   {"Toff", "1.235e+04"}}));
}

TEST(PowerLineBuilders, ParametersReadBackWithTheirDefaults)
{
    MemoryProfile empty;
    const SurgeSagParams surge = SurgeSagParams::Load(empty);
    EXPECT_EQ(surge.voltage, 60);
    EXPECT_EQ(surge.t1, 0.2);
    EXPECT_EQ(surge.t2, 3);
    EXPECT_EQ(surge.t3, 0.2);
    const DropoutParams dropout = DropoutParams::Load(empty);
    EXPECT_EQ(dropout.cycles, 1);
    EXPECT_EQ(dropout.voltage, 0);
    EXPECT_EQ(dropout.phase, 90);
    EXPECT_EQ(dropout.trigger, DROPOUT_TRIGGER_START);
    const InrushParams inrush = InrushParams::Load(empty);
    EXPECT_EQ(inrush.voltage, 120);
    EXPECT_EQ(inrush.phase, 90);
    const RingGeneratorParams ring = RingGeneratorParams::Load(empty);
    EXPECT_EQ(ring.ringVoltage, 80);
    EXPECT_EQ(ring.frequency, 20);
    EXPECT_EQ(ring.dcLevel, 48);
    EXPECT_EQ(ring.onTime, 0.01);
    EXPECT_EQ(ring.offTime, 0.01);

    // What was written is what the next opening shows (integers truncated,
    // the trigger back at its start).
    MemoryProfile profile;
    // The trigger was NONE when saved but reads back as the start trigger, since it is never
    // written; 17.25 V survives exactly.
    DropoutParams{3, 17.25, 45, DROPOUT_TRIGGER_NONE}.Save(profile);
    RingGeneratorParams{75.9, 16.7, 60, 0.5, 1.5}.Save(profile);
    const DropoutParams dropoutAgain = DropoutParams::Load(profile);
    EXPECT_EQ(dropoutAgain.cycles, 3);
    EXPECT_EQ(dropoutAgain.voltage, 17.25);
    EXPECT_EQ(dropoutAgain.phase, 45);
    EXPECT_EQ(dropoutAgain.trigger, DROPOUT_TRIGGER_START);
    const RingGeneratorParams ringAgain = RingGeneratorParams::Load(profile);
    EXPECT_EQ(ringAgain.ringVoltage, 75);
    EXPECT_EQ(ringAgain.frequency, 16);
    EXPECT_EQ(ringAgain.onTime, 0.5);
    EXPECT_EQ(ringAgain.offTime, 1.5);
}

// ---- questions ----

TEST(PowerLineBuilders, NominalVoltageQuestionBelowOneVolt)
{
    struct Case {
        double v;
        bool asked;
        PromptAnswer answer;
        bool goesOn;
    };
    // The question comes only at or below 1 V: 1.001 passes unasked, while 1.0 is asked. When
    // asked, No stops the test and Yes lets it go on; an unasked case ignores its queued answer.
    const Case cases[] = {
        {120, false, PromptAnswer::Yes, true}, {1.001, false, PromptAnswer::No, true},
        {1.0, true, PromptAnswer::No, false},  {0, true, PromptAnswer::No, false},
        {0.5, true, PromptAnswer::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        ScopedScriptedPrompt prompt;
        prompt.QueueAnswer(c.answer);
        EXPECT_EQ(ConfirmNominalVoltage(c.v), c.goesOn);
        ASSERT_EQ(prompt.Messages().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompt.Messages()[0].text,
                      "The Output Voltage is set below 1V. The output voltage should be set to the nominal voltage "
                      "needed for this test.\n Do you want to continue?");
            EXPECT_EQ(prompt.Messages()[0].buttons, PromptButtons::YesNo);
        }
    }
}

TEST(PowerLineBuilders, InrushAdviceFromOneVolt)
{
    // The advice starts at exactly 1 V, so 0.99 shows nothing and 1.0 does; it offers only OK and
    // returns nothing.
    for (const double v : {0.0, 0.99, 1.0, 120.0}) {
        ScopedScriptedPrompt prompt;
        AdviseInrushVoltage(v);
        ASSERT_EQ(prompt.Messages().size(), v >= 1 ? 1u : 0u) << v;
        if (v >= 1) {
            EXPECT_EQ(prompt.Messages()[0].text,
                      "The output voltage should be set to zero with the output turned ON before this test is run.");
            EXPECT_EQ(prompt.Messages()[0].buttons, PromptButtons::Ok);
        }
    }
}

TEST(PowerLineBuilders, DisplaySelection)
{
    // Default selection: voltage and current waveforms, some scalars.
    EXPECT_EQ(WaveformOnlyMask(0x600433), 0x600433);
    // Every harmonic display goes, the scalars stay.
    EXPECT_EQ(WaveformOnlyMask(0x1F800041), 0x600041);
    EXPECT_EQ(WaveformOnlyMask(static_cast<int>(0xE0000000u) | MM_VOLT_HARMONICS),
              static_cast<int>(0xE0000000u) | 0x600000);
    // Inrush: the peak current on, the current distortion off.
    EXPECT_EQ(InrushMask(0x800041), 0x600101);
    // From 0x800041 the mask loses 0x800000 and 0x40 and gains 0x600000 and 0x100; a mask already
    // of that form comes back unchanged.
    EXPECT_EQ(InrushMask(0x600100), 0x600100);
}

// ---- the ring generator's check, against the emulator ----

class EmulatedGpib {
public:
    // The environment variable is set before loading and opening, so the source opens through the
    // fake library. The devices text is configured before OpenGpib, so the instrument answers from
    // the start.
    explicit EmulatedGpib(const char* devices)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")(devices);
        EXPECT_EQ(source.OpenGpib(VendorGpib, "zqib7", 5, 5000), 0);
        source.Identify();
    }
    ~EmulatedGpib()
    {
        source.Close();
        ::unsetenv("ACSRC_VENDOR_LIBRARY");
    }
    CACPowerSource source;

private:
    SharedLibrary m_library;
};

// A fresh emulator is made for each answer. With no DC output, the check returns the user's answer
// and sends nothing, so the coupling is never queried.
TEST(PowerLineBuilders, RingGeneratorWithoutDcOffsetAsks164)
{
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        EmulatedGpib gpib("zqib7,5=5207");
        ScopedScriptedPrompt prompt;
        prompt.QueueAnswer(answer);
        RecordingCommandLog log;
        EXPECT_EQ(ConfirmRingGenerator(gpib.source), answer == PromptAnswer::Yes);
        EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{
                                      "This test requires an AC Source that has DC offset capability.  The connected "
                                      "source does not have DC output.\nDo you want to continue?"}));
        // The coupling is neither asked nor changed.
        EXPECT_TRUE(log.Sent().empty());
    }
}

TEST(PowerLineBuilders, RingGeneratorOnAnAcCoupledSourceOffersAcDc)
{
    const std::string question = "The AC Source is in AC only output mode. For this test to operate correctly the "
                                 "source  must be configured for  AC+DC operation. Would you like to switch to AC+DC "
                                 "mode? ";
    struct Case {
        const char* coupling; // set before the check
        PromptAnswer answer;
        std::vector<std::string> sent;
        bool asked;
    };
    // Only an AC-coupled source is asked. Yes adds the command that switches to DC coupling, and
    // the check returns true in every case, even after No.
    const Case cases[] = {
        {"Outp:Coup ac", PromptAnswer::Yes, {"outp:coup?", "Outp:Coup dc"}, true},
        {"Outp:Coup ac", PromptAnswer::No, {"outp:coup?"}, true},
        {"Outp:Coup dc", PromptAnswer::Yes, {"outp:coup?"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coupling) + (c.answer == PromptAnswer::Yes ? " yes" : " no"));
        EmulatedGpib gpib("zqib7,5=5203B");
        // The coupling is set through the session before the log exists, so only the check's own
        // commands are recorded.
        gpib.source.Session().Write(c.coupling);
        ScopedScriptedPrompt prompt;
        prompt.QueueAnswer(c.answer);
        RecordingCommandLog log;
        EXPECT_TRUE(ConfirmRingGenerator(gpib.source));
        EXPECT_EQ(log.Sent(), c.sent);
        EXPECT_EQ(prompt.Texts(), c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(gpib.source.IsDcCoupled(), c.answer == PromptAnswer::Yes);
    }
}

} // namespace
