#include <gtest/gtest.h>
#include <sstream>

#include "CliApp.h"
#include "EmuProcess.h"

namespace {

struct ScopedEnvironment {
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values)
    {
        for (const auto& [name, value] : values) {
            ::setenv(name, value.c_str(), 1);
            names.push_back(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const char* name : names)
            ::unsetenv(name);
    }
    std::vector<const char*> names;
};

TEST(CliDetect, FindsSourcesOnEveryTransport)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5271"});
    const std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    ScopedEnvironment environment{
        {"ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B;gpib1,12=5260/20;gpib1,13=5263"},
        {"ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR},
        {"ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488},
        {"ACSRC_COM1", pty.substr(0, pty.size() - 1)},
        {"ACSRC_COM2", "/dev/acsrc-no-such-port"},
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"detect"}, out, err), CLI_OK) << err.str();
    // Model 5263 answers but is not one the program serves.
    EXPECT_EQ(out.str(), "GPIB(Quorvan) zqib7 address 5: 5203B\nGPIB(National) gpib1 address 12: 5260\n"
                         "Serial Port COM1: 5271\n");
}

TEST(CliDetect, NothingFound)
{
    ScopedEnvironment environment{
        {"ACSRC_VENDOR_LIBRARY", "/nonexistent/libkolt32.so"},
        {"ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0"},
        {"ACSRC_COM1", "/dev/acsrc-no-such-port"},
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"detect"}, out, err), CLI_FAILURE);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "No supported AC source found.\n");
}

} // namespace
