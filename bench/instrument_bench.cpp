// Conversion of the source's array replies: a 4096-value text reply (the
// voltage waveform as the source sends it, 16 bytes a value) and the binary
// block of the same record.

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"

namespace {

// 4096 values of 4 bytes each give 16384, the length carried in the block header below.
constexpr short kValues = 4096;

std::string TextReply()
{
    std::string reply;
    // At 0.0094 rad per sample, 4096 samples span about 38.5 rad, a little over six cycles.
    for (int i = 0; i < kValues; ++i)
        reply += Format("%+.6E,", 169.7 * std::sin(i * 0.0094));
    // The last comma becomes the reply's newline terminator.
    reply.back() = '\n';
    return reply;
}

std::vector<uint8_t> BlockReply()
{
    // A definite-length block header: '#', then 5 (the count of length digits), then 16384, the
    // byte count of 4096 four-byte floats.
    std::vector<uint8_t> block{'#', '5', '1', '6', '3', '8', '4'};
    for (int i = 0; i < kValues; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(169.7 * std::sin(i * 0.0094)));
        // Each float's bits are written low byte first.
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back(static_cast<uint8_t>(bits >> shift));
    }
    block.push_back('\n');
    return block;
}

void BM_ParseValueList4096(benchmark::State& state)
{
    const std::string reply = TextReply();
    std::vector<double> values(kValues);
    for (auto _ : state) {
        // Either a comma or a space counts as a separator. ClobberMemory forces the stores into
        // values to count as done.
        benchmark::DoNotOptimize(CACPowerSource::ParseValueList(reply, values.data(), kValues, ", "));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ParseValueList4096)->Unit(benchmark::kMicrosecond);

// For comparison: splitting into C texts and converting each with strtod.
void BM_StrtodBaseline4096(benchmark::State& state)
{
    const std::string reply = TextReply();
    std::vector<double> values(kValues);
    for (auto _ : state) {
        // strtok_r writes NULs into the text it splits, so each pass needs a fresh copy, and that
        // copy is part of the measured time.
        std::string copy = reply;
        short count = 0;
        char* save = nullptr;
        // count < kValues stops writes past the end of values if a reply held more values than
        // expected.
        for (char* piece = strtok_r(copy.data(), ", ", &save); piece && count < kValues;
             piece = strtok_r(nullptr, ", ", &save))
            values[static_cast<size_t>(count++)] = std::strtod(piece, nullptr);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StrtodBaseline4096)->Unit(benchmark::kMicrosecond);

void BM_BinaryBlock4096(benchmark::State& state)
{
    const std::vector<uint8_t> block = BlockReply();
    std::vector<double> values(kValues);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CACPowerSource::ParseBinaryBlock(block.data(), block.size(), values.data(), kValues));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BinaryBlock4096)->Unit(benchmark::kMicrosecond);

} // namespace
