#include "observable/application_context.h"
#include "support/test_application.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vyn;

/// A current application for the length of a benchmark.
enum Kind { Substitution = 0, Expression = 1 };

Observable::Ptr dependant(int kind, int i, const Scope::Ptr& scope) {
    const QString key = QStringLiteral("w%1.value").arg(i);
    if (kind == Substitution)
        return StringObservable::create(key, QStringLiteral("width {v.value} px"), {.scope = scope});
    return IntegerObservable::create(key, QStringLiteral("={v.value} * 2 + 1"), {.scope = scope});
}

// One variable bound by n observables: the cost of one change reaching all of them.
void BM_ChangeFanOut(benchmark::State& state) {
    test::TestApplication app;
    const int kind = int(state.range(0));
    const int n = int(state.range(1));
    auto scope = Scope::create(QStringLiteral("page"));
    auto variable = IntegerObservable::create(QStringLiteral("v.value"), 0, {.scope = scope});
    std::vector<Observable::Ptr> bound;
    bound.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        bound.push_back(dependant(kind, i, scope));
    qint64 next = 1;
    for (auto _ : state)
        variable->set(next++);
    if (bound.back()->get().isNone())
        state.SkipWithError("the last dependant was not updated");
    state.SetLabel(kind == Substitution ? "text substitution" : "expression");
    scope->dispose();
}
BENCHMARK(BM_ChangeFanOut)->ArgsProduct({{Substitution, Expression}, {10000}})->Unit(benchmark::kMillisecond);

// Registering n bindings to one variable; the source registered first or last. Near-linear in n.
void BM_RegisterBindings(benchmark::State& state) {
    test::TestApplication app;
    const int n = int(state.range(0));
    const bool sourceLast = state.range(1) != 0;
    for (auto _ : state) {
        auto scope = Scope::create(QStringLiteral("page"));
        Observable::Ptr variable;
        if (!sourceLast)
            variable = IntegerObservable::create(QStringLiteral("v.value"), 1, {.scope = scope});
        std::vector<Observable::Ptr> bound;
        bound.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            bound.push_back(dependant(Substitution, i, scope));
        if (sourceLast)
            variable = IntegerObservable::create(QStringLiteral("v.value"), 1, {.scope = scope});
        benchmark::DoNotOptimize(bound.back()->get());
        scope->dispose();
    }
    state.SetComplexityN(n);
    state.SetLabel(sourceLast ? "source registers last" : "source registers first");
}
BENCHMARK(BM_RegisterBindings)->ArgsProduct({{1000, 4000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

/// A change at the head of a chain, apart so that a profiler can count what it alone costs.
[[gnu::noinline]] void changeHead(Observable& head, qint64 value) {
    head.set(value);
}

// A chain of n observables each bound to the one before: the cost of a change running down it, and
// per link, which stays flat when the cost is linear in n.
void BM_Chain(benchmark::State& state) {
    test::TestApplication app;
    const int n = int(state.range(0));
    auto scope = Scope::create(QStringLiteral("page"));
    std::vector<Observable::Ptr> chain;
    chain.push_back(IntegerObservable::create(QStringLiteral("c0.value"), 0, {.scope = scope}));
    for (int i = 1; i < n; ++i)
        chain.push_back(IntegerObservable::create(QStringLiteral("c%1.value").arg(i),
                                                  QStringLiteral("={c%1} + 1").arg(i - 1), {.scope = scope}));
    qint64 next = 1;
    for (auto _ : state)
        changeHead(*chain.front(), next++);
    if (chain.back()->get() != Value(qint64(next - 1 + n - 1)))
        state.SkipWithError("the end of the chain did not follow the change");
    state.counters["per_link"] = benchmark::Counter(
        double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scope->dispose();
}
BENCHMARK(BM_Chain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
