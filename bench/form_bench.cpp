// Forms: saving a form of 500 answered inputs (the page template written out and the FORM record
// stored), its posting document, and typing one character into a field of a page of about 1,000
// elements up to the frame that shows it.

#include "helper/xml.h"
#include "markup_loader.h"
#include "shown_page.h"
#include "store/database.h"
#include "store/records.h"
#include "support/temp_root.h"
#include "view_bench_main.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_model.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/template_loader.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace {

using namespace vyn;

using bench::MarkupLoader;

// Blocks until the coroutine is done while the event loop keeps turning, so plain setup code can
// use the asynchronous calls of the models.
template <class T> T finish(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

std::shared_ptr<FrameworkModel> loadPage(const QString& text) {
    auto page = std::make_shared<FrameworkModel>(nullptr);
    finish(page->loadJs(text));
    return page;
}

/// A page holding a form of `count` inputs, each answered.
std::shared_ptr<FrameworkModel> answeredForm(int count) {
    QString text = QStringLiteral(R"(<VYN key="bench"><FORM id="form"><TEXT value="Answers"/>)");
    // The ids run from in0 and the metas from q0, so each input is a field of its own.
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(R"(<INPUT id="in%1" hint="Question %1" meta="q%1"/>)").arg(i);
    text += QStringLiteral("</FORM></VYN>");
    auto page = loadPage(text);
    auto* form = dynamic_cast<FormModel*>(page->children().front().get());
    // Every field is answered before the page is returned, so this work stays outside the timed
    // loops.
    for (const auto& field : form->fields())
        finish(dynamic_cast<FormFieldModel&>(field->fieldModel())
                   .answer(Value(QStringLiteral("answer of ") + field->fieldModel().id())));
    return page;
}

// Relies on the form being the first child of the page, as the markup of answeredForm places it.
FormModel* formOf(const std::shared_ptr<FrameworkModel>& page) {
    return dynamic_cast<FormModel*>(page->children().front().get());
}

void BM_SaveFormOf500Inputs(benchmark::State& state) {
    // Declared before the database, so the folder is removed only after the database in it is
    // destroyed.
    test::TempRoot root;
    Database store;
    store.initialize(root.filePath(QStringLiteral("hive")));
    // The instance points to a local object, so it is set back to null at the end, before the
    // store goes out of scope.
    Database::setInstance(&store);
    const auto page = answeredForm(500);
    FormModel* form = formOf(page);
    FormModel::SaveOptions options;
    options.previouslyValidated = true;
    options.validation = true;
    auto& first = dynamic_cast<FormFieldModel&>(form->fields().front()->fieldModel());
    int round = 0;
    for (auto _ : state) {
        // Each round gives the first input a new answer ("1", "2", "3" and so on), so no save
        // repeats the answers of the one before. The clock stands still meanwhile, and only the
        // save is measured.
        state.PauseTiming();
        finish(first.answer(Value(QString::number(++round))));
        state.ResumeTiming();
        if (!finish(form->save(options)))
            state.SkipWithError("the save failed");
    }
    // The record is looked up under "bench", the key that answeredForm writes into its markup.
    state.counters["template_kb"] =
        double(Form::find(QStringLiteral("bench"))->templateText()->size()) / 1024;
    page->dispose();
    Database::setInstance(nullptr);
}
BENCHMARK(BM_SaveFormOf500Inputs)->Unit(benchmark::kMillisecond);

void BM_PostingDocumentOf500Inputs(benchmark::State& state) {
    const auto page = answeredForm(500);
    // The fields are collected once, outside the loop, so only the building of the document is
    // timed.
    const auto fields = formOf(page)->fields();
    for (auto _ : state) {
        const std::optional<QString> body = FormModel::buildPostingBody(fields, std::nullopt);
        benchmark::DoNotOptimize(body);
    }
    page->dispose();
}
BENCHMARK(BM_PostingDocumentOf500Inputs)->Unit(benchmark::kMillisecond);

// 1 form, 10 rows, 100 columns, 890 boxes and one input: about 1,000 elements.
QString typingPage() {
    QString text = QStringLiteral(R"(<VYN><FORM id="form" autosave="false">)");
    text += QStringLiteral(R"(<INPUT id="typed" width="400"/>)");
    // Ten rows of ten columns with nine boxes each make 900 boxes; with the 100 columns, the 10
    // rows, the form and the input the page has 1,012 elements. Only the input takes part in the
    // typing; the rest is there to show what a full page adds to a frame.
    for (int r = 0; r < 10; ++r) {
        text += QStringLiteral(R"(<ROW height="50" color="#EEEEEE">)");
        for (int c = 0; c < 10; ++c) {
            text += QStringLiteral(R"(<COLUMN flex="1" padding="1">)");
            for (int b = 0; b < 9; ++b)
                text +=
                    QStringLiteral(R"(<BOX height="4" color="#3366CC" border="all" bordercolor="#000000"/>)");
            text += QStringLiteral("</COLUMN>");
        }
        text += QStringLiteral("</ROW>");
    }
    return text + QStringLiteral("</FORM></VYN>");
}

// Sends key events straight to the line edit of a shown window and paints a frame after each, so
// one iteration covers a key press and the frame that follows it.
void BM_TypeOneCharacterToTheNextFrame(benchmark::State& state) {
    const auto page = loadPage(typingPage());
    auto window = std::make_unique<ViewWindow>();
    window->resize(1280, 800);
    // The root view is made from the form, the first child of the page, and not from the page
    // itself.
    window->setRootView(ViewFactory::create(page->children().front(), window.get()));
    window->show();
    bench::paintFrame();
    QLineEdit* line = nullptr;
    // The line edit is reached through its InputView, found by a cast over all the widgets of the
    // window. The page has a single input, so at most one view matches.
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<InputView*>(widget))
            line = view->lineEdit();
    line->setFocus();
    // The first character makes the field dirty and touched, which the field shows once.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(line, &first);
    bench::paintFrame();
    // The same lambda serves the check and the timed loop, so what is checked is exactly what is
    // timed.
    const auto type = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        QApplication::sendEvent(line, &press);
        bench::paintFrame();
    };
    // Typing must change pixels within the line edit before anything is timed; otherwise the loop
    // would measure frames that show no new character.
    if (!bench::requireShown(state, bench::changesShown(*line, line->rect(), type),
                             "the character was not painted"))
        return;
    int typed = 0;
    for (auto _ : state) {
        // Each iteration adds a character, so the field is emptied at every 200th, with the clock
        // stopped. This keeps the text near 200 characters at most, and the cost of a key press
        // does not grow with the number of iterations.
        if (++typed % 200 == 0) {
            state.PauseTiming();
            line->clear();
            state.ResumeTiming();
        }
        type();
    }
    // The views were created from the models of the page, so the window goes before the page is
    // disposed.
    window.reset();
    page->dispose();
}
BENCHMARK(BM_TypeOneCharacterToTheNextFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The loader is a local that the benchmarks reach through the static instance, so it is set
    // before they run and cleared before main returns. The result is kept in a variable to leave
    // room for that last step.
    MarkupLoader loader;
    TemplateLoader::setInstance(&loader);
    const int result = vyn::bench::runViewBenchmarks(argc, argv, [] {
        registerNonVisualElements();
        registerFrameworkElements();
        registerTextElements();
        registerFormElements();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
    });
    TemplateLoader::setInstance(nullptr);
    return result;
}
