// acsrc-cli waveform over the stream transports, where the source's block is
// longer than the points asked for: a raw socket and the Prologix adapter on
// a pseudo-terminal and over TCP print the record's first values and exit 0.
#include <gtest/gtest.h>

#include "CliRun.h"
#include "EmuProcess.h"
#include "TestBuildPaths.h"

namespace {

TEST(CliWaveformTransports, PrintTheFirstValuesOfTheRecord)
{
    struct Case {
        const char* name;
        std::vector<std::string> emulator;
        std::string (*resource)(const std::string& where);
    };
    const Case cases[] = {
        {"raw socket", {"--tcp", "0"},
         [](const std::string& where) {
             return "TCPIP0::127.0.0.1::" + where.substr(where.rfind(':') + 1) + "::SOCKET";
         }},
        {"Prologix on a pty", {"--pty", "--prologix"},
         [](const std::string& where) { return "PROLOGIX" + where + "::5"; }},
        {"Prologix over TCP", {"--tcp", "0", "--prologix"},
         [](const std::string& where) {
             return "PROLOGIX::127.0.0.1::" + where.substr(where.rfind(':') + 1) + "::5";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmuProcess emu(ACSRC_EMU_PATH, c.emulator);
        const std::string line = emu.Line();
        const std::string resource = c.resource(line.substr(0, line.size() - 1));
        // A record with the output on; the reply tells that the source took it.
        const CliRun record = RunTool({"--resource", resource, "query", "VOLT 120;:FREQ 60;:OUTP ON;:MEAS:VOLT:AC?"});
        ASSERT_EQ(record.exit, 0) << record.err;

        const CliRun part = RunTool({"--resource", resource, "waveform", "voltage", "--points", "480"});
        ASSERT_EQ(part.exit, 0) << part.err;
        EXPECT_EQ(part.err, "");
        const CliRun whole = RunTool({"--resource", resource, "waveform", "voltage", "--points", "4096"});
        ASSERT_EQ(whole.exit, 0) << whole.err;
        const std::vector<std::string> samples = Lines(whole.out);
        ASSERT_EQ(samples.size(), 4096u);
        EXPECT_NE(samples[100], samples[0]);
        EXPECT_EQ(Lines(part.out), std::vector<std::string>(samples.begin(), samples.begin() + 480));
    }
}

} // namespace
