// The waveform editor converts between samples and harmonics each time the
// display switches, and the FFT runs inside that conversion; both must stay
// well below what a user notices (about 50 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "waveform/Fft.h"
#include "waveform/RandomSource.h"
#include "waveform/WaveformConversion.h"
#include "waveform/WaveformShape.h"

namespace {

class FixedRandom : public CRandomSource {
public:
    int Next() override { return 12345; }
};

void BM_Fft1024(benchmark::State& state)
{
    std::vector<double> samples(WAVE_SAMPLE_COUNT);
    GenerateShapeSamples(WaveShape::Triangle, 0, samples);
    std::vector<double> re(WAVE_SAMPLE_COUNT), im(WAVE_SAMPLE_COUNT);
    for (auto _ : state) {
        re = samples;
        std::fill(im.begin(), im.end(), 0.0);
        benchmark::DoNotOptimize(Fft(re, im));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fft1024);

void BM_SamplesToHarmonics(benchmark::State& state)
{
    WaveformData data;
    GenerateShape(WaveShape::Square, ShapeForm::Samples, 0, data);
    data.noise = 5;
    FixedRandom random;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SamplesToHarmonics(data, random));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SamplesToHarmonics);

void BM_HarmonicsToSamples(benchmark::State& state)
{
    WaveformData data;
    GenerateShape(WaveShape::Square, ShapeForm::Harmonics, 0, data);
    for (auto _ : state) {
        HarmonicsToSamples(data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HarmonicsToSamples);

} // namespace
