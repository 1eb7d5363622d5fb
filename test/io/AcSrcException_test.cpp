/*
 * Tests ToAcSrcException, which turns the exception in flight into a CAcSrcException. A foreign
 * exception gets EXC_FOREIGN, and one of the program's own keeps its number. Either way the
 * message is the prefix, a space, then the original text; foreign text is cut to 1000 characters.
 */
#include "io/AcSrcException.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "io/IoStatus.h"

namespace {

// Runs thrower and converts whatever it throws. If nothing is thrown it returns number 0, "not
// thrown", so a test that expects a conversion fails instead of passing by accident.
CAcSrcException Convert(auto thrower, const std::string& prefix)
{
    try {
        thrower();
    } catch (...) {
        return ToAcSrcException(std::current_exception(), prefix);
    }
    return CAcSrcException(0, "not thrown");
}

TEST(AcSrcException, ForeignExceptionBecomes99WithPrefix)
{
    const auto converted = Convert([] { throw std::runtime_error("disk full"); }, "Error saving file.\n");
    EXPECT_EQ(converted.GetNumber(), EXC_FOREIGN);
    EXPECT_EQ(converted.GetMessage(), "Error saving file.\n disk full");
}

TEST(AcSrcException, OwnExceptionKeepsNumberAndGetsPrefix)
{
    // The prefix already ends in a space and one more is added, hence the two spaces in the
    // expected text.
    const auto converted = Convert([] { throw CAcSrcException(205, "write failed"); }, "Error setting value: ");
    EXPECT_EQ(converted.GetNumber(), 205);
    EXPECT_EQ(converted.GetMessage(), "Error setting value:  write failed");
}

TEST(AcSrcException, ForeignTextIsCutAt1000Characters)
{
    // 1500 characters are cut to 1000: the result is "P", a space, then 1000 'x's.
    const auto converted = Convert([] { throw std::runtime_error(std::string(1500, 'x')); }, "P");
    EXPECT_EQ(converted.GetMessage(), "P " + std::string(1000, 'x'));
}

} // namespace
