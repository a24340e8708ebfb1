#include "eval/eval.h"
#include "eval/text_parser.h"
#include "helper/s.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

namespace {

using vyn::Eval;
using vyn::Value;
using vyn::ValueMap;

struct Expression {
    const char* text;
    ValueMap variables;
};

const Expression& arithmetic() {
    static const Expression e{"{a} * 2 + {b}", {{"{a}", Value(21)}, {"{b}", Value(3)}}};
    return e;
}

const Expression& concatenation() {
    static const Expression e{"join('Hello ', {first}, ' ', {last}, '!')",
                              {{"{first}", Value("Ann")}, {"{last}", Value("Smith")}}};
    return e;
}

const Expression& conditional() {
    static const Expression e{"toUpper({status}) == 'OPEN' ? round({price}, 2) : 'closed'",
                              {{"{status}", Value("open")}, {"{price}", Value(12.3456)}}};
    return e;
}

/// Evaluations per second with the parse cache warm: the text was parsed once before.
void warm(benchmark::State& state, const Expression& e) {
    const QString text = QString::fromUtf8(e.text);
    Eval::clearCache();
    if (Eval::evaluate(text, e.variables).isNone())
        state.SkipWithError("the expression gave no value");
    for (auto _ : state)
        benchmark::DoNotOptimize(Eval::evaluate(text, e.variables));
    state.SetItemsProcessed(state.iterations());
}

/// Evaluations per second with a cold cache: every evaluation parses its text.
void cold(benchmark::State& state, const Expression& e) {
    const QString text = QString::fromUtf8(e.text);
    for (auto _ : state) {
        Eval::clearCache();
        benchmark::DoNotOptimize(Eval::evaluate(text, e.variables));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ArithmeticWarm(benchmark::State& state) {
    warm(state, arithmetic());
}
void BM_ArithmeticCold(benchmark::State& state) {
    cold(state, arithmetic());
}
void BM_ConcatenationWarm(benchmark::State& state) {
    warm(state, concatenation());
}
void BM_ConcatenationCold(benchmark::State& state) {
    cold(state, concatenation());
}
void BM_ConditionalCallWarm(benchmark::State& state) {
    warm(state, conditional());
}
void BM_ConditionalCallCold(benchmark::State& state) {
    cold(state, conditional());
}

// The anchor: a plain arithmetic parser evaluating the same expression in reals, parsed once.
void BM_ArithmeticWarmAnchor(benchmark::State& state) {
    double a = 21;
    double b = 3;
    mu::Parser parser;
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.SetExpr("a * 2 + b");
    if (parser.Eval() != 45)
        state.SkipWithError("the anchor computed another value");
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Eval());
    state.SetItemsProcessed(state.iterations());
}

/// A long text from a server with many style markers (5,000 italic and 5,000 underlined words, about
/// 78,000 characters) turned into its runs, as a text view does when the value arrives.
void BM_MarkedTextPrepare(benchmark::State& state) {
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("*w%1* _u%1_ ").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::TextParser::prepare(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}

/// A picked file of about 24 MB, lines with style markers, turned into its runs as a text bound to it
/// is: each marker once moved all the text after it, and the window waited for minutes.
void BM_MegabytesOfMarkedTextPrepare(benchmark::State& state) {
    const QString line = QStringLiteral("2026-12-17 10:11:12 INFO some_module: x_y is *3*, see a_b\n");
    const QString text = line.repeated(24 * 1024 * 1024 / line.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::TextParser::prepare(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}

/// A text of a single line of about a megabyte, full of colons without a short name between two of them
/// (":a :b :c ..."), passed through the emoji substitution as a text view does.
void BM_EmojisOfALongLine(benchmark::State& state) {
    const QString text = QStringLiteral(":a :b :c ").repeated(1024 * 1024 / 9) + QStringLiteral(":coffee:");
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::S::parseEmojis(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}

// Target: at least 20 million evaluations per second for BM_ArithmeticWarm (exact decimal results).
BENCHMARK(BM_ArithmeticWarm);
BENCHMARK(BM_ArithmeticWarmAnchor);
BENCHMARK(BM_ArithmeticCold);
BENCHMARK(BM_ConcatenationWarm);
BENCHMARK(BM_ConcatenationCold);
BENCHMARK(BM_ConditionalCallWarm);
BENCHMARK(BM_ConditionalCallCold);
// The window waits for this: well under a second (it took 15 seconds when every marker read the text
// from its start).
BENCHMARK(BM_MarkedTextPrepare)->Unit(benchmark::kMillisecond);
// A few seconds at most.
BENCHMARK(BM_MegabytesOfMarkedTextPrepare)->Unit(benchmark::kMillisecond)->Iterations(1);
// Milliseconds (a match tried from every colon took minutes).
BENCHMARK(BM_EmojisOfALongLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
