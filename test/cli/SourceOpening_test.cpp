// What acsrc-cli makes of the source it opens: a connection where nothing
// answers, a source the program does not serve, and replies that are not the
// numbers a command reads. Live sources are acsrc-emu processes, reached over
// a serial line and a raw SCPI socket (the latter through a proxy that
// replaces chosen replies).
#include <gtest/gtest.h>

#include "CliRun.h"
#include "EmuProcess.h"
#include "ReplyRewritingProxy.h"
#include "instrument/AcPowerSource.h"
#include "io/PtyPair.h"
#include "TestBuildPaths.h"

namespace {

// The port acsrc-emu printed ("tcp 127.0.0.1:PORT").
int EmulatorPort(EmuProcess& emu)
{
    const std::string line = emu.Line();
    return std::stoi(line.substr(line.rfind(':') + 1));
}

std::string Resource(int port) { return "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET"; }

// A serial port with nothing attached: the identification goes out, no
// answer comes, and the setting is not sent.
TEST(CliSourceOpening, NothingAnswersOnTheSerialPort)
{
    PtyPair line(7);
    const CliRun run = RunTool({"--io", "serial", "--com", "7", "--timeout", "300", "set", "voltage", "120"});
    EXPECT_EQ(run.exit, CLI_FAILURE);
    EXPECT_EQ(run.err, "Cannot identify the source: (Serial IO read error): Connection timed out\n");
    EXPECT_EQ(run.out, "");
    // The serial session's remote command on opening, then the question.
    EXPECT_EQ(line.Received(), "SYST:REM\n*IDN?\n");
}

// The identification the I/O configuration asks for: a source outside the
// program's family is used only when the user says so.
TEST(CliSourceOpening, ASourceTheProgramDoesNotServeIsRefusedUnlessTheUserSaysYes)
{
    EmuProcess served(ACSRC_EMU_PATH, {"--tcp", "0", "--model", "5203B"});
    EmuProcess unserved(ACSRC_EMU_PATH, {"--tcp", "0", "--model", "5263"});
    const std::string servedSource = Resource(EmulatorPort(served));
    const std::string unservedSource = Resource(EmulatorPort(unserved));
    const std::string identity = "ORBECK-TELLIMAR,5263,EM000001,E.01.04";
    const std::string question = "The source answered \"" + identity + "\" to *IDN?.\n" +
                                 CACPowerSource::MSG_NOT_SUPPORTED + "\n";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--resource", servedSource, "set", "voltage", "120"}, CLI_OK, "", ""},
        {{"--resource", unservedSource, "set", "voltage", "120"}, CLI_FAILURE, "",
         question + "(answered No; --yes answers Yes)\nNot a supported source: \"" + identity + "\"\n"},
        {{"--resource", unservedSource, "--yes", "get", "voltage"}, CLI_OK, "0\n", question + "(answered Yes: --yes)\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunTool(c.args);
        EXPECT_EQ(run.exit, c.exit) << c.args[1] << ' ' << c.args[2];
        EXPECT_EQ(run.out, c.out) << c.args[1] << ' ' << c.args[2];
        EXPECT_EQ(run.err, c.err) << c.args[1] << ' ' << c.args[2];
    }
}

// A reply that is not a number where one is read ends the command with the
// reply named; a number with the blanks and line end a transport leaves
// around it is read.
TEST(CliSourceOpening, ARepliedTextWhereANumberIsReadIsAnError)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0"});
    const int sourcePort = EmulatorPort(emu);
    struct Case {
        std::vector<std::string> command;
        const char* query;
        const char* reply;
        int exit;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"get", "voltage"}, "Volt?", "HELLO WORLD", CLI_FAILURE, "",
         "the source answered \"HELLO WORLD\" where a number was expected\n"},
        {{"measure", "voltage-ac"}, "Fetch:Volt:AC?", "HELLO WORLD", CLI_FAILURE, "",
         "the source answered \"HELLO WORLD\" where a number was expected\n"},
        {{"limits"}, "Curr? max", "HELLO WORLD", CLI_FAILURE, "",
         "the source answered \"HELLO WORLD\" where a number was expected\n"},
        {{"get", "output"}, "OUTP:STAT?", "HELLO WORLD", CLI_FAILURE, "",
         "the source answered \"HELLO WORLD\" where a number was expected\n"},
        {{"get", "frequency"}, "Freq?", "60Hz", CLI_FAILURE, "",
         "the source answered \"60Hz\" where a number was expected\n"},
        {{"get", "output"}, "OUTP:STAT?", "0.5", CLI_FAILURE, "",
         "the source answered \"0.5\" where a number was expected\n"},
        {{"get", "voltage"}, "Volt?", "", CLI_FAILURE, "", "the source answered \"\" where a number was expected\n"},
        {{"get", "voltage"}, "Volt?", " +1.20000E+02\r", CLI_OK, "120\n", ""},
    };
    for (const Case& c : cases) {
        ReplyRewritingProxy proxy(sourcePort, {{c.query, c.reply}});
        std::vector<std::string> args{"--resource", proxy.Resource()};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CliRun run = RunTool(args);
        EXPECT_EQ(run.exit, c.exit) << c.query << " -> " << c.reply;
        EXPECT_EQ(run.out, c.out) << c.query << " -> " << c.reply;
        EXPECT_EQ(run.err, c.err) << c.query << " -> " << c.reply;
    }

    // The program's windows keep reading the leading number, 0 for none.
    ReplyRewritingProxy proxy(sourcePort, {{"Volt?", "HELLO WORLD"}, {"Freq?", "60Hz"}});
    CACPowerSource source;
    ASSERT_EQ(source.OpenGpib(Lan, "127.0.0.1:" + std::to_string(proxy.Port()), 0, 2000), 0);
    EXPECT_EQ(source.GetVoltage(), 0.0);
    EXPECT_EQ(source.GetFrequency(), 60.0);
    source.Close();
}

} // namespace
