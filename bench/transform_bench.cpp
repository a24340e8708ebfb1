// Sort, filter and distinct over 100,000 rows, each as a data source applies it to a result.
// Target: each under 100 ms.

#include "datasources/transform/distinct.h"
#include "datasources/transform/filter.h"
#include "datasources/transform/sort.h"
#include "observable/scope.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>

namespace vyn {
namespace {

constexpr int kRows = 100000;

/// 100,000 rows as JSON gives them: an id, a name, a price, a quantity and a city.
const Data& rows() {
    static const Data data = [] {
        static const char* cities[] = {"Paris", "Lyon", "Nantes", "Lille", "Nice", "Brest", "Metz", "Pau"};
        Data out;
        for (int i = 0; i < kRows; ++i) {
            // Spread the ids so that neither sort starts from sorted input.
            const qint64 id = (qint64(i) * 7919) % kRows;
            auto row = std::make_shared<ValueMap>();
            row->insert(QStringLiteral("id"), Value(id));
            row->insert(QStringLiteral("name"), Value(QStringLiteral("Customer %1").arg(id)));
            row->insert(QStringLiteral("price"), Value(double(id % 997) * 0.37 + 0.5));
            row->insert(QStringLiteral("quantity"), Value(QString::number(id % 17)));
            row->insert(QStringLiteral("city"), Value(QString::fromLatin1(cities[id % 8])));
            out.add(Value(row));
        }
        return out;
    }();
    return data;
}

/// A parent with a scope, as a data source gives its transforms.
WidgetModel& parent() {
    static const auto model =
        std::make_shared<WidgetModel>(nullptr, QStringLiteral("src"), Scope::create(QStringLiteral("bench")));
    return *model;
}

/// Runs `apply` once per iteration on a fresh shallow copy of the rows; the copy is made and the result
/// released outside the timing.
void applyEach(benchmark::State& state, TransformModel& transform) {
    for (auto _ : state) {
        state.PauseTiming();
        Data data;
        data.addAll(*rows().list());
        state.ResumeTiming();
        transform.apply(data);
        benchmark::DoNotOptimize(data.length());
        state.PauseTiming();
        data = Data();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SortText(benchmark::State& state) {
    Sort sort(&parent(), Value(true), Value(QStringLiteral("name")), Value());
    applyEach(state, sort);
}

void BM_SortNumeric(benchmark::State& state) {
    Sort sort(&parent(), Value(false), Value(QStringLiteral("quantity")), Value(QStringLiteral("numeric")));
    applyEach(state, sort);
}

void BM_Filter(benchmark::State& state) {
    Filter filter(&parent(), QStringLiteral("f"));
    filter.setFilter(QStringLiteral("{data.quantity} > 8 && {data.city} != 'Pau'"));
    applyEach(state, filter);
}

/// The worst case for the filter: every row holds a value of its own.
void BM_FilterUniqueValues(benchmark::State& state) {
    Filter filter(&parent(), QStringLiteral("f3"));
    filter.setFilter(QStringLiteral("{data.id} > 50000"));
    applyEach(state, filter);
}

void BM_DistinctFewValues(benchmark::State& state) {
    Distinct distinct(&parent(), QStringLiteral("d1"));
    distinct.setField(QStringLiteral("city"));
    applyEach(state, distinct);
}

void BM_DistinctAllValues(benchmark::State& state) {
    Distinct distinct(&parent(), QStringLiteral("d2"));
    distinct.setField(QStringLiteral("id"));
    applyEach(state, distinct);
}

/// The copy of the rows a filter keeps for its re-runs, alone.
void BM_CopyRows(benchmark::State& state) {
    for (auto _ : state) {
        Data copy = rows().clone();
        benchmark::DoNotOptimize(copy.length());
        state.PauseTiming();
        copy = Data();
        state.ResumeTiming();
    }
}

void BM_FilterDisabledOnlySavesTheCopy(benchmark::State& state) {
    Filter filter(&parent(), QStringLiteral("f2"));
    filter.setFilter(QStringLiteral("{data.quantity} > 8 && {data.city} != 'Pau'"));
    filter.setEnabled(QStringLiteral("false"));
    applyEach(state, filter);
}

BENCHMARK(BM_CopyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterDisabledOnlySavesTheCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNumeric)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterUniqueValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctFewValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctAllValues)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vyn

int main(int argc, char** argv) {
    // A warm heap, as in the other row benchmarks: freed memory stays in the process, so the figures
    // compare the transforms' work rather than page faults.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
