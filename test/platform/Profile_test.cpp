/*
 * Checks IniFileProfile: values written through one profile object are read back by a new one on
 * the same file, missing keys return the caller's default, and the written file has a fixed text
 * layout.
 */
#include "platform/Profile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Profile, IniFileRoundTrip)
{
    // The process id keeps concurrent runs apart; this folder is not created by the test, yet the
    // reread finds the values.
    const std::string path = testing::TempDir() + "/profile_" + std::to_string(::getpid()) + "/acsrc.ini";
    {
        IniFileProfile profile(path);
        EXPECT_EQ(profile.GetInt("DUAL", "VHighPct", 95), 95);
        profile.WriteInt("DUAL", "VHighPct", 90);
        profile.WriteString("IO", "VendorLibrary", "/opt/lib/libx.so");
    }
    IniFileProfile reread(path);
    EXPECT_EQ(reread.GetInt("DUAL", "VHighPct", 95), 90);
    EXPECT_EQ(reread.GetString("IO", "VendorLibrary", ""), "/opt/lib/libx.so");
    EXPECT_EQ(reread.GetString("IO", "Missing", "dflt"), "dflt");
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Values with blanks at either end (the "%6.6g" entries of the test
// dialogs) are quoted as the program's own profile quotes them, and quoted
// values read back without their quotes.
TEST(Profile, IniFileQuotesValuesWithOuterBlanks)
{
    const std::string folder = testing::TempDir() + "/profile_quoted_" + std::to_string(::getpid());
    const std::string path = folder + "/acsrc.ini";
    std::filesystem::create_directories(folder);
    {
        std::ofstream written(path);
        written << "[RingGen]\nTon=\"    0.01\"\nNote=\"say \\\"hi\\\"\"\nFreq=16\n";
    }
    {
        IniFileProfile profile(path);
        EXPECT_EQ(profile.GetString("RingGen", "Ton", ""), "    0.01");
        EXPECT_EQ(profile.GetString("RingGen", "Note", ""), "say \"hi\"");
        EXPECT_EQ(profile.GetInt("RingGen", "Freq", 0), 16);
        profile.WriteString("SurgeSag", "T1", "   0.2");
        profile.WriteString("SurgeSag", "T2", "3");
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // Keys come out in name order within each section, a blank line follows each section, inner
    // quotes keep their backslash escape, and T2, having no outer blanks, stays unquoted.
    EXPECT_EQ(text.str(), "[RingGen]\nFreq=16\nNote=\"say \\\"hi\\\"\"\nTon=\"    0.01\"\n\n"
                          "[SurgeSag]\nT1=\"   0.2\"\nT2=3\n\n");
    IniFileProfile reread(path);
    EXPECT_EQ(reread.GetString("SurgeSag", "T1", ""), "   0.2");
    std::filesystem::remove_all(folder);
}

} // namespace
