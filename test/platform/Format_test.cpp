/*
 * Checks text formatting and number parsing: Format must print a '.' decimal point even under a
 * comma locale, the TextTo functions read a leading number and ignore the rest, the ParseField
 * functions accept only a whole number, and the text helpers trim, upper-case and split.
 */
#include "platform/FieldNumber.h"
#include "platform/Format.h"
#include "platform/Text.h"

#include <clocale>
#include <optional>
#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* format;
    double value;
    const char* expected;
};

class FormatUnderLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The pointer setlocale returns may be overwritten by the next setlocale call, so it is
        // copied into a string before the locale is switched.
        m_previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

TEST_P(FormatUnderLocale, UsesDecimalPoint)
{
    const FormatCase cases[] = {
        {"volt %9.3f", 120.0, "volt   120.000"},
        {"volt:Slew %9.3g", 0.0, "volt:Slew         0"},
        {"%g", 0.5, "0.5"},
        {",%9.4g", -1.0, ",       -1"},
        {"%#8.*f", 2.5, "    2.50"},
    };
    for (const auto& c : cases) {
        // Only the "%#8.*f" case passes a precision, 2, ahead of the value.
        const std::string text = std::string(c.format) == "%#8.*f" ? Format(c.format, 2, c.value) : Format(c.format, c.value);
        EXPECT_EQ(text, c.expected) << c.format;
    }
    EXPECT_DOUBLE_EQ(TextToDouble("  +1.25e1V"), 12.5);
    // Parsing stops at the comma even under the German locale, so "1,5" reads as 1.
    EXPECT_DOUBLE_EQ(TextToDouble("1,5"), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatUnderLocale, testing::Values("C", "de_DE.UTF-8"));

TEST(Format, LongOutputIsComplete)
{
    const std::string longText(1000, 'a');
    EXPECT_EQ(Format("%s|%d", longText.c_str(), 7), longText + "|7");
}

TEST(TextToNumber, LeadingNumberRestIgnored)
{
    struct Case {
        const char* text;
        double asDouble;
        int asInt;
    };
    // A double stops at the first character it cannot use; an int also stops at '.', so 9.9e37
    // gives 9, and a value beyond int range clamps to 2147483647.
    const Case cases[] = {
        {"", 0, 0},           {"abc", 0, 0},          {"  42,\"x\"", 42, 42}, {"-222,\"Data out of range\"", -222, -222},
        {"9.9e37", 9.9e37, 9}, {"+120.5\n", 120.5, 120}, {"99999999999", 99999999999.0, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextToDouble(c.text), c.asDouble) << c.text;
        EXPECT_EQ(TextToInt(c.text), c.asInt) << c.text;
    }
}

// Typed numbers: one finite number or nothing, never a prefix or 0.
TEST(Format, FieldNumbersTakeTheWholeTextOnly)
{
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<int> integer;
    };
    // Outer blanks are allowed but nothing else; an integer must also have no fraction or exponent
    // and fit an int, so 99999999999 is a number but not an integer.
    const Case cases[] = {
        {"12", 12, 12},        {" -3.5 ", -3.5, std::nullopt}, {"1e3", 1000, std::nullopt},
        {"abc", {}, {}},       {"12abc", {}, {}},              {"", {}, {}},
        {"  ", {}, {}},        {"1e999", {}, {}},              {"inf", {}, {}},
        {"nan", {}, {}},       {"12 3", {}, {}},               {"99999999999", 99999999999.0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFieldNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(ParseFieldInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

TEST(Text, TrimUpperSplit)
{
    EXPECT_EQ(TrimBoth("  square \t"), "square");
    EXPECT_EQ(TrimRight("RST "), "RST");
    EXPECT_EQ(ToUpperAscii("square"), "SQUARE");
    const std::vector<std::string> names{"SINUSOID", "SQUARE", "CSINUSOID", "W1"};
    // Each character of the second argument separates and empty pieces are dropped, so the quotes,
    // commas and blank all vanish.
    EXPECT_EQ(SplitAny("\"SINUSOID\",\"SQUARE\",\"CSINUSOID\", \"W1\"", "\", "), names);
    EXPECT_TRUE(SplitAny("", ",").empty());
}

} // namespace
