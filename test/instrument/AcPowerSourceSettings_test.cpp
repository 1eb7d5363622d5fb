/*
 * Checks the command text and return status of every setter on the vendor source. A value inside
 * the source's limits goes out as exactly one write with the end flag set. A value outside the
 * limits, a NaN, or a name outside the waveform-name syntax returns an error and writes nothing.
 * The cases share one fixture source in one table, so each row counts the writes made before it.
 * Separate tests cover waveform point formatting, a failing write and a session never opened.
 */
#include <cmath>
#include <functional>

#include "VendorSourceFixture.h"

namespace {

using AcPowerSourceSettings = VendorSourceFixture;

// One setter row: the call to make, the exact text expected, and the status the call must return.
struct SetterCase {
    const char* what;
    std::function<int(CACPowerSource&)> call;
    const char* command; // nullptr: nothing may be sent
    int status;
};

TEST_F(AcPowerSourceSettings, EverySetterSendsItsCommandWithEnd)
{
    // NaN fails every comparison, so the NaN rows check that each range test still refuses it.
    const double nan = std::nan("");
    // Bounds from the rows: voltage 0 and 300.517 pass while -0.001 and 300.518 are refused.
    // Current 13.13 passes but 13.14 does not, offset ±425 passes, frequency below 0.001 is
    // refused, and trigger offset points go down to -4096. Levels print with three decimals,
    // right-aligned. Slews print with up to three significant digits, so 1234.5 goes out as
    // 1.23e+03. Shapes are trimmed and upper-cased, FmState(1.9) sends 1, and SelectOutput accepts
    // 1 to 3 and returns 1 otherwise.
    const SetterCase cases[] = {
        {"voltage", [](auto& s) { return s.SetVoltage(120); }, "volt   120.000", 0},
        {"voltage max", [](auto& s) { return s.SetVoltage(300.517); }, "volt   300.517", 0},
        {"voltage min", [](auto& s) { return s.SetVoltage(0); }, "volt     0.000", 0},
        {"voltage above", [](auto& s) { return s.SetVoltage(300.518); }, nullptr, SRC_OUT_OF_LIMITS},
        {"voltage below", [](auto& s) { return s.SetVoltage(-0.001); }, nullptr, SRC_OUT_OF_LIMITS},
        {"voltage NaN", [nan](auto& s) { return s.SetVoltage(nan); }, nullptr, SRC_OUT_OF_LIMITS},
        {"voltage trig", [](auto& s) { return s.SetVoltage(115, true); }, "volt:trig   115.000", 0},
        {"current", [](auto& s) { return s.SetCurrentLimit(13.13); }, "curr:lev    13.130", 0},
        {"current above", [](auto& s) { return s.SetCurrentLimit(13.14); }, nullptr, SRC_OUT_OF_LIMITS},
        {"frequency", [](auto& s) { return s.SetFrequency(60); }, "freq    60.000", 0},
        {"frequency trig", [](auto& s) { return s.SetFrequency(400, true); }, "freq:trig   400.000", 0},
        {"frequency below", [](auto& s) { return s.SetFrequency(0.0009); }, nullptr, SRC_OUT_OF_LIMITS},
        {"peak", [](auto& s) { return s.SetPeakCurrentLimit(80.8); }, "curr:peak    80.800", 0},
        {"peak trig", [](auto& s) { return s.SetPeakCurrentLimit(10, true); }, "curr:peak:trig    10.000", 0},
        {"peak NaN", [nan](auto& s) { return s.SetPeakCurrentLimit(nan); }, nullptr, SRC_OUT_OF_LIMITS},
        {"offset", [](auto& s) { return s.SetDcOffset(-425); }, "volt:offset  -425.000", 0},
        {"offset trig", [](auto& s) { return s.SetDcOffset(5, true); }, "volt:offs:trig     5.000", 0},
        {"offset above", [](auto& s) { return s.SetDcOffset(425.001); }, nullptr, SRC_OUT_OF_LIMITS},
        {"shape", [](auto& s) { return s.SetShape("  square "); }, "Func SQUARE", 0},
        {"shape trig", [](auto& s) { return s.SetShape("w1", true); }, "Func:Trig W1", 0},
        {"voltage slew 0", [](auto& s) { return s.SetVoltageSlew(0); }, "volt:Slew         0", 0},
        {"voltage slew", [](auto& s) { return s.SetVoltageSlew(9.9e37); }, "volt:Slew   9.9e+37", 0},
        {"voltage slew -1", [](auto& s) { return s.SetVoltageSlew(-1); }, nullptr, SRC_OUT_OF_LIMITS},
        {"frequency slew", [](auto& s) { return s.SetFrequencySlew(1234.5); }, "Freq:Slew  1.23e+03", 0},
        {"offset slew", [](auto& s) { return s.SetDcOffsetSlew(50); }, "Volt:Offset:Slew        50", 0},
        {"offset slew NaN", [nan](auto& s) { return s.SetDcOffsetSlew(nan); }, nullptr, SRC_OUT_OF_LIMITS},
        {"dc coupling", [](auto& s) { return s.SetDcCoupling(true); }, "Outp:Coup dc", 0},
        {"ac coupling", [](auto& s) { return s.SetDcCoupling(false); }, "Outp:Coup ac", 0},
        {"clipped", [](auto& s) { return s.SetClippedSine(10.5, false); }, "Func:Csin 10.5", 0},
        {"clipped thd", [](auto& s) { return s.SetClippedSine(3, true); }, "Func:Csin 3 THD", 0},
        {"offset points", [](auto& s) { return s.SetTriggerOffsetPoints(-4096); }, "Sens:Swe:Offs:Poin -4096", 0},
        {"offset points below", [](auto& s) { return s.SetTriggerOffsetPoints(-4097); }, nullptr, SRC_OUT_OF_LIMITS},
        {"sample interval", [](auto& s) { return s.SetSampleInterval(2.5e-5); }, "Sens:Swe:Tint   2.5e-05", 0},
        {"power on recall", [](auto& s) { return s.SetPowerOnState(true); }, "OUTP:PON:STAT  RCL0", 0},
        {"power on reset", [](auto& s) { return s.SetPowerOnState(false); }, "OUTP:PON:STAT  RST", 0},
        {"range", [](auto& s) { return s.SetVoltageRange(150); }, "Volt:Rang 150", 0},
        {"select 3", [](auto& s) { return s.SelectOutput(3); }, "Inst:Nsel 3", 0},
        {"select 0", [](auto& s) { return s.SelectOutput(0); }, nullptr, 1},
        {"select 4", [](auto& s) { return s.SelectOutput(4); }, nullptr, 1},
        {"couple all", [](auto& s) { return s.SetCoupleAllOutputs(true); }, "Inst:Coup ALL", 0},
        {"couple none", [](auto& s) { return s.SetCoupleAllOutputs(false); }, "Inst:Coup NONE", 0},
        {"phase", [](auto& s) { return s.SetPhase(-120); }, "Phase      -120", 0},
        {"outputs", [](auto& s) { return s.SetNumberOfOutputs(3); }, "Syst:Conf:Nout 3", 0},
        {"fm frequency", [](auto& s) { return s.SetFmFrequency(0.5); }, "Sour:FM:Freq       0.5", 0},
        {"fm deviation", [](auto& s) { return s.SetFmDeviation(-1); }, nullptr, SRC_OUT_OF_LIMITS},
        {"fm state", [](auto& s) { return s.SetFmState(1.9); }, "Sour:FM 1", 0},
        {"define", [](auto& s) { return s.DefineWaveform("W1"); }, "TRAC:DEF W1", 0},
        {"delete", [](auto& s) { return s.DeleteWaveform("W1"); }, "TRAC:DEL W1", 0},
        {"define underscore", [](auto& s) { return s.DefineWaveform("MY_WAVE_12"); }, "TRAC:DEF MY_WAVE_12", 0},
        // A name outside the source's syntax never reaches it: no second
        // command after a ';', nothing longer than 12 characters.
        {"define ;", [](auto& s) { return s.DefineWaveform("X;*RST"); }, nullptr, SRC_OUT_OF_LIMITS},
        {"define 13", [](auto& s) { return s.DefineWaveform("ABCDEFGHIJKLM"); }, nullptr, SRC_OUT_OF_LIMITS},
        {"delete ;", [](auto& s) { return s.DeleteWaveform("X;*RST"); }, nullptr, SRC_OUT_OF_LIMITS},
        {"delete blank", [](auto& s) { return s.DeleteWaveform("W 1"); }, nullptr, SRC_OUT_OF_LIMITS},
        {"data ;", [](auto& s) { const double p = 0; return s.DownloadWaveform("W;OUTP 0", &p, 1); }, nullptr,
         SRC_OUT_OF_LIMITS},
        {"shape ;", [](auto& s) { return s.SetShape("SINUSOID;:OUTP OFF"); }, nullptr, SRC_OUT_OF_LIMITS},
        {"shape empty", [](auto& s) { return s.SetShape(""); }, nullptr, SRC_OUT_OF_LIMITS},
        {"output on", [](auto& s) { s.SetOutputState(true); return 0; }, "OUTP:STAT 1", 0},
        {"save", [](auto& s) { return s.Save(3); }, "*SAV 3", 0},
        {"recall", [](auto& s) { return s.Recall(0); }, "*RCL 0", 0},
        {"value", [](auto& s) { return s.SendValue("Volt:Slew", 0.25); }, "Volt:Slew 0.25", 0},
    };
    // Writes pile up across rows on one source, so "before" marks where this row's writes begin.
    for (const SetterCase& c : cases) {
        const size_t before = Sent().size();
        EXPECT_EQ(c.call(m_source), c.status) << c.what;
        const auto sent = Sent();
        // VendorWrite pairs the text with the end flag. A row with a command expects exactly one
        // new write, marked as ending the message.
        if (c.command) {
            ASSERT_EQ(sent.size(), before + 1) << c.what;
            EXPECT_EQ(sent.back(), (VendorWrite{c.command, true})) << c.what;
        } else {
            EXPECT_EQ(sent.size(), before) << c.what << " sent something";
        }
    }
}

TEST_F(AcPowerSourceSettings, DownloadWaveformFormatsEveryPoint)
{
    // After the name and a comma, each point is right-aligned in a fixed-width field, so 0, 0.5
    // and -1 become the padded list below.
    const double points[] = {0, 0.5, -1};
    EXPECT_EQ(m_source.DownloadWaveform("W", points, 3), 0);
    EXPECT_EQ(SentTexts().back(), "TRAC W,        0,      0.5,       -1");
}

TEST_F(AcPowerSourceSettings, FailedWriteReturnsSessionStatus)
{
    // The write fails once with this text. The setter returns IO_WRITE_FAILED, and the session
    // keeps the text for later display.
    m_fake.FailNext("iwrite", 6, "I/O error");
    EXPECT_EQ(m_source.SetVoltage(100), IO_WRITE_FAILED);
    EXPECT_EQ(m_source.Session().GetLastErrorText(), "I/O error");
}

TEST(AcPowerSourceClosed, SettersAndGettersOnClosedSession)
{
    // On a session never opened, setters report IO_NOT_OPEN as a return code, while getters, which
    // must return a value, throw.
    CACPowerSource source;
    EXPECT_EQ(source.SetVoltage(100), IO_NOT_OPEN);
    EXPECT_THROW(source.GetVoltage(), CAcSrcException);
}

} // namespace
