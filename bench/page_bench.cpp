// A page of about 1,000 elements (nested rows and columns of boxes) built from its template text, laid
// out and painted offscreen; then the frame that follows a change of one bound value.

#include "view_bench_main.h"
#include "observable/application_context.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/variable/variable_model.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_model.h"
#include "widgets/widget/widget_view.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

namespace {

using namespace vyn;

// 1 column, 10 rows, 100 columns and 900 boxes: 1,011 elements, and one variable the first box reads.
constexpr int kElements = 1 + 10 + 100 + 900;

QString pageText() {
    QString text = QStringLiteral(R"(<VYN><VARIABLE id="v" value="20"/><COLUMN>)");
    for (int r = 0; r < 10; ++r) {
        text += QStringLiteral(R"(<ROW height="60" color="#EEEEEE" halign="between">)");
        for (int c = 0; c < 10; ++c) {
            text += QStringLiteral(R"(<COLUMN flex="1" padding="1">)");
            for (int b = 0; b < 9; ++b) {
                if (r == 0 && c == 0 && b == 0)
                    text += QStringLiteral(R"(<BOX id="bound" width="{v}" height="5" color="#FF0000"/>)");
                else
                    text += QStringLiteral(
                        R"(<BOX height="5" color="#3366CC" border="all" bordercolor="#000000" radius="2"/>)");
            }
            text += QStringLiteral("</COLUMN>");
        }
        text += QStringLiteral("</ROW>");
    }
    return text + QStringLiteral("</COLUMN></VYN>");
}

XmlElement parse(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    document->load_buffer(utf8.constData(), size_t(utf8.size()));
    return XmlElement::rootOf(document);
}

/// A page built from the template and shown in an offscreen window of 1280 by 800.
struct ShownPage {
    std::shared_ptr<test::FakePageModel> page;
    std::unique_ptr<ViewWindow> window;

    explicit ShownPage(const QString& text) {
        page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                     Scope::create(QStringLiteral("page")));
        page->keys = {QStringLiteral("v.value")};
        page->deserialize(parse(text));
        window = std::make_unique<ViewWindow>();
        window->resize(1280, 800);
        WidgetModel::Ptr column;
        for (const auto& child : page->children())
            if (ViewFactory::hasView(typeid(*child)))
                column = child;
        window->setRootView(ViewFactory::create(column, window.get()));
        FrameScheduler::instance().pumpFrame();
    }
    ~ShownPage() {
        window.reset();
        page->dispose();
    }
};

void paint(ViewWindow& window, QImage& image) {
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_BuildLayoutRenderPage(benchmark::State& state) {
    const QString text = pageText();
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto shown = std::make_unique<ShownPage>(text);
        paint(*shown->window, image);
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = kElements;
    state.counters["per_element"] =
        benchmark::Counter(double(kElements) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildLayoutRenderPage)->Unit(benchmark::kMillisecond);

// The share of the whole that building the models from the template takes.
void BM_ModelsOfPage(benchmark::State& state) {
    const QString text = pageText();
    for (auto _ : state) {
        auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                          Scope::create(QStringLiteral("page")));
        page->deserialize(parse(text));
        state.PauseTiming();
        page->dispose();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelsOfPage)->Unit(benchmark::kMillisecond);

// The share that painting the laid-out page takes.
void BM_PaintPage(benchmark::State& state) {
    ShownPage shown(pageText());
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint(*shown.window, image);
    }
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_OneValueFrame(benchmark::State& state) {
    ShownPage shown(pageText());
    shown.window->show();
    QCoreApplication::processEvents();
    VariableModel* variable = nullptr;
    for (const auto& child : shown.page->children())
        if (auto* v = dynamic_cast<VariableModel*>(child.get()))
            variable = v;
    int width = 20;
    for (auto _ : state) {
        width = width == 20 ? 30 : 20;
        variable->setValue(QString::number(width));
        FrameScheduler::instance().pumpFrame();
        // Paints what the frame marked (the window is shown offscreen).
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OneValueFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        vyn::registerNonVisualElements();
        vyn::registerFrameworkElements();
        vyn::registerLayoutViews();
    });
}
