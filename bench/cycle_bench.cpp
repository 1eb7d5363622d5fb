// One continuous-measurement cycle of the main view, live over the NI-488.2
// transport: the fake NI-488.2 library (a real shared library, loaded as the
// driver is) with the emulated 5203B inside it. A cycle is what the update
// timer runs: the trigger set-up, the voltage and current waveforms as
// binary blocks (4096 samples each), the scalar reads of the default
// selection, the charts filled, and then the view painted.
//
// Counter commands: bus messages (writes and queries) of one cycle. Compare
// runs of this benchmark before and after a change to the cycle.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

void BM_ContinuousMeasurementCycle(benchmark::State& state)
{
    ::setenv("ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488, 1);
    SharedLibrary library;
    std::string error;
    if (!library.Load(ACSRC_FAKE_GPIB_NI488, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    library.Entry<int (*)(const char*)>("fakegpib_configure")("gpib0,5=5203B");
    FakeClock clock;
    ScopedService<Clock> clockScope{clock};
    ScopedScriptedPrompt prompt;

    CKestrixDoc doc([](bool) {
        auto source = std::make_unique<CACPowerSource>();
        source->Session().SetInterface("gpib0", NiGpib);
        return source;
    });
    doc.Settings().simulated = 0;
    // The longest sweep: the source's whole 4096-sample record.
    doc.Settings().timebaseChoice = kTimebaseCount - 1;
    doc.Settings().pointCount = 4096;
    CACsrcView view(doc);
    view.resize(1000, 640);
    view.show();
    view.OnInitialUpdate();
    if (!prompt.Messages().empty()) {
        state.SkipWithError(("the view reported: " + prompt.Texts().front()).c_str());
        return;
    }
    size_t commands = 0;
    for (auto _ : state) {
        RecordingCommandLog log;
        view.OnMeasureTimer();
        view.repaint();
        commands += log.Sent().size();
    }
    if (!prompt.Messages().empty())
        state.SkipWithError(("the cycle reported: " + prompt.Texts().front()).c_str());
    state.counters["commands"] = static_cast<double>(commands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ContinuousMeasurementCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
