// A page of about 1,000 elements (nested rows and columns of boxes) built from its template text, laid
// out and painted offscreen; the same page grown to about 16,000 elements, beside the anchors of the
// same page made of plain QWidgets and written in plain QML; and the frame that follows a change of
// one bound value.

#include "bench_pages.h"
#include "shown_page.h"

#include "support/fake_page_model.h"
#include "observable/scope.h"
#include "widgets/variable/variable_model.h"

#include <benchmark/benchmark.h>

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

using namespace vyn;

using bench::kElements;
using bench::parse;
using bench::ShownPage;

/// The band of the page's first row: it shows the boxes once painted.
const QRect kFirstRow(0, 0, 1280, bench::kRowHeight);

std::unique_ptr<ShownPage> shownPage(const QString& text) {
    auto shown = std::make_unique<ShownPage>(text, QSize(1280, 800), QStringList{QStringLiteral("v.value")});
    shown->window->show();
    bench::paintFrame();
    return shown;
}

QWidget& windowOf(ShownPage& shown) {
    return *shown.window;
}

QWidget& windowOf(QWidget& window) {
    return window;
}

/// Times `open` showing a page of `rows` rows up to its first painted frame; the heap the shown page
/// holds, per element.
template <class Open> void timePageFirstFrame(benchmark::State& state, int rows, const Open& open) {
    const int elements = bench::elementsOfRows(rows);
    double heap = 0;
    bench::timeOpening(
        state,
        [&] {
            decltype(open()) shown;
            heap = bench::heapAddedBy([&] { shown = open(); }, &state);
            return shown;
        },
        [](auto& shown) { return bench::shownPixelsOf(windowOf(shown), kFirstRow, bench::kBoxColour) > 0; },
        "the boxes were not painted");
    state.counters["elements"] = elements;
    state.counters["per_element"] =
        benchmark::Counter(double(elements) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_per_element_KiB"] = heap / 1024 / elements;
}

void pageFirstFrame(benchmark::State& state, int rows) {
    const QString text = bench::elementPage(rows);
    timePageFirstFrame(state, rows, [&] { return shownPage(text); });
}

void BM_BuildLayoutRenderPage(benchmark::State& state) {
    pageFirstFrame(state, 10);
}
BENCHMARK(BM_BuildLayoutRenderPage)->Unit(benchmark::kMillisecond);

void BM_PageOf16000ElementsFirstFrame(benchmark::State& state) {
    pageFirstFrame(state, 159);
}
BENCHMARK(BM_PageOf16000ElementsFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same page made of plain QWidgets in box layouts, each box painting its fill, its
// border and its rounded corners.

class PlainFill final : public QWidget {
public:
    PlainFill(QColor colour, bool border, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
        , m_border(border) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_border) {
            painter.fillRect(rect(), m_colour);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

private:
    QColor m_colour;
    bool m_border;
};

std::unique_ptr<QWidget> plainPage(int rows) {
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto* column = new QWidget(window.get());
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    for (int r = 0; r < rows; ++r) {
        auto* row = new PlainFill(bench::kRowColour, false, column);
        row->setFixedHeight(bench::kRowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        for (int c = 0; c < 10; ++c) {
            auto* inner = new QWidget(row);
            auto* innerLayout = new QVBoxLayout(inner);
            innerLayout->setContentsMargins(1, 1, 1, 1);
            innerLayout->setSpacing(0);
            innerLayout->setAlignment(Qt::AlignTop);
            for (int b = 0; b < 9; ++b) {
                const bool bound = r == 0 && c == 0 && b == 0;
                auto* box = new PlainFill(bound ? bench::kBoundColour : bench::kBoxColour, !bound, inner);
                box->setFixedHeight(5);
                if (bound)
                    box->setFixedWidth(20);
                innerLayout->addWidget(box);
            }
            rowLayout->addWidget(inner, 1);
        }
        columnLayout->addWidget(row);
    }
    columnLayout->addStretch();
    // The column is as tall as its rows; the window shows its top, as the page's column does.
    column->setGeometry(0, 0, 1280, columnLayout->sizeHint().height());
    window->show();
    bench::paintPending();
    return window;
}

void BM_QWidgetsPageOf16000ElementsFirstFrame(benchmark::State& state) {
    timePageFirstFrame(state, 159, [] { return plainPage(159); });
}
BENCHMARK(BM_QWidgetsPageOf16000ElementsFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor in QML: the same page as a QML text, rows of column layouts of rectangles (each box with
// its fill, its border and its rounded corners), compiled from the text and shown in a window up to its
// first rendered frame, as the page is built from its template text.

QByteArray qmlPageText(int rows) {
    QByteArray text = "import QtQuick\nimport QtQuick.Layouts\nItem {\nwidth: 1280; height: 800\nColumn {\n"
                      "anchors.left: parent.left; anchors.right: parent.right\n";
    for (int r = 0; r < rows; ++r) {
        text += "Rectangle {\nanchors.left: parent.left; anchors.right: parent.right; height: 60; color: \"#EEEEEE\"\n"
                "RowLayout {\nanchors.fill: parent; spacing: 0\n";
        for (int c = 0; c < 10; ++c) {
            text += "ColumnLayout {\nLayout.fillWidth: true; Layout.preferredWidth: 1; Layout.margins: 1\n"
                    "Layout.alignment: Qt.AlignTop; spacing: 0\n";
            for (int b = 0; b < 9; ++b) {
                if (r == 0 && c == 0 && b == 0)
                    text += "Rectangle { Layout.preferredWidth: 20; Layout.preferredHeight: 5; color: \"#FF0000\" }\n";
                else
                    text += "Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 5; color: \"#3366CC\"; "
                            "border.color: \"#000000\"; radius: 2 }\n";
            }
            text += "}\n";
        }
        text += "}\n}\n";
    }
    return text + "}\n}\n";
}

/// One engine for every round, as a program has; the compiled page is dropped after each round.
QQmlEngine& qmlEngine() {
    static QQmlEngine* engine = [] {
        // No graphics device offscreen: the scene renders in software into the window's backing store.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return new QQmlEngine(QCoreApplication::instance());
    }();
    return *engine;
}

struct ShownQmlPage {
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;

    ~ShownQmlPage() {
        root.reset();
        window.reset();
    }
};

QWindow& windowOf(ShownQmlPage& shown) {
    return *shown.window;
}

std::unique_ptr<ShownQmlPage> qmlPage(const QByteArray& text, int round) {
    auto shown = std::make_unique<ShownQmlPage>();
    QQmlComponent component(&qmlEngine());
    component.setData(text, QUrl(QStringLiteral("page%1.qml").arg(round)));
    shown->window = std::make_unique<QQuickWindow>();
    shown->window->resize(1280, 800);
    shown->root.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!shown->root) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    shown->root->setParentItem(shown->window->contentItem());
    bool rendered = false;
    QObject::connect(shown->window.get(), &QQuickWindow::frameSwapped, [&rendered] { rendered = true; });
    shown->window->show();
    while (!rendered)
        QCoreApplication::processEvents();
    return shown;
}

// Qt Quick compiles the text on a thread of its own: the three pages are timed by the clock on the wall.
void BM_QmlPageOf16000ElementsFirstFrame(benchmark::State& state) {
    // The engine's first page loads the modules: a program has them loaded before its pages.
    int round = 0;
    qmlPage(qmlPageText(1), round++);
    const QByteArray text = qmlPageText(159);
    timePageFirstFrame(state, 159, [&] { return qmlPage(text, round++); });
}
BENCHMARK(BM_QmlPageOf16000ElementsFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The share of the whole that building the models from the template takes.
void BM_ModelsOfPage(benchmark::State& state) {
    const QString text = bench::thousandElementPage();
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

// The share that painting the laid-out page takes: the whole window painted again.
void BM_PaintPage(benchmark::State& state) {
    auto shown = shownPage(bench::thousandElementPage());
    for (auto _ : state) {
        shown->window->repaint();
    }
    bench::requireShown(state, bench::shownPixelsOf(*shown->window, kFirstRow, bench::kBoxColour) > 0,
                        "the boxes were not painted");
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_OneValueFrame(benchmark::State& state) {
    auto shown = shownPage(bench::thousandElementPage());
    VariableModel* variable = nullptr;
    for (const auto& child : shown->page->children())
        if (auto* v = dynamic_cast<VariableModel*>(child.get()))
            variable = v;
    int width = 20;
    const auto change = [&] {
        width = width == 20 ? 30 : 20;
        variable->setValue(QString::number(width));
        bench::paintFrame();
    };
    // The bound box is 5 pixels high: its painted width follows the value.
    const auto boundPixels = [&] {
        return bench::shownPixelsOf(*shown->window, kFirstRow, bench::kBoundColour);
    };
    change();
    if (!bench::requireShown(state, boundPixels() == 5 * width, "the bound box was not painted at its width"))
        return;
    for (auto _ : state)
        change();
    if (!bench::requireShown(state, boundPixels() == 5 * width, "the bound box was not painted at its width"))
        return;
    bench::PaintEventCount paints;
    change();
    state.counters["paint_events"] = paints.count();
}
BENCHMARK(BM_OneValueFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vyn::bench::runPageBenchmarks(argc, argv);
}
