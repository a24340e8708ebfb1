/*
 * Measures the store and the log recorder: writing single records, looking up single keys, reading
 * a collection in order, and what handing over a log entry costs its caller. Each benchmark opens
 * a Database of its own in a temporary folder before its timed loop, so opening and filling it are
 * not counted.
 */
#include "log/log_recorder.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vyn;

namespace {

Value formRecord(int i) {
    return Value::map({{"key", QStringLiteral("form%1").arg(i)},
                       {"parent", Value()},
                       {"complete", i % 2 == 0},
                       {"updated", qint64(1'700'000'000'000) + i},
                       {"data", Value::map({{"name", "Ann"}, {"count", i}})}});
}

void BM_StorePutForm(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.initialize(dir.path());
    int i = 0;
    for (auto _ : state) {
        // The id wraps at 1000, so later rounds return to ids already used: round 1000 writes
        // form0 again, with a record built from 1000.
        benchmark::DoNotOptimize(db.insert("FORM", QStringLiteral("form%1").arg(i % 1000), formRecord(i)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorePutForm)->Unit(benchmark::kMicrosecond);

void BM_StoreGet(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.initialize(dir.path());
    for (int i = 0; i < 1000; ++i)
        db.insertQuietly("DATA", {{QStringLiteral("k%1").arg(i), formRecord(i)}});
    // Wraps over k0 to k999, the keys inserted above, so each lookup asks for a key that was
    // written.
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.find("DATA", QStringLiteral("k%1").arg(i++ % 1000)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGet)->Unit(benchmark::kMicrosecond);

void BM_StoreQueryOrdered(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.initialize(dir.path());
    std::vector<std::pair<QString, Value>> rows;
    // Spreads the epochs out of key order: 0, 7919, 5831, 3743 and so on. As 10007 is prime, no
    // value repeats within 5000 rows, so the order has no ties.
    for (int i = 0; i < state.range(0); ++i)
        rows.emplace_back(QStringLiteral("k%1").arg(i), Value::map({{"epoch", qint64((i * 7919) % 10007)}}));
    db.insertQuietly("LOG", rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.query("LOG", {}, "epoch"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreQueryOrdered)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

/// The caller's side of logging: 100,000 entries with the store open, writes batched per loop turn.
void BM_LogCallerSide(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.initialize(dir.path());
    // Declared after the database it points to, so it is destroyed first.
    LogRecorder log(&db);
    constexpr int kEntries = 100'000;
    for (auto _ : state) {
        double callerNanos = 0;
        QElapsedTimer timer;
        for (int i = 0; i < kEntries; ++i) {
            // Restarted for each entry, so the event loop turns below stay out of `callerNanos`,
            // though the benchmark's own time includes them. A sum of 50,000,000 ns would give 0.5
            // us per entry.
            timer.start();
            log.record(QStringLiteral("info"), QStringLiteral("entry"), QStringLiteral("Bench"));
            callerNanos += double(timer.nsecsElapsed());
            if (i % 100 == 99)
                QCoreApplication::processEvents(); // a turn of the event loop writes the batch
        }
        QCoreApplication::processEvents();
        state.counters["caller_us_per_entry"] = callerNanos / kEntries / 1000.0;
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_LogCallerSide)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
