// The test-record store at a lab's scale: 10,000 runs of 12 tests each,
// written the way runs write them (the record at the start, one transaction
// per finished test, the verdict at the end), then a filtered list (one
// unit's failed runs since a date) and the load of one whole record. On the
// bench's SQLite file and on a PostgreSQL server started for the benchmark
// with its writes synced to disk.
//
//   build/bench/records_bench --benchmark_filter=Sqlite

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "PostgresServer.h"
#include "records/RecordFacts.h"
#include "records/RecordLocation.h"
#include "records/RecordStore.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kRows = 12;

std::string StoreUrl(bool postgres)
{
    if (!postgres) {
        const std::string folder = "/tmp/acsrc-records-bench-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder + "/records.sqlite";
    }
    PostgresServer::SetDurable(true);
    PostgresServer* server = PostgresServer::Instance();
    return server ? server->NewDatabaseUrl() : std::string();
}

// The store with 10,000 records, filled once per database by the insert benchmark.
std::string& FilledUrl(bool postgres)
{
    static std::string urls[2];
    return urls[postgres ? 1 : 0];
}

void Insert(benchmark::State& state, bool postgres)
{
    for (auto _ : state) {
        const std::string url = StoreUrl(postgres);
        if (url.empty()) {
            state.SkipWithError(("PostgreSQL: " + PostgresServer::SkipReason()).c_str());
            return;
        }
        auto store = OpenRecordStore(url);
        for (int i = 0; i < kRecords; ++i) {
            TestRecord record;
            record.id = NewRecordId();
            record.kind = i % 3 ? "DO-160" : "transient";
            record.suite = "AC Category A";
            record.unitUnderTest = "UUT-" + std::to_string(i % 50);
            record.operatorName = "tester";
            record.host = "bench";
            SetSourceIdentity(record, "Quorvan,5203B,SN1,1.0");
            record.startedUtc = UtcText(1767225600 + i * 60);
            store->BeginRecord(record);
            for (int n = 0; n < kRows; ++n)
                store->AddRow(record.id, n,
                              TestRow{"Momentary Power Interruption", "AC 115V rms @400Hz", record.startedUtc,
                                      record.startedUtc, i % 7 ? "pass" : "fail", "judged from input power", ""});
            const std::string report(40000, 'P'); // a one-page PDF's size
            store->FinishRecord(record.id, i % 7 ? "pass" : "fail", record.startedUtc, &report);
        }
        FilledUrl(postgres) = url;
    }
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsRate);
}

void ListFiltered(benchmark::State& state, bool postgres)
{
    if (FilledUrl(postgres).empty()) {
        state.SkipWithError("the insert benchmark did not fill a store");
        return;
    }
    auto store = OpenRecordStore(FilledUrl(postgres));
    RecordFilter filter;
    filter.sinceUtc = UtcText(1767225600 + 2000 * 60);
    filter.unitUnderTest = "UUT-7";
    filter.verdict = "fail";
    size_t found = 0;
    for (auto _ : state) {
        found = store->List(filter).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}

void LoadOne(benchmark::State& state, bool postgres)
{
    if (FilledUrl(postgres).empty()) {
        state.SkipWithError("the insert benchmark did not fill a store");
        return;
    }
    auto store = OpenRecordStore(FilledUrl(postgres));
    RecordFilter newest;
    newest.limit = 1;
    const std::string id = store->List(newest).at(0).id;
    for (auto _ : state)
        benchmark::DoNotOptimize(store->Load(id));
}

} // namespace

BENCHMARK_CAPTURE(Insert, Sqlite, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(ListFiltered, Sqlite, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadOne, Sqlite, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Insert, Postgres, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(ListFiltered, Postgres, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LoadOne, Postgres, true)->Unit(benchmark::kMillisecond)->UseRealTime();
