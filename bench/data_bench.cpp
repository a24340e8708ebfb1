// Reading a large JSON row list into `Data`, beside simdjson alone and QJsonDocument.
// Target: within 3x of simdjson alone, and faster than QJsonDocument.
//
// Each contender runs in a warm heap (freed memory stays in the process), so that the figures compare
// parsing work rather than the page faults of handing tens of megabytes back to the system after
// every iteration; results are destroyed outside the timed region. Each runs a while unmeasured first,
// so the figures are those of the steady state. Pass --cold-heap to keep the C library's defaults.
// The read into `Data` also reports the heap its rows hold (bytes_per_row).

#include "data/data.h"
#include "data/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <cstring>

namespace {

constexpr int kRows = 100000;

/// 100,000 rows of 8 fields each: integers, reals, texts, booleans and nulls.
const QByteArray& document() {
    static const QByteArray doc = [] {
        static const char* cities[] = {"Paris", "Lyon", "Nantes", "Lille", "Nice", "Brest", "Metz", "Pau"};
        QByteArray out;
        out.reserve(kRows * 150);
        out += '[';
        for (int i = 0; i < kRows; ++i) {
            if (i)
                out += ',';
            out += "{\"id\":" + QByteArray::number(i);
            out += ",\"name\":\"Customer " + QByteArray::number(i) + '"';
            out += ",\"email\":\"customer" + QByteArray::number(i) + "@example.org\"";
            out += ",\"price\":" + QByteArray::number(i * 0.37 + 0.5, 'f', 2);
            out += ",\"quantity\":" + QByteArray::number(i % 17);
            out += ",\"active\":" + QByteArray(i % 3 ? "true" : "false");
            out += ",\"city\":\"" + QByteArray(cities[i % 8]) + '"';
            out += ",\"note\":" + (i % 5 ? QByteArray("null") : "\"call back\"") + '}';
        }
        out += ']';
        return out;
    }();
    return doc;
}

/// One read takes long enough (and its first run faults in tens of megabytes) that the library would
/// stop after a single cold iteration: warm up first, then average over several.
void steady(benchmark::internal::Benchmark* b) {
    b->MinWarmUpTime(1.0)->MinTime(2.0);
}

void setCounters(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
    state.counters["rows"] = kRows;
}

void BM_SimdjsonAlone(benchmark::State& state) {
    const simdjson::padded_string padded(document().constData(), size_t(document().size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    setCounters(state);
}
BENCHMARK(BM_SimdjsonAlone)->Unit(benchmark::kMillisecond)->Apply(steady);

/// The bytes as they come from a reply or a file, read into rows.
void BM_DataFromJson(benchmark::State& state) {
    // Heap bytes the rows of the first read hold (read outside the timed part: counting walks the heap).
    const size_t before = mallinfo2().uordblks;
    size_t held = 0;
    for (auto _ : state) {
        QByteArray bytes = document(); // shared, as a reply body would be
        std::optional<vyn::Value> rows = vyn::Json::parseUtf8(std::move(bytes));
        vyn::Data data = vyn::Data::from(rows ? *rows : vyn::Value());
        if (data.length() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(data);
        state.PauseTiming();
        if (held == 0)
            held = mallinfo2().uordblks - before;
        rows.reset();
        data = vyn::Data();
        state.ResumeTiming();
    }
    setCounters(state);
    state.counters["bytes_per_row"] = double(held) / kRows;
}
BENCHMARK(BM_DataFromJson)->Unit(benchmark::kMillisecond)->Apply(steady);

/// The same from a text, as markup and expressions hand it over.
void BM_DataFromJsonText(benchmark::State& state) {
    const QString text = QString::fromUtf8(document());
    for (auto _ : state) {
        std::optional<vyn::Data> data = vyn::Data::fromJson(text);
        if (!data || data->length() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(data);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    setCounters(state);
}
BENCHMARK(BM_DataFromJsonText)->Unit(benchmark::kMillisecond)->Apply(steady);

void BM_QJsonDocument(benchmark::State& state) {
    const QByteArray& doc = document();
    for (auto _ : state) {
        QJsonParseError error;
        QJsonDocument parsed = QJsonDocument::fromJson(doc, &error);
        if (error.error != QJsonParseError::NoError || parsed.array().size() != kRows)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed);
        state.PauseTiming();
        parsed = QJsonDocument();
        state.ResumeTiming();
    }
    setCounters(state);
}
BENCHMARK(BM_QJsonDocument)->Unit(benchmark::kMillisecond)->Apply(steady);

} // namespace

int main(int argc, char** argv) {
    bool cold = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold-heap") == 0) {
            cold = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (!cold) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 256 << 20);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
