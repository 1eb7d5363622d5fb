#include "platform/Profile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Profile, IniFileRoundTrip)
{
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

} // namespace
