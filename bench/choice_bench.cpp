// The choice inputs over many options, each shown offscreen and timed up to the painted frame: a
// keystroke into a typeahead of 10,000 options up to its painted suggestions, a select rebuilt from a
// result of 10,000 rows, beside the anchor of a QComboBox cleared and given 10,000 items, and a select
// of 10,000 options rebuilt for a flag that leaves its options alone. The shares of the models alone
// (the typeahead's filter, a select's first options) are timed apart.

#include "datasources/datasource/data_source_model.h"
#include "helper/clock.h"
#include "datasources/datasource/data_source_elements.h"
#include "markup_loader.h"
#include "shown_page.h"
#include "observable/scope.h"
#include "view_bench_main.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/text/text_view.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/template_loader.h"
#include "widgets/select/select_model.h"
#include "widgets/select/select_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/typeahead/typeahead_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoroTask>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <map>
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

/// The typeahead model's share of a keystroke: ordering the options for the typed text.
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

/// Time that moves only when told: the pause before the suggestions ends at once.
class StillClock final : public Clock {
public:
    class Handle final : public TimerHandle {
    public:
        Handle(StillClock& clock, int id)
            : m_clock(clock)
            , m_id(id) {}
        ~Handle() override { cancel(); }
        void cancel() override { m_clock.m_due.erase(m_id); }
        bool isActive() const override { return m_clock.m_due.count(m_id) > 0; }

    private:
        StillClock& m_clock;
        int m_id;
    };
    qint64 nowMicros() const override { return 0; }
    std::unique_ptr<TimerHandle> singleShot(qint64, std::function<void()> callback) override {
        m_due.emplace(++m_next, std::move(callback));
        return std::make_unique<Handle>(*this, m_next);
    }
    void after(qint64, std::function<void()> callback) override {
        m_due.emplace(++m_next, std::move(callback));
    }
    /// Runs every timer that is due now.
    void fire() {
        while (!m_due.empty()) {
            auto first = m_due.begin();
            const std::function<void()> callback = std::move(first->second);
            m_due.erase(first);
            callback();
        }
    }

private:
    std::map<int, std::function<void()>> m_due;
    int m_next = 0;
};

QString manyOptions(const QString& element, const QString& attributes) {
    QString text = QStringLiteral("<COLUMN><%1 id=\"c\" %2>").arg(element, attributes);
    for (int i = 0; i < kOptions; ++i)
        text += QStringLiteral(R"(<OPTION value="c%1">Fruit %1</OPTION>)").arg(i);
    return text + QStringLiteral("</%1></COLUMN>").arg(element);
}

/// What the user waits for after a key in a shown typeahead of 10,000 options: the key handled, the
/// suggestions ordered and listed, and the frame with the box painted.
void BM_TypeaheadKeystrokeToPaintedSuggestions(benchmark::State& state) {
    StillClock clock;
    Clock::setInstance(&clock);
    {
        bench::ShownPage shown(manyOptions(QStringLiteral("TYPEAHEAD"), QString()), QSize(800, 600));
        shown.window->show();
        auto* view = shown.window->findChild<TypeaheadView*>();
        if (!view) {
            state.SkipWithError("the typeahead was not shown");
            Clock::setInstance(nullptr);
            return;
        }
        // The user's window is the active one: the suggestions follow the focus.
        shown.window->activateWindow();
        bench::paintFrame();
        QLineEdit* line = view->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("uit 99"));
        bool typed = false;
        const auto keystroke = [&] {
            // A key, then its backspace: every other round types, every other one erases.
            QTest::keyClick(line, typed ? Qt::Key_Backspace : Qt::Key_9);
            typed = !typed;
            clock.fire();
            bench::paintFrame();
        };
        keystroke();
        // The box is made when suggestions first show.
        QListView* box = view->suggestionsBox();
        const auto firstSuggestion = [&] {
            return QRect(box->viewport()->mapTo(box, QPoint(0, 0)), QSize(box->width(), 20));
        };
        if (!box || !view->suggestionsShown() || !bench::showsInk(*box, firstSuggestion()) ||
            !bench::showsInk(*shown.window, line->geometry())) {
            state.SkipWithError("the suggestions were not painted");
            Clock::setInstance(nullptr);
            return;
        }
        for (auto _ : state) {
            keystroke();
            if (!view->suggestionsShown()) {
                state.SkipWithError("no suggestions");
                break;
            }
        }
    }
    Clock::setInstance(nullptr);
}
BENCHMARK(BM_TypeaheadKeystrokeToPaintedSuggestions)->Unit(benchmark::kMillisecond);

/// A shown select of 10,000 options rebuilt and painted for a change of its `error` flag, which leaves
/// its options as they are.
void BM_SelectRebuildForAnUnrelatedFlag(benchmark::State& state) {
    bench::ShownPage shown(manyOptions(QStringLiteral("SELECT"), QString()), QSize(800, 600));
    shown.window->show();
    auto* view = shown.window->findChild<SelectView*>();
    if (!view) {
        state.SkipWithError("the select was not shown");
        return;
    }
    const int fills = view->menuFills();
    bool error = false;
    const auto flag = [&] {
        error = !error;
        view->select()->setError(Value(error));
        bench::paintFrame();
    };
    // The flag shows (the field's error look) and the chosen option's label stays.
    QComboBox* combo = view->comboBox();
    if (!bench::requireShown(state, bench::changesShown(*shown.window, view->rect(), flag),
                             "the flag was not painted") ||
        !bench::requireShown(state, bench::showsInk(*combo, combo->rect()), "the select shows no label"))
        return;
    for (auto _ : state)
        flag();
    if (view->menuFills() != fills)
        state.SkipWithError("the menu was filled again");
}
BENCHMARK(BM_SelectRebuildForAnUnrelatedFlag)->Unit(benchmark::kMillisecond);

const QString kBoundSelect = QStringLiteral(R"(<VYN><DATA id="src"/>
    <SELECT id="s" data="src" value="c5"><OPTION value="{data.code}" label="{data.name}"/></SELECT></VYN>)");

/// A page with a select whose options come from the DATA source "src"; `select` and `source` are null
/// when the page was not built.
struct BoundSelect {
    BoundSelect()
        : page(choicePage(kBoundSelect))
        , select(findIn<SelectModel>(page.get(), QStringLiteral("s")))
        , source(dynamic_cast<IDataSourceModel*>(page->scope()->getDataSource(QStringLiteral("src")))) {}
    ~BoundSelect() { page->dispose(); }
    bool built() const { return select && source; }

    std::shared_ptr<FrameworkModel> page;
    SelectModel* select;
    IDataSourceModel* source;
};

/// A reload of a shown select's source up to the painted frame: every row's name differs from the
/// last result, so each option shows a new label, the chosen one's in the field.
void BM_SelectRebuildFrom10000Rows(benchmark::State& state) {
    bench::ShownPage shown(kBoundSelect, QSize(800, 600));
    shown.window->show();
    auto* view = shown.window->findChild<SelectView*>();
    auto* source = dynamic_cast<IDataSourceModel*>(shown.page->scope()->getDataSource(QStringLiteral("src")));
    if (!view || !source) {
        state.SkipWithError("the select was not shown");
        return;
    }
    SelectModel* select = view->select();
    const Data results[2] = {fruitRows(kOptions), fruitRows(kOptions, QStringLiteral("Berry"))};
    int next = 0;
    const auto reload = [&] {
        QCoro::waitFor(select->onDataSourceSuccess(source, results[next]));
        bench::paintFrame();
        next = 1 - next;
    };
    reload();
    if (!bench::requireShown(state, bench::changesShown(*view->comboBox(), view->comboBox()->rect(), reload),
                             "the new label was not painted"))
        return;
    for (auto _ : state) {
        reload();
        const auto& options = select->options();
        if (options.size() != std::size_t(kOptions + 1) ||
            options.back()->displayText() !=
                (next ? QStringLiteral("Fruit 9999") : QStringLiteral("Berry 9999")))
            state.SkipWithError("the options were not rebuilt");
    }
}
BENCHMARK(BM_SelectRebuildFrom10000Rows)->Unit(benchmark::kMillisecond);

/// The anchor: a shown QComboBox cleared and given 10,000 items, up to the painted frame.
void BM_QComboBoxRefill10000Items(benchmark::State& state) {
    QComboBox combo;
    combo.resize(300, 40);
    combo.show();
    bench::paintPending();
    const QString kinds[2] = {QStringLiteral("Fruit"), QStringLiteral("Berry")};
    int next = 0;
    const auto refill = [&] {
        combo.clear();
        for (int i = 0; i < kOptions; ++i)
            combo.addItem(QStringLiteral("%1 %2").arg(kinds[next]).arg(i), QStringLiteral("c%1").arg(i));
        bench::paintPending();
        next = 1 - next;
    };
    refill();
    if (!bench::requireShown(state, bench::changesShown(combo, combo.rect(), refill),
                             "the new item was not painted"))
        return;
    for (auto _ : state)
        refill();
}
BENCHMARK(BM_QComboBoxRefill10000Items)->Unit(benchmark::kMillisecond);

/// The select model's share of a first result: a select that had no options yet makes one per row.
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
        registerFormViews();
        registerLayoutViews();
        registerTextViews();
    });
    TemplateLoader::setInstance(nullptr);
    return result;
}
