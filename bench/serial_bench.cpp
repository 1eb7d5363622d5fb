// The program's serial transfers beside the line's own time: the 4096-value
// text waveform fetch, the 51-value harmonic fetch and one scalar query,
// through the serial transport to acsrc-emu on a pseudo-terminal that runs
// at the speed of a serial line (--baud).
//
// The line time is what the bytes of the exchange need on a line at that
// rate (10 bit times a byte): the command the program wrote and the reply,
// counted from what the emulator read and wrote (/proc/PID/io). The
// program's fixed waits (150 ms before a serial write and before its read,
// for a query) run on a clock that does not wait; they are counted and
// shown apart, as fixed_waits_ms. Counters:
//   line_ms         line time of one exchange
//   transfer/line   the measured time over the line time (1.00 is the line)
//   bytes           bytes of one exchange, both ways
//
// A waveform at 9600 baud is ~40 s of line time a fetch: run with
//   --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// and allow a few minutes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "EmuProcess.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"

namespace {

constexpr int kSamples = 4096;
constexpr int kHarmonics = 51;
constexpr int kBitsPerByte = 10; // start, 8 data bits, stop: the program opens the port without parity

// Bytes the emulator has read and written so far.
long long EmulatorBytes(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    long long total = 0;
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:" || name == "wchar:")
            total += value;
    return total;
}

// A 5203B behind a paced pseudo-terminal, opened by the program as COM4 at
// the same rate, with one acquisition made to fetch from.
class PacedSource {
public:
    explicit PacedSource(int baud)
        : m_baud(baud), m_emu(ACSRC_EMU_PATH, {"--pty", "--model", "5203B", "--baud", std::to_string(baud)})
    {
        const std::string line = m_emu.Line();
        ::setenv("ACSRC_COM4", line.substr(0, line.size() - 1).c_str(), 1);
        m_source.OpenWithSettings(SerialPort, "", 5, 5000, 0, baud, 0, 4);
        // Identified, the driver knows the source's limits.
        m_source.Identify();
        // A 120 V output, and one acquisition of it.
        for (const char* command : {"volt 120;:outp on", "INIT:IMM:SEQ1", "INIT:IMM:SEQ3", "TRIG:IMM"})
            m_source.WriteOrThrow(command);
        // The record takes 0.1 s of the source's time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Runs one exchange and reports it to the benchmark.
    template <class Exchange>
    void Measure(benchmark::State& state, Exchange exchange)
    {
        double seconds = 0;
        double lineSeconds = 0;
        double waits = 0;
        long long bytes = 0;
        for (auto _ : state) {
            const size_t sleepsBefore = m_clock.Sleeps().size();
            const long long before = EmulatorBytes(m_emu.Pid());
            const auto start = std::chrono::steady_clock::now();
            if (!exchange(m_source)) {
                state.SkipWithError("the exchange failed");
                return;
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long long exchanged = EmulatorBytes(m_emu.Pid()) - before;
            state.SetIterationTime(elapsed);
            seconds += elapsed;
            bytes += exchanged;
            lineSeconds += static_cast<double>(exchanged) * kBitsPerByte / m_baud;
            const std::vector<int>& sleeps = m_clock.Sleeps();
            waits += std::accumulate(sleeps.begin() + static_cast<long>(sleepsBefore), sleeps.end(), 0.0);
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["line_ms"] = 1000 * lineSeconds / n;
        state.counters["transfer/line"] = seconds / lineSeconds;
        state.counters["bytes"] = static_cast<double>(bytes) / n;
        state.counters["fixed_waits_ms"] = waits / n;
    }

private:
    FakeClock m_clock;
    ScopedService<Clock> m_scope{m_clock};
    int m_baud;
    EmuProcess m_emu;
    CACPowerSource m_source;
};

void BM_SerialWaveformFetch(benchmark::State& state)
{
    PacedSource paced(static_cast<int>(state.range(0)));
    std::vector<double> samples(kSamples);
    paced.Measure(state, [&](CACPowerSource& source) {
        return source.FetchVoltageWaveform(samples.data(), kSamples) == kSamples;
    });
}
BENCHMARK(BM_SerialWaveformFetch)->Arg(9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialWaveformFetch)->Arg(115200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SerialHarmonicFetch(benchmark::State& state)
{
    PacedSource paced(static_cast<int>(state.range(0)));
    std::vector<double> values(kHarmonics);
    paced.Measure(state, [&](CACPowerSource& source) {
        return source.FetchVoltageHarmonics(values.data(), kHarmonics) == kHarmonics;
    });
}
BENCHMARK(BM_SerialHarmonicFetch)->Arg(9600)->Arg(115200)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same harmonic exchange read straight off the paced terminal, without
// the program: what the line and the emulator's own timing give, so the
// program's share can be told apart on a busy machine.
void BM_RawSerialHarmonicFetch(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    FakeClock clock;
    ScopedService<Clock> scope{clock};
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5203B", "--baud", std::to_string(baud)});
    const std::string line = emu.Line();
    const int fd = ::open(line.substr(0, line.size() - 1).c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    ::tcgetattr(fd, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(fd, TCSANOW, &modes);
    WriteAll(fd, "SYST:REM\nvolt 120;:outp on\nINIT:IMM:SEQ1\nINIT:IMM:SEQ3\nTRIG:IMM\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double seconds = 0;
    double lineSeconds = 0;
    for (auto _ : state) {
        const long long before = EmulatorBytes(emu.Pid());
        const auto start = std::chrono::steady_clock::now();
        WriteAll(fd, "Fetch:arr:volt:harm?\n");
        const std::string reply = ReadReply(fd);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        lineSeconds += static_cast<double>(EmulatorBytes(emu.Pid()) - before) * kBitsPerByte / baud;
    }
    ::close(fd);
    state.counters["line_ms"] = 1000 * lineSeconds / static_cast<double>(state.iterations());
    state.counters["transfer/line"] = seconds / lineSeconds;
}
BENCHMARK(BM_RawSerialHarmonicFetch)->Arg(9600)->Arg(115200)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A scalar query: its two fixed waits (300 ms) are the program's pacing,
// counted apart; the transfer itself is a few dozen bytes.
void BM_SerialScalarQuery(benchmark::State& state)
{
    PacedSource paced(static_cast<int>(state.range(0)));
    paced.Measure(state, [](CACPowerSource& source) {
        source.FetchVoltageAc();
        return true;
    });
}
BENCHMARK(BM_SerialScalarQuery)->Arg(9600)->Arg(115200)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
