// A scroller holding a column of 5,000 boxes, shown offscreen: its first painted frame from the page's
// text, and one scroll step of the mouse wheel up to the painted frame, with what it repaints. Beside
// each, the anchor: a QScrollArea holding 5,000 child widgets painted as the boxes are.

#include "shown_page.h"
#include "view_bench_main.h"

#include "views/interaction_views.h"
#include "views/layout_views.h"
#include "views/scroll_view.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/scroller/scroller_view.h"
#include "widgets/widget/non_visual_elements.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

using namespace vyn;

constexpr int kBoxes = 5000;
constexpr int kBoxHeight = 24;

/// Box `i`'s colour: neighbours differ, so a step shows other colours at the top.
QColor boxColour(int i) {
    return QColor::fromHsv((i * 37) % 360, 120, 230);
}

QString pageText() {
    QString text = QStringLiteral(R"(<VYN><SCROLLER id="s"><COLUMN>)");
    for (int i = 0; i < kBoxes; ++i)
        text += QStringLiteral(R"(<BOX height="%1" color="%2" border="all" bordercolor="#000000"/>)")
                    .arg(kBoxHeight)
                    .arg(boxColour(i).name());
    return text + QStringLiteral("</COLUMN></SCROLLER></VYN>");
}

/// The first box's inside, away from its border: it shows the box's colour once painted.
constexpr QPoint kInFirstBox(640, kBoxHeight / 2);
/// The band the first boxes take.
const QRect kTopBand(0, 0, 1280, 3 * kBoxHeight);

std::unique_ptr<bench::ShownPage> shownScroller(const QString& text) {
    auto shown = std::make_unique<bench::ShownPage>(text, QSize(1280, 800));
    shown->window->show();
    bench::paintFrame();
    return shown;
}

void BM_ScrollerOf5000BoxesFirstFrame(benchmark::State& state) {
    const QString text = pageText();
    bench::timeOpening(
        state, [&] { return shownScroller(text); },
        [](bench::ShownPage& shown) { return bench::showsColour(*shown.window, kInFirstBox, boxColour(0)); },
        "the first box was not painted");
    state.counters["elements"] = kBoxes;
}
BENCHMARK(BM_ScrollerOf5000BoxesFirstFrame)->Unit(benchmark::kMillisecond);

// The anchor: a scroll area over a column of plain widgets, each filling itself and drawing its border.

class PlainBox final : public QWidget {
public:
    PlainBox(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour) {
        setFixedHeight(kBoxHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor m_colour;
};

std::unique_ptr<QScrollArea> plainScroller() {
    auto area = std::make_unique<QScrollArea>();
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kBoxes; ++i)
        layout->addWidget(new PlainBox(boxColour(i), column));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(column);
    area->resize(1280, 800);
    area->show();
    bench::paintPending();
    return area;
}

void BM_QScrollAreaOf5000WidgetsFirstFrame(benchmark::State& state) {
    bench::timeOpening(
        state, [] { return plainScroller(); },
        [](QScrollArea& area) { return bench::showsColour(area, kInFirstBox, boxColour(0)); },
        "the first box was not painted");
    state.counters["elements"] = kBoxes;
}
BENCHMARK(BM_QScrollAreaOf5000WidgetsFirstFrame)->Unit(benchmark::kMillisecond);

/// One wheel notch down over `target`, as the mouse sends it.
void wheelDown(QWidget& target, QPoint at) {
    QWheelEvent wheel(QPointF(at), QPointF(target.mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&target, &wheel);
}

void BM_ScrollStepOf5000Elements(benchmark::State& state) {
    auto shown = shownScroller(pageText());
    auto* scroller = dynamic_cast<ScrollerView*>(shown->window->rootView());
    ScrollView* area = scroller ? scroller->scrollView() : nullptr;
    if (!area || area->metrics().maxScrollExtent <= 0) {
        state.SkipWithError("the scroller did not lay its content out");
        return;
    }
    // Back to the top at the end: a rare step of the many timed.
    const auto step = [&] {
        if (area->metrics().pixels >= area->metrics().maxScrollExtent)
            scroller->controller().jumpTo(0);
        else
            wheelDown(*area, QPoint(640, 400));
        bench::paintFrame();
    };
    bench::timeSteps(state, *shown->window, kTopBand, step, "the step did not paint the next boxes");
    state.counters["elements"] = kBoxes;
}
BENCHMARK(BM_ScrollStepOf5000Elements)->Unit(benchmark::kMillisecond);

void BM_QScrollAreaStepOf5000Widgets(benchmark::State& state) {
    auto area = plainScroller();
    QScrollBar* bar = area->verticalScrollBar();
    const auto step = [&] {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        else
            wheelDown(*area->viewport(), QPoint(640, 400));
        bench::paintPending();
    };
    bench::timeSteps(state, *area, kTopBand, step, "the step did not paint the next boxes");
    state.counters["elements"] = kBoxes;
}
BENCHMARK(BM_QScrollAreaStepOf5000Widgets)->Unit(benchmark::kMillisecond);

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
