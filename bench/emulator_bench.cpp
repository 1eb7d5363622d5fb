// In-process throughput of the emulated source: how many commands per second
// it parses and carries out, and what the heavier queries cost.

#include <benchmark/benchmark.h>

#include <string>

#include "AcSourceEmulator.h"
#include "platform/Clock.h"

namespace {

// Each benchmark builds its own emulator on a fake clock. clock is declared first so that it
// already exists when the immediately called lambda puts its address into the emulator's config.
struct Bench {
    FakeClock clock;
    CAcSourceEmulator emulator{[this] {
        EmulatorConfig config;
        config.clock = &clock;
        return config;
    }()};
    // A 64 KiB read buffer, reused by every Query.
    std::string buffer = std::string(1 << 16, '\0');

    // Sends a query and drains the reply, stopping when the emulator reports the end or when a
    // read returns nothing. The byte total is returned so that DoNotOptimize keeps the work alive.
    size_t Query(const std::string& message)
    {
        emulator.Write(message, true);
        size_t total = 0;
        bool end = false;
        while (!end) {
            const size_t count = emulator.Read(buffer.data(), buffer.size(), end);
            if (count == 0)
                break;
            total += count;
        }
        return total;
    }
};

void BM_SetCommand(benchmark::State& state)
{
    Bench b;
    // The spacing is what Format("volt %9.3f") produces: "120.000" is 7 characters, padded to 9,
    // after the separating space.
    for (auto _ : state)
        b.emulator.Write("volt   120.000", true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetCommand);

void BM_Query(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("Volt?"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Query);

void BM_CompoundMessage(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        b.emulator.Write("VOLT:MODE STEP;SLEW:MODE FIX;:FREQ:MODE FIX;SLEW:MODE FIX;:PHAS:MODE FIX; :FUNC:MODE FIX",
                         true);
    // The message carries six commands separated by semicolons, so each iteration counts six
    // items.
    state.SetItemsProcessed(6 * state.iterations());
}
BENCHMARK(BM_CompoundMessage);

void BM_ErrorQueueRead(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("SYST:ERR?"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ErrorQueueRead);

void BM_MeasureScalar(benchmark::State& state)
{
    Bench b;
    b.emulator.Write("VOLT 120;:OUTP ON", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("MEAS:VOLT:AC?"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureScalar);

void BM_MeasureHarmonics(benchmark::State& state)
{
    Bench b;
    b.emulator.Write("VOLT 120;:FUNC SQU;:OUTP ON", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("MEAS:ARR:VOLT:HARM?"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureHarmonics);

void BM_FetchWaveformBinary(benchmark::State& state)
{
    Bench b;
    // The acquisition and the binary format with swapped byte order are set up once. Each fetch
    // then returns a block of 4096 floats.
    b.emulator.Write("VOLT 120;:OUTP ON;:INIT:SEQ3;:form:data real;bord swap", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("Fetch:arr:volt?"));
    state.SetItemsProcessed(state.iterations());
    // Bytes per fetch: 4 x 4096 = 16384 bytes of floats, plus 8 for the 7-character block header
    // and the closing newline.
    state.SetBytesProcessed(state.iterations() * (4 * 4096 + 8));
}
BENCHMARK(BM_FetchWaveformBinary);

void BM_FetchWaveformAscii(benchmark::State& state)
{
    Bench b;
    b.emulator.Write("VOLT 120;:OUTP ON;:INIT:SEQ3", true);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Query("Fetch:arr:volt?"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FetchWaveformAscii);

void BM_ListDownload(benchmark::State& state)
{
    Bench b;
    std::string list = "LIST:VOLT ";
    // Builds 100 values cycling through 100 to 119, comma-separated with no leading comma. The
    // list is built once, outside the timed loop.
    for (int i = 0; i < 100; ++i)
        list += (i ? ", " : "") + std::to_string(100 + i % 20);
    for (auto _ : state)
        b.emulator.Write(list, true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListDownload);

} // namespace
