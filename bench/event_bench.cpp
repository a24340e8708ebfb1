// Preparing and splitting an event string of many chained calls, as a downloaded template may hold. The
// "calls" counter is the number of calls the string was split into, so a split that gave up shows.

#include "event/event_handler.h"

#include <benchmark/benchmark.h>

namespace {

using vyn::EventHandler;
using vyn::ValueMap;

QString chainOfCalls(int count) {
    QString text;
    text.reserve(count * 12);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("f('a;b', ") + QString::number(i) + QStringLiteral(");");
    return text;
}

void BM_PrepareChain(benchmark::State& state) {
    const QString text = chainOfCalls(int(state.range(0)));
    EventHandler handler(nullptr);
    qsizetype calls = 0;
    for (auto _ : state) {
        ValueMap variables;
        const std::optional<QString> prepared = handler.evaluate(text, variables);
        calls = EventHandler::getEvents(prepared).size();
        benchmark::DoNotOptimize(calls);
    }
    state.counters["calls"] = double(calls);
}
BENCHMARK(BM_PrepareChain)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SplitChain(benchmark::State& state) {
    const QString text = chainOfCalls(int(state.range(0)));
    qsizetype calls = 0;
    for (auto _ : state) {
        calls = EventHandler::getEvents(text).size();
        benchmark::DoNotOptimize(calls);
    }
    state.counters["calls"] = double(calls);
}
BENCHMARK(BM_SplitChain)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
