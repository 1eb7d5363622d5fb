// Formatting and reading numbers happens for every command and reply; these
// must stay far below the cost of one transfer.
#include <benchmark/benchmark.h>

#include "platform/Format.h"

static void BM_FormatCommand(benchmark::State& state)
{
    double volts = 120.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Format("volt %9.3f", volts));
}
BENCHMARK(BM_FormatCommand);

static void BM_TextToDouble(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToDouble("+1.20001E+02"));
}
BENCHMARK(BM_TextToDouble);
