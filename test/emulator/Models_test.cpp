// Identification and the ratings and features of each model.

#include <gtest/gtest.h>

#include <stdexcept>

#include "EmulatorHarness.h"
#include "ModelTable.h"
#include "ScpiErrors.h"

namespace {

// One model's expected identity, option number, exact feature mask and limit reply.
struct ModelCase {
    const char* model;
    int options;
    unsigned capabilities; // what the control program derives from *IDN? and *OPT?
    const char* limits;    // reply to the limit queries below, "" where the model has no such command
};

// One compound message; its reply joins the answers with ';' in this order. For 5207 the reply
// "300.517;23.3;45;1000;1;150" means 23.3 A maximum current, 45 Hz minimum frequency, one output
// and a lowest range of 150 V.
const char* kLimitQueries = "Volt? max;:Curr? max;:Freq? min;:Freq? max;:Syst:Conf:Nout?;:Volt:Rang? min";

class Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Models, IdentifyAndReportTheirRatings)
{
    const ModelCase& c = GetParam();
    EmulatorHarness h(ModelConfig(c.model, c.options));
    EXPECT_EQ(h.Query("*IDN?"), std::string("ORBECK-TELLIMAR,") + c.model + ",EM000001,E.01.04");
    EXPECT_EQ(h.QueryNumber("*OPT?"), c.options);
    // The whole feature mask must match, not just the bits tested below.
    EXPECT_EQ(h.Emulator().Model().Model().features, c.capabilities);
    EXPECT_EQ(h.Query(kLimitQueries), c.limits);

    // Each flag decides whether the matching query must answer: an empty reply stands for a query
    // the model lacks.
    const bool peak = (c.capabilities & FEATURE_PEAK_CURRENT) != 0;
    const bool offset = (c.capabilities & FEATURE_DC_OFFSET) != 0;
    const bool external = (c.capabilities & FEATURE_EXT_INPUT) != 0;
    const bool multi = (c.capabilities & FEATURE_MULTI_OUTPUT) != 0;
    // True if either bit is set; such models must accept FORM REAL without an error.
    const bool binary = (c.capabilities & (FEATURE_BINARY_DATA | FEATURE_SYST_CONF)) != 0;
    EXPECT_EQ(h.Query("Curr:Peak? max").empty(), !peak);
    EXPECT_EQ(h.Query("Volt:Offset? max").empty(), !offset);
    EXPECT_EQ(h.Query("SENS:NSEL?").empty(), !external);
    EXPECT_EQ(h.Query("INST:COUP?").empty(), !multi);
    // Drains whatever errors the unsupported queries queued, so the next check sees only the
    // errors from FORM REAL.
    h.Errors();
    h.Send("FORM REAL");
    EXPECT_EQ(h.Errors().empty(), binary);
}

// 5260 appears with options 0 and 20 and different expected masks, so the option number alone
// changes the features.
INSTANTIATE_TEST_SUITE_P(
    Family, Models,
    ::testing::Values(ModelCase{"5201", 0, 0x03A, "300.517;4.38;0.001;1000;1;300"},
                      ModelCase{"5202", 0, 0x03A, "300.517;8.75;0.001;1000;1;300"},
                      ModelCase{"5203", 0, 0x03A, "300.517;13.13;0.001;1000;1;300"},
                      ModelCase{"5203B", 0, 0x23A, "300.517;13.13;0.001;1000;1;300"},
                      ModelCase{"5201B", 22, 0x33A, "300.517;4.38;0.001;1000;1;300"},
                      ModelCase{"5207", 0, 0x001, "300.517;23.3;45;1000;1;150"},
                      ModelCase{"5260", 0, 0x045, "300.517;6.67;45;1000;3;150"},
                      ModelCase{"5260", 20, 0x145, "300.517;6.67;45;1000;3;150"},
                      ModelCase{"5263", 21, 0x27F, "300.517;6.67;0.001;1000;3;150"},
                      ModelCase{"5270", 0, 0x0BA, "300.517;25;0.001;1000;1;300"},
                      ModelCase{"5271", 0, 0x0BA, "300.517;37.5;0.001;1000;1;300"},
                      ModelCase{"5275", 0, 0x081, "300.517;50;45;1000;1;150"}));

TEST(Models, UnknownModelsAreRefused)
{
    // Each name, the empty one included, must make construction throw std::invalid_argument.
    for (const char* model : {"5204", "5203C", "", "ABC"}) {
        EmulatorConfig config;
        config.model = model;
        // Braces matter here: written with parentheses, the statement would declare a variable
        // named config instead of constructing an emulator.
        EXPECT_THROW(CAcSourceEmulator{config}, std::invalid_argument) << model;
    }
}

TEST(Models, LowRangeHalvesTheVoltageAndDoublesTheCurrent)
{
    EmulatorHarness h(ModelConfig("5207"));
    h.Send("VOLT:RANG 150");
    // On the 150 V range the limits are halved and doubled: 300.517 / 2 is reported as 150.258,
    // and 2 × 23.3 = 46.6 A.
    EXPECT_EQ(h.Query("VOLT:RANG?;:VOLT? MAX;:CURR? MAX"), "150;150.258;46.6");
    h.Send("VOLT 160"); // above the low range
    // 40 A is within the 46.6 A low-range limit, so the only error comes from VOLT 160.
    h.Send("CURR 40;:VOLT 100");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_OUT_OF_RANGE});
    // Back to 300 V with 40 A set: the current is too high for that range.
    h.Send("VOLT:RANG 300");
    // 40 A exceeds the 23.3 A allowed on the 300 V range, so the range change is refused with its
    // own error.
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_CURRENT_FOR_RANGE});
    // Lowering the current first in the same message lets the range change succeed.
    h.Send("CURR 20;:VOLT:RANG 300");
    EXPECT_EQ(h.Query("VOLT:RANG?"), "300");
    // 150 V with 200 V set conflicts.
    h.Send("VOLT 200;:VOLT:RANG 150");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
}

TEST(Models, FixedRangeModelsOnlyHaveThe300VoltRange)
{
    EmulatorHarness h(ModelConfig("5203B"));
    h.Send("VOLT:RANG 150");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_OUT_OF_RANGE});
    h.Send("Volt:Rang 300");
    EXPECT_EQ(h.Query("VOLT:RANG?"), "300");
}

TEST(Models, ThreeOutputsHaveTheirOwnSettingsUnlessCoupled)
{
    EmulatorHarness h(ModelConfig("5263"));
    // The selected output decides which phase is reported: 0, 240 and 120 for outputs 1, 2 and 3.
    EXPECT_EQ(h.Query("Inst:Nsel?;:PHAS?;:Inst:Nsel 2;:PHAS?;:Inst:Nsel 3;:PHAS?"), "1;0;240;120");
    h.Send("Inst:Nsel 2;:VOLT 50");
    // Setting output 2 leaves output 1 at its reset value of 0.
    EXPECT_EQ(h.Query("Inst:Nsel 1;:VOLT?;:Inst:Nsel 2;:VOLT?"), "0;50");
    h.Send("Inst:Coup ALL;:VOLT 77");
    EXPECT_EQ(h.Query("Inst:Coup?;:Inst:Nsel 1;:VOLT?;:Inst:Nsel 3;:VOLT?"), "ALL;77;77");
    // One output: the others are gone and output 1 carries three times the current.
    h.Send("Syst:Conf:Nout 1");
    // 20.01 = 3 × 6.67, the per-output limit listed for 5263 in the table above.
    EXPECT_EQ(h.Query("Syst:Conf:Nout?;:Inst:Nsel?;:CURR? MAX"), "1;1;20.01");
    h.Send("Inst:Nsel 2");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SETTINGS_CONFLICT});
}

TEST(Models, SingleOutputModelsCannotBeConfiguredForThree)
{
    EmulatorHarness h(ModelConfig("5203B"));
    h.Send("Syst:Conf:Nout 3");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_DATA_OUT_OF_RANGE});
    EXPECT_EQ(h.Query("SYST:CONF:NOUT?"), "1");
}

TEST(Models, SystemConfigurationIsNormal)
{
    EmulatorHarness h(ModelConfig("5270"));
    EXPECT_EQ(h.Query("SYST:CONF?"), "NORM");
    h.Send("SYST:CONF NORM");
    // NORM is accepted without error; only PAR queues an error.
    h.Send("SYST:CONF PAR");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_ILLEGAL_PARAMETER});
}

TEST(Models, ResetRestoresDefaultsButKeepsTheSavedStates)
{
    EmulatorHarness h;
    h.Send("VOLT 120;:FREQ 400;:CURR 5;:OUTP ON;:FUNC SQU");
    h.Send("*SAV 3");
    h.Send("*RST");
    // The reset values include 13.13 A, the default model's maximum current.
    EXPECT_EQ(h.Query("VOLT?;:FREQ?;:CURR?;:OUTP?;:FUNC?"), "0;60;13.13;0;SIN");
    h.Send("*RCL 3");
    EXPECT_EQ(h.Query("VOLT?;:FREQ?;:CURR?;:OUTP?;:FUNC?"), "120;400;5;1;SQU");
    EXPECT_EQ(h.Query("*TST?"), "0");
    // Both 16 and -1 are outside the state numbers, so two errors are queued in message order.
    h.Send("*SAV 16;*RCL -1");
    EXPECT_EQ(h.Errors(), (std::vector<int>{ERR_DATA_OUT_OF_RANGE, ERR_DATA_OUT_OF_RANGE}));
}

TEST(Models, PowerOnRecallsStateZeroWhenAsked)
{
    EmulatorHarness h;
    h.Send("VOLT 42;*SAV 0");
    h.Emulator().PowerCycle();
    EXPECT_EQ(h.Query("VOLT?"), "0");
    // PON:STAT RCL0 itself survives the power cycle, and state 0 is recalled at power-on.
    h.Send("VOLT 42;*SAV 0;:OUTP:PON:STAT RCL0");
    h.Emulator().PowerCycle();
    EXPECT_EQ(h.Query("VOLT?;:OUTP:PON:STAT?"), "42;RCL0");
}

TEST(Models, PeakVoltageAndTransformerLimits)
{
    EmulatorHarness h;
    h.Send("VOLT 300.517"); // a sine at full range just fits 425 V peak
    // The single peak error comes from this 1 V offset: the square wave with a 124 V offset is
    // accepted afterwards, as the query shows, because 300.517 + 124 = 424.517 stays under 425.
    h.Send("VOLT:OFFS 1");
    h.Send("FUNC SQU;:VOLT:OFFS 124");
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_PEAK_VOLTAGE});
    EXPECT_EQ(h.Query("VOLT?;:VOLT:OFFS?;:FUNC?"), "300.517;124;SQU");
    // AC coupling blocks DC and limits volts per hertz.
    h.Send("OUTP:COUP AC");
    // The first AC coupling fails against the 124 V offset (settings conflict). After the offset
    // is cleared, AC is accepted and 30 Hz is refused, so the frequency stays at 60.
    h.Send("VOLT:OFFS 0;:OUTP:COUP AC;:FREQ 30");
    EXPECT_EQ(h.Errors(), (std::vector<int>{ERR_SETTINGS_CONFLICT, ERR_VOLT_SECOND}));
    EXPECT_EQ(h.Query("FREQ?;:OUTP:COUP?"), "60;AC");
}

} // namespace
