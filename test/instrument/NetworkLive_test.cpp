// The driver end to end against acsrc-emu over the LAN raw socket and a
// Prologix adapter (on a pseudo-terminal and on TCP): identification and
// capabilities, a setting read back, the error queue, and a 4096-value
// binary waveform equal to the emulator's own record.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "EmuProcess.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "TestBuildPaths.h"

namespace {

constexpr int kSamples = 4096;

int ConnectLocal(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The samples of a binary block reply ("#516384" + little-endian floats).
std::vector<double> Samples(const std::string& block)
{
    std::vector<double> samples;
    for (size_t offset = 7; offset + 4 <= block.size() && samples.size() < kSamples; offset += 4) {
        float sample;
        std::memcpy(&sample, block.data() + offset, sizeof sample);
        samples.push_back(sample);
    }
    return samples;
}

// The emulator's voltage record, fetched past the program on a connection
// of the test's own (prefix: what selects the instrument, for an adapter).
std::vector<double> RecordedVoltage(int port, const std::string& prefix, const std::string& readCommand)
{
    const int fd = ConnectLocal(port);
    if (fd < 0)
        return {};
    WriteAll(fd, prefix + "FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?\n" + readCommand);
    const std::string block = ReadReply(fd, 4 * kSamples + 8);
    WriteAll(fd, "FORM:DATA ASCII\n");
    ::close(fd);
    return Samples(block);
}

int PortOf(const std::string& line)
{
    return std::atoi(line.c_str() + line.rfind(':') + 1);
}

void ExpectIdentifiedAndSettable(CACPowerSource& source, const std::string& identity, int capabilities)
{
    EXPECT_EQ(source.Identify(), identity);
    EXPECT_EQ(source.GetCapabilities(), capabilities);
    ASSERT_EQ(source.SetVoltage(117.5), 0);
    EXPECT_DOUBLE_EQ(source.GetVoltage(), 117.5);
    EXPECT_EQ(source.ReadErrorQueue(), 0);
    // A refused value reaches the error queue and is read back from it.
    ASSERT_EQ(source.Session().Write("VOLT 999"), 0);
    std::string message;
    EXPECT_EQ(source.ReadErrorMessage(message), -222);
    EXPECT_EQ(message, "Error returned from AC source:\"Data out of range\"");
    EXPECT_EQ(source.ReadErrorQueue(), 0);
}

TEST(NetworkLive, RawSocket)
{
    ScopedScriptedPrompt prompt;
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "0", "--model", "5203B"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    CACPowerSource source;
    ASSERT_EQ(source.OpenGpib(Lan, line.substr(4, line.size() - 5), 5, 5000), 0)
        << source.Session().GetLastErrorText();
    ExpectIdentifiedAndSettable(source, "ORBECK-TELLIMAR,5203B,EM000001,E.01.04", 0x23A);

    std::vector<double> samples(kSamples);
    ASSERT_EQ(source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    source.Close(); // the emulator serves one client at a time
    const std::vector<double> recorded = RecordedVoltage(PortOf(line), "", "");
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(samples, recorded);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(NetworkLive, PrologixOverTcpWithTwoSourcesOnTheBus)
{
    ScopedScriptedPrompt prompt;
    EmuProcess emu(ACSRC_EMU_PATH, {"--prologix", "--tcp", "0", "--gpib", "5,12:5263"});
    const std::string line = emu.Line();
    ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
    const std::string adapter = line.substr(4, line.size() - 5);

    CACPowerSource source;
    ASSERT_EQ(source.OpenGpib(Prologix, adapter, 12, 5000), 0) << source.Session().GetLastErrorText();
    ExpectIdentifiedAndSettable(source, "ORBECK-TELLIMAR,5263,EMGPIB12,E.01.04", 0x27F);
    EXPECT_EQ(source.GetModel(), "5263");

    ASSERT_EQ(source.OpenGpib(Prologix, adapter, 5, 5000), 0) << source.Session().GetLastErrorText();
    ExpectIdentifiedAndSettable(source, "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04", 0x23A);
    std::vector<double> samples(kSamples);
    ASSERT_EQ(source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    source.Close();
    const std::vector<double> recorded = RecordedVoltage(PortOf(line), "++addr 5\n", "++read eoi\n");
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(samples, recorded);

    // An address where nobody listens: the read fails within the timeout.
    ASSERT_EQ(source.OpenGpib(Prologix, adapter, 9, 300), 0) << source.Session().GetLastErrorText();
    std::string reply;
    EXPECT_EQ(source.Session().Query("*IDN?", reply, 256), IO_READ_FAILED);
    EXPECT_EQ(source.Session().GetLastErrorText(), "(Prologix read error): " + adapter + ": no reply within 300 ms.");
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(NetworkLive, PrologixOnAPseudoTerminal)
{
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    ScopedScriptedPrompt prompt;
    EmuProcess emu(ACSRC_EMU_PATH, {"--prologix", "--pty", "--gpib", "3,4"});
    std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    pty.pop_back();

    CACPowerSource source;
    for (const int address : {4, 3}) {
        ASSERT_EQ(source.OpenGpib(Prologix, pty, address, 5000), 0) << source.Session().GetLastErrorText();
        ExpectIdentifiedAndSettable(source, Format("ORBECK-TELLIMAR,5203B,EMGPIB%02d,E.01.04", address), 0x23A);
    }
    std::vector<double> samples(kSamples);
    ASSERT_EQ(source.FetchVoltageWaveform(samples.data(), kSamples), kSamples);
    // The same record as text, through the same adapter.
    const std::string text = source.QueryTextLong("FETC:ARR:VOLT?", 65536);
    std::vector<double> fromText(kSamples);
    ASSERT_EQ(CACPowerSource::ParseValueList(text, fromText.data(), kSamples, ", "), kSamples);
    for (int i = 0; i < kSamples; ++i)
        ASSERT_NEAR(samples[static_cast<size_t>(i)], fromText[static_cast<size_t>(i)],
                    1e-6 * std::max(1.0, std::abs(fromText[static_cast<size_t>(i)])))
            << i;
    EXPECT_TRUE(prompt.Messages().empty());
}

} // namespace
