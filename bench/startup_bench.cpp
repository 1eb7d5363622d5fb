// Start-up: from starting the process to the end of its main window's first
// paint (ACSRC_EXIT_AFTER_FIRST_PAINT=1 makes the program say so and quit),
// and its resident memory at that moment, for
//   BareQtWindow      a Qt Widgets program with one empty window
//   Simulated         the program in simulated operation, as a new user
//                     starts it (no settings file; it measures once at start)
//   Simulated4096     the same with a settings file whose timebase shows a
//                     4096-sample measurement
// Each run starts in a fresh empty folder with a fresh profile, on Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise. Counter rss_kb is
// the resident memory after the first paint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "EmuProcess.h"
#include "app/KestrixDoc.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

namespace fs = std::filesystem;

// A fresh working folder with its own profile.
fs::path FreshFolder()
{
    std::string pattern = (fs::temp_directory_path() / "acsrc-startup-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()));
}

// Settings that show the longest sweep: 4096 samples.
void WriteLongSweepSettings(const fs::path& file)
{
    CKestrixDoc doc([](bool) { return std::make_unique<CACPowerSourceSimulator>(); });
    doc.Settings().simulated = 1;
    doc.Settings().timebaseChoice = kTimebaseCount - 1;
    doc.Settings().pointCount = 4096;
    doc.SaveFile(file.string());
}

void Run(benchmark::State& state, const char* program, bool longSweep)
{
    double seconds = 0;
    long rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = FreshFolder();
        if (longSweep)
            WriteLongSweepSettings(folder / "default.set");
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("ACSRC_EXIT_AFTER_FIRST_PAINT", "1", 1);
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        std::string line;
        {
            EmuProcess process(program, {});
            line = process.Line();
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
            process.Stop(0);
        }
        state.PauseTiming();
        fs::current_path(before);
        fs::remove_all(folder);
        state.ResumeTiming();
        const size_t at = line.find("rss_kb=");
        if (at == std::string::npos) {
            state.SkipWithError(("no first paint reported: " + line).c_str());
            return;
        }
        rss += std::atol(line.c_str() + at + 7);
    }
    state.counters["rss_kb"] = static_cast<double>(rss) / static_cast<double>(state.iterations());
}

void BM_BareQtWindow(benchmark::State& state) { Run(state, ACSRC_BARE_WINDOW, false); }
void BM_Simulated(benchmark::State& state) { Run(state, ACSRC_PROGRAM, false); }
void BM_Simulated4096(benchmark::State& state) { Run(state, ACSRC_PROGRAM, true); }

BENCHMARK(BM_BareQtWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulated)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simulated4096)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
