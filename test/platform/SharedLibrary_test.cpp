/*
 * Checks SharedLibrary against a missing library, whose error text must name the file, and against
 * the system math library, whose cos entry is found and called.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, MissingFileGivesLoaderText)
{
    SharedLibrary library;
    std::string error;
    EXPECT_FALSE(library.Load("libdoes-not-exist-acsrc.so", error));
    EXPECT_NE(error.find("libdoes-not-exist-acsrc.so"), std::string::npos);
    EXPECT_FALSE(library.IsLoaded());
    // After a failed load, a symbol lookup gives null.
    EXPECT_EQ(library.Symbol("anything"), nullptr);
}

TEST(SharedLibrary, FindsEntriesOfSystemLibrary)
{
    SharedLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load("libm.so.6", error)) << error;
    using CosFunction = double (*)(double);
    auto cosine = library.Entry<CosFunction>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.Symbol("no_such_entry_acsrc"), nullptr);
    EXPECT_TRUE(library.Unload());
}

} // namespace
