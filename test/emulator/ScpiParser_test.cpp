// The SCPI front end: header forms, the path rules of compound messages,
// parameter forms, and the lexer's own error numbers.

#include <gtest/gtest.h>

#include "CommandTree.h"
#include "EmulatorHarness.h"
#include "ScpiErrors.h"
#include "ScpiLexer.h"

namespace {

// An optional setup message, then one query and its exact expected reply.
struct FormCase {
    const char* setup;
    const char* query;
    const char* reply;
};

class ParserForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ParserForms, AnswersTheSameWhateverTheSpelling)
{
    EmulatorHarness h;
    const FormCase& c = GetParam();
    // An empty setup string skips the send.
    if (*c.setup)
        h.Send(c.setup);
    EXPECT_EQ(h.Query(c.query), c.reply) << c.setup << " / " << c.query;
    // Every spelling must leave the error queue empty.
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

// Worked values: 1.2E2 is stored as 120, 0.4KHZ as 400 and 10 MS as 0.01. The query replies use
// the short keyword forms, such as PULS and IMM.
INSTANTIATE_TEST_SUITE_P(
    HeadersAndParameters, ParserForms,
    ::testing::Values(
        // Short and long forms, any case, optional nodes.
        FormCase{"VOLT 120", "VOLT?", "120"},
        FormCase{"voltage 120.5", "Volt?", "120.5"},
        FormCase{"SOURce:VOLTage:LEVel:IMMediate:AMPLitude 99", "SOUR:VOLT:LEV:IMM:AMPL?", "99"},
        FormCase{":source:volt:level 42", ":VOLT?", "42"},
        FormCase{"volt   120.000", "volt?", "120"},
        // Numbers with exponents, signs, units and three-digit exponents.
        FormCase{"VOLT 1.2E2", "VOLT?", "120"},
        FormCase{"VOLT:SLEW  9.9e+037", "VOLT:SLEW?", "9.9e+37"},
        FormCase{"FREQ 0.4KHZ", "FREQ?", "400"},
        FormCase{"VOLT:OFFS -12.5 V", "VOLT:OFFS?", "-12.5"},
        FormCase{"LIST:DWEL 10 MS", "LIST:DWEL?", "0.01"},
        FormCase{"Sens:Swe:Tint  2.5e-05", "SENS:SWE:TINT?", "2.5e-05"},
        // MIN, MAX and DEF as values and as query arguments.
        FormCase{"VOLT MAX", "VOLT?", "300.517"},
        FormCase{"VOLT 10;VOLT DEF", "VOLT?", "0"},
        FormCase{"", "Curr? max", "13.13"},
        FormCase{"", "Curr? min", "0"},
        FormCase{"", "Freq? min", "0.001"},
        FormCase{"", "Volt:Offset? max", "425"},
        FormCase{"", "Phase? min", "-360"},
        FormCase{"", "CURR:PEAK? MAXIMUM", "80.8"},
        // Booleans and keywords in both forms.
        FormCase{"OUTP:STAT 1", "OUTP:STAT?", "1"},
        FormCase{"OUTP ON;OUTP OFF", "OUTP?", "0"},
        FormCase{"Outp:Coup ac", "outp:coup?", "AC"},
        FormCase{"OUTP:PON:STAT  RCL0", "Outp:Pon:Stat?", "RCL0"},
        FormCase{"VOLT:MODE PULSE", "VOLT:MODE?", "PULS"},
        FormCase{"TRIG:TRAN:SOUR IMMEDIATE", "TRIG:SOUR?", "IMM"},
        // Compound messages: the path of the previous header applies.
        FormCase{"VOLT:MODE STEP;SLEW:MODE LIST", "VOLT:SLEW:MODE?", "LIST"},
        FormCase{"FREQ:MODE FIX;SLEW:MODE PULS", "FREQ:SLEW:MODE?", "PULS"},
        FormCase{"VOLT:OFFS:MODE STEP;SLEW:MODE LIST", "VOLT:OFFS:SLEW:MODE?", "LIST"},
        FormCase{"TRIG:SYNC:SOUR PHASE;PHAS 30.0", "TRIG:SYNC:SOUR?;PHAS?", "PHAS;30"},
        FormCase{"PHAS:MODE STEP; :FUNC:MODE LIST", "PHAS:MODE?;:FUNC:MODE?", "STEP;LIST"},
        FormCase{"form:data real;bord swap", "FORM?;:FORM:BORD?", "REAL,32;SWAP"},
        FormCase{"VOLT 10;*CLS;VOLT:SLEW 5", "VOLT:SLEW?", "5"},
        FormCase{"LIST:DWELL 0.5;:INIT:SEQ1;:TRIG:IMM", "LIST:DWEL?", "0.5"},
        // Several queries in one message answer in one reply.
        FormCase{"VOLT 120;FREQ 50;CURR 5", "VOLT?;FREQ?;CURR?", "120;50;5"},
        FormCase{"", "*IDN?;*OPT?", "ORBECK-TELLIMAR,5203B,EM000001,E.01.04;0"},
        // Character and string data for waveform names.
        FormCase{"TRAC:DEF \"Ramp\";:TRAC 'ramp', 0, 1, 2, 3", "DATA:CAT?",
                 "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\",\"RAMP\""},
        FormCase{"Func  SQUARE", "FUNC?", "SQU"},
        FormCase{"Func:Csin 20", "FUNC:CSIN?", "20"}));

// A message and the exact ordered list of error numbers it must queue.
struct ErrorCase {
    const char* message;
    std::vector<int> errors;
};

class ParserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, QueuesTheStandardError)
{
    EmulatorHarness h;
    h.Send(GetParam().message);
    EXPECT_EQ(h.Errors(), GetParam().errors) << GetParam().message;
    // After any of these errors the emulator must still answer the identity query.
    EXPECT_EQ(h.Query("*IDN?"), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ParserErrors,
    ::testing::Values(ErrorCase{"VOLTAGEX 1", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"VOLTA 1", {ERR_UNDEFINED_HEADER}}, // neither the short nor the long form
                      ErrorCase{"VOLT:FOO 1", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"VOLT 1,2", {ERR_PARAMETER_NOT_ALLOWED}},
                      ErrorCase{"VOLT", {ERR_MISSING_PARAMETER}},
                      ErrorCase{"VOLT 1 2", {ERR_SYNTAX}},
                      ErrorCase{"VOLT 1.2.3", {ERR_INVALID_NUMBER_CHARACTER}},
                      ErrorCase{"VOLT 1e99999", {ERR_EXPONENT_TOO_LARGE}},
                      ErrorCase{"VOLT 1 HZ", {ERR_INVALID_SUFFIX}},
                      ErrorCase{"VOLT \"abc\"", {ERR_DATA_TYPE}},
                      ErrorCase{"VOLT ABC", {ERR_ILLEGAL_PARAMETER}},
                      ErrorCase{"VOLT 301", {ERR_DATA_OUT_OF_RANGE}},
                      ErrorCase{"OUTP MAYBE", {ERR_ILLEGAL_PARAMETER}},
                      ErrorCase{"TRIG:SOUR 5", {ERR_NUMERIC_NOT_ALLOWED}},
                      ErrorCase{"VERYLONGMNEMONIC 1", {ERR_MNEMONIC_TOO_LONG}},
                      ErrorCase{"*IDN", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"*FOO?", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"FUNC 'abc", {ERR_STRING_DATA}},
                      ErrorCase{"VOLT #H1F", {ERR_DATA_TYPE}},
                      ErrorCase{"VOLT,1", {ERR_INVALID_SEPARATOR}},
                      ErrorCase{"VOLT 1,", {ERR_SYNTAX}},
                      ErrorCase{"VOLT \xB5", {ERR_INVALID_CHARACTER}},
                      ErrorCase{"@", {ERR_SYNTAX}},
                      // A command error skips the rest of the message; an execution error does not.
                      ErrorCase{"FOO;VOLT 400", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"VOLT 400;VOLT 500", {ERR_DATA_OUT_OF_RANGE, ERR_DATA_OUT_OF_RANGE}},
                      // After a complete header, a relative one continues below its parent only.
                      ErrorCase{"VOLT:SLEW 10;FREQ 50", {ERR_UNDEFINED_HEADER}},
                      ErrorCase{"OUTP:COUP AC;OUTP ON", {ERR_UNDEFINED_HEADER}}));

// In each pattern, brackets mark optional nodes, | separates alternatives, and the lowercase tail
// may be omitted. Find returns the id given to Add, or -1 when nothing matches.
TEST(CommandTree, MatchesShortLongOptionalAndSuffixedNodes)
{
    CCommandTree tree;
    tree.Add("[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", 1);
    tree.Add("TRIGger[:SEQuence1|:TRANsient][:IMMediate]", 2);
    tree.Add("TRIGger:SEQuence3|ACQuire[:IMMediate]", 3);
    // Builds a header from keyword and suffix pairs; a suffix of -1 means none was written.
    auto find = [&](std::vector<std::pair<std::string, int>> tokens) {
        std::vector<ScpiToken> header;
        for (auto& [keyword, suffix] : tokens)
            header.push_back({keyword, suffix});
        return tree.Find(header);
    };
    EXPECT_EQ(find({{"VOLT", -1}}), 1);
    EXPECT_EQ(find({{"SOURCE", -1}, {"VOLTAGE", -1}, {"AMPL", -1}}), 1);
    // An explicit suffix 1 matches a node written without one; suffix 2 does not.
    EXPECT_EQ(find({{"VOLT", 1}}), 1); // suffix 1 is the default
    EXPECT_EQ(find({{"VOLT", 2}}), -1);
    EXPECT_EQ(find({{"TRIG", -1}}), 2);
    EXPECT_EQ(find({{"TRIG", -1}, {"SEQ", 1}, {"IMM", -1}}), 2);
    // SEQ with no suffix resolves to SEQuence1 (id 2), not to SEQuence3.
    EXPECT_EQ(find({{"TRIG", -1}, {"SEQ", -1}}), 2);
    EXPECT_EQ(find({{"TRIG", -1}, {"SEQ", 3}, {"IMM", -1}}), 3);
    EXPECT_EQ(find({{"TRIG", -1}, {"ACQUIRE", -1}}), 3);
    EXPECT_EQ(find({{"TRIG", -1}, {"SEQ", 2}}), -1);
    // Each optional node may appear only once, so a repeated LEVEL fails.
    EXPECT_EQ(find({{"VOLT", -1}, {"LEVEL", -1}, {"LEVEL", -1}}), -1);
}

TEST(ScpiLexer, SplitsUnitsAndReadsEveryParameterForm)
{
    // One message covering leading blanks, an absolute path, an exponent with a unit, MAX, a
    // lower-case common query, an empty unit between ";;", a doubled quote and trailing blanks.
    CScpiLexer lexer("  :VOLT:LEV 1.5e1 V , MAX;*idn?;;LIST:SHAP sin,'It''s',\"x\"  ");
    ScpiUnit unit;
    int error = 0;
    ASSERT_TRUE(lexer.Next(unit, error));
    EXPECT_TRUE(unit.absolute);
    ASSERT_EQ(unit.tokens.size(), 2u);
    EXPECT_EQ(unit.tokens[1].keyword, "LEV");
    ASSERT_EQ(unit.params.size(), 2u);
    EXPECT_EQ(unit.params[0].kind, ScpiParam::Kind::Numeric);
    // 1.5e1 becomes 15.0, with the unit kept apart as suffix "V".
    EXPECT_DOUBLE_EQ(unit.params[0].number, 15.0);
    EXPECT_EQ(unit.params[0].suffix, "V");
    EXPECT_EQ(unit.params[1].text, "MAX");
    ASSERT_TRUE(lexer.Next(unit, error));
    EXPECT_TRUE(unit.common);
    EXPECT_TRUE(unit.query);
    EXPECT_EQ(unit.tokens[0].keyword, "IDN");
    // The empty unit between ";;" yields nothing: the third call goes straight to LIST:SHAP.
    ASSERT_TRUE(lexer.Next(unit, error));
    ASSERT_EQ(unit.params.size(), 3u);
    // Character data is upper-cased, while string data keeps its case, and the doubled single
    // quote collapses to one.
    EXPECT_EQ(unit.params[0].text, "SIN");
    EXPECT_EQ(unit.params[1].kind, ScpiParam::Kind::String);
    EXPECT_EQ(unit.params[1].text, "It's");
    EXPECT_EQ(unit.params[2].text, "x");
    // A normal end returns false with error 0, which tells it apart from a lexing failure.
    EXPECT_FALSE(lexer.Next(unit, error));
    EXPECT_EQ(error, 0);
}

} // namespace
