/*
 * Checks the detect command and the --resource option of acsrc-cli, calling RunCli in process.
 * Each test starts acsrc-emu children through EmuProcess, reads the address each one prints as its
 * first line, and passes it to the tool in environment variables held by ScopedEnvironment. The
 * same variables point the GPIB libraries and COM ports at fakes or at paths that do not exist, so
 * only the transports a test chooses can report a source.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "CliApp.h"
#include "EmuProcess.h"
#include "TestBuildPaths.h"

namespace {

// Sets each variable for the object's lifetime, overwriting any earlier value; the destructor
// removes it rather than restoring what it held. The name pointers are kept as given, so the
// strings must outlive the object.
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
    // COM1 gets the emulator's path without its trailing newline. COM2 cannot be opened and must
    // add neither a line nor a failure. The "5260/20" entry prints as model 5260.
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

TEST(CliDetect, TriesTheConfiguredLanInstrumentAndPrologixAdapter)
{
    EmuProcess lan(ACSRC_EMU_PATH, {"--tcp", "0", "--model", "5271"});
    EmuProcess prologix(ACSRC_EMU_PATH, {"--prologix", "--tcp", "0", "--gpib", "7:5203B"});
    std::string lanAddress = lan.Line();
    std::string adapter = prologix.Line();
    ASSERT_EQ(lanAddress.rfind("tcp 127.0.0.1:", 0), 0u) << lanAddress;
    ASSERT_EQ(adapter.rfind("tcp 127.0.0.1:", 0), 0u) << adapter;
    lanAddress = lanAddress.substr(4, lanAddress.size() - 5);
    adapter = adapter.substr(4, adapter.size() - 5);
    const std::string port = adapter.substr(adapter.find(':') + 1);
    ScopedEnvironment environment{
        {"ACSRC_VENDOR_LIBRARY", "/nonexistent/libkolt32.so"},
        {"ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0"},
        {"ACSRC_COM1", "/dev/acsrc-no-such-port"},
    };
    struct Case {
        std::vector<std::string> args;
        std::string found;
    };
    const Case cases[] = {
        {{"--io", "lan", "--interface", lanAddress, "detect"}, "LAN (TCP/IP) " + lanAddress + ": 5271\n"},
        {{"--resource", "TCPIP0::127.0.0.1::" + lanAddress.substr(10) + "::SOCKET", "detect"},
         "LAN (TCP/IP) " + lanAddress + ": 5271\n"},
        {{"--resource", "PROLOGIX::127.0.0.1::" + port + "::7", "detect"},
         "GPIB (Prologix adapter) " + adapter + " address 7: 5203B\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCli(c.args, out, err), CLI_OK) << err.str();
        EXPECT_EQ(out.str(), c.found);
    }
}

TEST(CliResource, OpensWhatTheResourceNamesAndRefusesMalformedOnes)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const std::string line = emu.Line();
    const std::string port = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--resource", "TCPIP0::127.0.0.1::" + port + "::SOCKET", "get", "voltage"}, out, err), CLI_OK)
        << err.str();
    EXPECT_FALSE(out.str().empty());

    struct Case {
        const char* resource;
        const char* message;
    };
    // Each malformed resource is a usage error: the message and the help hint go to err and
    // nothing goes to out.
    for (const Case& c : {Case{"GPIB0::31::INSTR", "acsrc-cli: --resource \"GPIB0::31::INSTR\": the GPIB address "
                                                   "\"31\" is not a number from 0 to 30\nTry acsrc-cli --help.\n"},
                          Case{"TCPIP0::lab host::5025::SOCKET",
                               "acsrc-cli: --resource \"TCPIP0::lab host::5025::SOCKET\": the resource contains a "
                               "blank\nTry acsrc-cli --help.\n"}}) {
        std::ostringstream badOut, badErr;
        EXPECT_EQ(RunCli({"--resource", c.resource, "get", "voltage"}, badOut, badErr), CLI_USAGE);
        EXPECT_EQ(badErr.str(), c.message);
        EXPECT_EQ(badOut.str(), "");
    }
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
