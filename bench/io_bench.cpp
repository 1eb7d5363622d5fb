// What the transports add to the wire: one small query and one 4096-value
// waveform fetch through the fake NI-488.2 library (the emulator in
// process) and through a pseudo-terminal to acsrc-emu, beside a raw round
// trip on the same pty and on a TCP socket to the same program.
//
// The serial transport's fixed 150 ms waits before each write and read are
// the program's pacing, not the transport's cost: the benchmark runs them on
// a clock that does not wait.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>

#include <memory>
#include <vector>

#include "EmuProcess.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"

namespace {

constexpr int kSamples = 4096;

class NiSource {
public:
    NiSource()
    {
        ::setenv("ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_NI488, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")("gpib0,5=5203B");
        m_source.OpenWithSettings(NiGpib, "gpib0", 5, 5000, 0, 9600, 0, 1);
        m_source.Identify();
    }
    CACPowerSource& Source() { return m_source; }

private:
    SharedLibrary m_library;
    CACPowerSource m_source;
};

class PtySource {
public:
    PtySource() : m_emu(ACSRC_EMU_PATH, {"--pty", "--model", "5203B"})
    {
        const std::string line = m_emu.Line();
        m_path = line.substr(0, line.size() - 1);
        ::setenv("ACSRC_COM4", m_path.c_str(), 1);
        m_source.OpenWithSettings(SerialPort, "", 5, 2000, 0, 9600, 0, 4);
    }
    CACPowerSource& Source() { return m_source; }
    const std::string& Path() const { return m_path; }

private:
    FakeClock m_clock;
    ScopedService<Clock> m_scope{m_clock};
    EmuProcess m_emu;
    std::string m_path;
    CACPowerSource m_source;
};

void BM_NiQuery(benchmark::State& state)
{
    NiSource ni;
    for (auto _ : state)
        benchmark::DoNotOptimize(ni.Source().QueryText("Volt?"));
}
BENCHMARK(BM_NiQuery)->Unit(benchmark::kMillisecond);

void BM_NiWaveformFetch(benchmark::State& state)
{
    NiSource ni;
    std::vector<double> samples(kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(ni.Source().FetchVoltageWaveform(samples.data(), kSamples));
}
BENCHMARK(BM_NiWaveformFetch)->Unit(benchmark::kMillisecond);

void BM_PtyQuery(benchmark::State& state)
{
    PtySource pty;
    for (auto _ : state)
        benchmark::DoNotOptimize(pty.Source().QueryText("Volt?"));
}
BENCHMARK(BM_PtyQuery)->Unit(benchmark::kMillisecond);

void BM_PtyWaveformFetch(benchmark::State& state)
{
    PtySource pty;
    std::vector<double> samples(kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(pty.Source().FetchVoltageWaveform(samples.data(), kSamples));
}
BENCHMARK(BM_PtyWaveformFetch)->Unit(benchmark::kMillisecond);

void BM_RawPtyRoundTrip(benchmark::State& state)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5203B"});
    const std::string line = emu.Line();
    const int fd = ::open(line.substr(0, line.size() - 1).c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    ::tcgetattr(fd, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(fd, TCSANOW, &modes);
    WriteAll(fd, "SYST:REM\n");
    for (auto _ : state) {
        WriteAll(fd, "Volt?\n");
        benchmark::DoNotOptimize(ReadReply(fd));
    }
    ::close(fd);
}
BENCHMARK(BM_RawPtyRoundTrip)->Unit(benchmark::kMillisecond);

void BM_RawSocketRoundTrip(benchmark::State& state)
{
    EmuProcess emu(ACSRC_EMU_PATH, {"--tcp", "127.0.0.1:0", "--model", "5203B"});
    const std::string line = emu.Line(); // "tcp 127.0.0.1:PORT"
    const int port = std::atoi(line.substr(line.rfind(':') + 1).c_str());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    for (auto _ : state) {
        WriteAll(fd, "Volt?\n");
        benchmark::DoNotOptimize(ReadReply(fd));
    }
    ::close(fd);
}
BENCHMARK(BM_RawSocketRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
