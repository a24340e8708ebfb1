/*
 * Times filling a fresh value map with 8 or 64 named fields and finding each again; the names are
 * built before the loop, so making them is untimed.
 */
#include "data/value.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MapInsertAndLookup(benchmark::State& state) {
    const int keys = int(state.range(0));
    QStringList names;
    for (int i = 0; i < keys; ++i)
        names << QStringLiteral("field%1").arg(i);
    for (auto _ : state) {
        vyn::ValueMap m;
        for (const QString& n : names)
            m.insert(n, 1);
        for (const QString& n : names)
            benchmark::DoNotOptimize(m.find(n));
    }
}
BENCHMARK(BM_MapInsertAndLookup)->Arg(8)->Arg(64);

} // namespace

BENCHMARK_MAIN();
