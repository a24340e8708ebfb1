// A scroller holding a column of 5,000 boxes, shown offscreen: one scroll step of the mouse wheel up to
// the next frame, with what it repaints.

#include "view_bench_main.h"
#include "layout/screen_size.h"
#include "support/fake_page_model.h"
#include "support/test_application.h"
#include "observable/scope.h"
#include "views/frame_scheduler.h"
#include "views/interaction_views.h"
#include "views/layout_views.h"
#include "views/scroll_view.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_view.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWheelEvent>

#include <memory>

namespace {

using namespace vyn;

constexpr int kBoxes = 5000;

QString pageText() {
    QString text = QStringLiteral(R"(<VYN><SCROLLER id="s"><COLUMN>)");
    for (int i = 0; i < kBoxes; ++i)
        text += QStringLiteral(R"(<BOX height="24" color="%1" border="all" bordercolor="#000000"/>)")
                    .arg(i % 2 ? QStringLiteral("#3366CC") : QStringLiteral("#EEEEEE"));
    return text + QStringLiteral("</COLUMN></SCROLLER></VYN>");
}

XmlElement parse(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    document->load_buffer(utf8.constData(), size_t(utf8.size()));
    return XmlElement::rootOf(document);
}

void BM_ScrollStepOf5000Elements(benchmark::State& state) {
    auto page = std::make_shared<test::FakePageModel>(nullptr, QStringLiteral("page"),
                                                      Scope::create(QStringLiteral("page")));
    page->deserialize(parse(pageText()));
    auto window = std::make_unique<ViewWindow>();
    window->resize(1280, 800);
    window->setRootView(ViewFactory::create(page->children().front(), window.get()));
    window->show();
    FrameScheduler::instance().pumpFrame();
    QCoreApplication::processEvents();
    auto* scroller = dynamic_cast<ScrollerView*>(window->rootView());
    ScrollView* area = scroller ? scroller->scrollView() : nullptr;
    if (!area || area->metrics().maxScrollExtent <= 0) {
        state.SkipWithError("the scroller did not lay its content out");
        return;
    }
    const QPoint at(640, 400);
    for (auto _ : state) {
        if (area->metrics().pixels >= area->metrics().maxScrollExtent) {
            state.PauseTiming();
            scroller->controller().jumpTo(0);
            FrameScheduler::instance().pumpFrame();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        QWheelEvent wheel(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area, &wheel);
        FrameScheduler::instance().pumpFrame();
        // Paints what the step exposed (the window is shown offscreen).
        QCoreApplication::processEvents();
    }
    state.counters["elements"] = kBoxes;
    window.reset();
    page->dispose();
}
BENCHMARK(BM_ScrollStepOf5000Elements)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runViewBenchmarks(argc, argv, [] {
        vyn::registerNonVisualElements();
        vyn::registerFrameworkElements();
        vyn::registerInteractionElements();
        vyn::registerLayoutViews();
        vyn::registerInteractionViews();
    });
}
