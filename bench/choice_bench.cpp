// The choice inputs over many options: filtering a typeahead of 10,000 options for one keystroke, and
// rebuilding a select's option list from a result of 10,000 rows.

#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/data_source_elements.h"
#include "markup_loader.h"
#include "observable/scope.h"
#include "view_bench_main.h"
#include "widgets/form/form_elements.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/template_loader.h"
#include "widgets/select/select_model.h"
#include "widgets/text/text_elements.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/widget/non_visual_elements.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>

#include <memory>

namespace {

using namespace vyn;

constexpr int kOptions = 10000;

std::shared_ptr<FrameworkModel> choicePage(const QString& text) {
    auto page = std::make_shared<FrameworkModel>(nullptr);
    QCoro::waitFor(page->loadJs(text));
    return page;
}

template <class T> T* findIn(WidgetModel* root, const QString& id) {
    return dynamic_cast<T*>(root->findDescendantOfExactType(&typeid(T), id));
}

/// The rows of `count` fruits: {"code": "c<i>", "name": "<kind> <i>"}.
Data fruitRows(int count, const QString& kind = QStringLiteral("Fruit")) {
    ValueList rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(
            Value::map({{QStringLiteral("code"), Value(QStringLiteral("c%1").arg(i))},
                        {QStringLiteral("name"), Value(QStringLiteral("%1 %2").arg(kind).arg(i))}}));
    return Data(Value::list(std::move(rows)));
}

void BM_TypeaheadFilterOneKeystroke(benchmark::State& state) {
    QString text = QStringLiteral(R"(<VYN><TYPEAHEAD id="t">)");
    for (int i = 0; i < kOptions; ++i)
        text += QStringLiteral(R"(<OPTION value="c%1">Fruit %1</OPTION>)").arg(i);
    text += QStringLiteral("</TYPEAHEAD></VYN>");
    const auto page = choicePage(text);
    auto* typeahead = findIn<TypeaheadModel>(page.get(), QStringLiteral("t"));
    if (!typeahead || typeahead->options().size() != std::size_t(kOptions)) {
        state.SkipWithError("the typeahead was not built");
        return;
    }
    for (auto _ : state) {
        auto listed = typeahead->suggestions(QStringLiteral("uit 99"));
        benchmark::DoNotOptimize(listed);
    }
    page->dispose();
}
BENCHMARK(BM_TypeaheadFilterOneKeystroke)->Unit(benchmark::kMillisecond);

/// A page with a select whose options come from the DATA source "src"; `select` and `source` are null
/// when the page was not built.
struct BoundSelect {
    BoundSelect()
        : page(choicePage(QStringLiteral(R"(<VYN><DATA id="src"/>
            <SELECT id="s" data="src"><OPTION value="{data.code}" label="{data.name}"/></SELECT></VYN>)")))
        , select(findIn<SelectModel>(page.get(), QStringLiteral("s")))
        , source(dynamic_cast<IDataSourceModel*>(page->scope()->getDataSource(QStringLiteral("src")))) {}
    ~BoundSelect() { page->dispose(); }
    bool built() const { return select && source; }

    std::shared_ptr<FrameworkModel> page;
    SelectModel* select;
    IDataSourceModel* source;
};

/// A reload of the select's source: every row's name differs from the last result, so each option
/// shows a new label.
void BM_SelectRebuildFrom10000Rows(benchmark::State& state) {
    BoundSelect bound;
    if (!bound.built()) {
        state.SkipWithError("the select was not built");
        return;
    }
    const Data results[2] = {fruitRows(kOptions), fruitRows(kOptions, QStringLiteral("Berry"))};
    QCoro::waitFor(bound.select->onDataSourceSuccess(bound.source, results[1]));
    int next = 0;
    for (auto _ : state) {
        QCoro::waitFor(bound.select->onDataSourceSuccess(bound.source, results[next]));
        const auto& options = bound.select->options();
        if (options.size() != std::size_t(kOptions + 1) ||
            options.back()->displayText() !=
                (next ? QStringLiteral("Berry 9999") : QStringLiteral("Fruit 9999")))
            state.SkipWithError("the options were not rebuilt");
        next = 1 - next;
    }
}
BENCHMARK(BM_SelectRebuildFrom10000Rows)->Unit(benchmark::kMillisecond);

/// The first result of the source: a select that had no options yet makes one per row.
void BM_SelectFirstOptionsFrom10000Rows(benchmark::State& state) {
    const Data rows = fruitRows(kOptions);
    for (auto _ : state) {
        state.PauseTiming();
        auto bound = std::make_unique<BoundSelect>();
        if (!bound->built()) {
            state.SkipWithError("the select was not built");
            return;
        }
        state.ResumeTiming();
        QCoro::waitFor(bound->select->onDataSourceSuccess(bound->source, rows));
        state.PauseTiming();
        bound.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectFirstOptionsFrom10000Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    vyn::bench::MarkupLoader loader;
    TemplateLoader::setInstance(&loader);
    const int result = vyn::bench::runViewBenchmarks(argc, argv, [] {
        registerNonVisualElements();
        registerFrameworkElements();
        registerTextElements();
        registerDataSourceElements();
        registerFormElements();
    });
    TemplateLoader::setInstance(nullptr);
    return result;
}
