// The road of a page's template: fetched from the local server, parsed with its includes expanded and
// built into a model tree of 1,000 elements; then the same from the memory cache and from the disk copy.

#include "tiny_server.h"

#include "application/application_model.h"
#include "application/application_session.h"
#include "config/config_model.h"
#include "helper/uri.h"
#include "observable/application_context.h"
#include "template/template.h"
#include "template/template_manager.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/text/text_elements.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/xml_element.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace vyn;

namespace {

using bench::TinyServer;

/// A page of 1,000 elements: 10 rows of the included part, each part a box of 99 texts.
struct Fixture {
    Fixture() {
        URI::setRootPath(root.path());
        QByteArray part = "<VYN><BOX>";
        for (int i = 0; i < 99; ++i)
            part += "<TEXT value=\"Line " + QByteArray::number(i) + " {who}\" color=\"#336699\"/>";
        part += "</BOX></VYN>";
        QByteArray page = "<VYN>";
        for (int i = 0; i < 10; ++i)
            page += "<INCLUDE url=\"part.xml?who=" + QByteArray::number(i) + "\"/>";
        page += "</VYN>";
        server.files.insert("/app/main.xml", page);
        server.files.insert("/app/part.xml", part);
        // The includes name their part relative to the application, as pages do.
        URI::setCurrentDomain(server.url("/app"));
    }
    QString page() const { return server.url("/app/main.xml"); }

    QTemporaryDir root;
    TinyServer server;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// Fetches the page and builds its model tree.
FrameworkModel::Ptr fetchAndBuild(const QString& url) {
    const Template found = QCoro::waitFor(Template::fetch(false, url));
    auto page = std::make_shared<FrameworkModel>(nullptr);
    page->deserialize(XmlElement::rootOf(found.document));
    return page;
}

qsizetype countModels(const WidgetModel& root) {
    qsizetype count = 0;
    std::function<void(const WidgetModel&)> walk = [&](const WidgetModel& model) {
        for (const auto& child : model.children()) {
            ++count;
            walk(*child);
        }
    };
    walk(root);
    return count;
}

/// Disposing the page is not part of what is measured.
void dispose(benchmark::State& state, const FrameworkModel::Ptr& page) {
    state.PauseTiming();
    page->dispose();
    state.ResumeTiming();
}

void BM_PageFromServer(benchmark::State& state) {
    const QString url = fixture().page();
    TemplateManager::instance().setConnectedProvider([] { return true; });
    for (auto _ : state) {
        state.PauseTiming();
        TemplateManager::instance().clearMemory();
        QDir(fixture().root.filePath("applications")).removeRecursively();
        state.ResumeTiming();
        dispose(state, fetchAndBuild(url));
    }
}
BENCHMARK(BM_PageFromServer)->Unit(benchmark::kMillisecond);

void BM_PageFromMemory(benchmark::State& state) {
    const QString url = fixture().page();
    TemplateManager::instance().setConnectedProvider([] { return true; });
    TemplateManager::instance().clearMemory();
    const FrameworkModel::Ptr first = fetchAndBuild(url);
    state.counters["models"] = double(countModels(*first));
    first->dispose();
    for (auto _ : state)
        dispose(state, fetchAndBuild(url));
}
BENCHMARK(BM_PageFromMemory)->Unit(benchmark::kMillisecond);

void BM_TemplateOnlyFromMemory(benchmark::State& state) {
    const QString url = fixture().page();
    TemplateManager::instance().setConnectedProvider([] { return true; });
    fetchAndBuild(url)->dispose();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(Template::fetch(false, url)).document);
}
BENCHMARK(BM_TemplateOnlyFromMemory)->Unit(benchmark::kMillisecond);

void BM_PageFromDisk(benchmark::State& state) {
    const QString url = fixture().page();
    // The disk copies a mirrored application keeps, read with the server unreachable.
    for (const QString& path : {QStringLiteral("/app/main.xml"), QStringLiteral("/app/part.xml")}) {
        const QString file = *URI::parse(fixture().server.url(path))->asFilePath();
        TemplateManager::instance().toDisk(fixture().server.url(path),
                                           QString::fromUtf8(fixture().server.files.value(path)));
        benchmark::DoNotOptimize(file);
    }
    TemplateManager::instance().setConnectedProvider([] { return false; });
    for (auto _ : state) {
        state.PauseTiming();
        TemplateManager::instance().clearMemory();
        state.ResumeTiming();
        dispose(state, fetchAndBuild(url));
    }
}
BENCHMARK(BM_PageFromDisk)->Unit(benchmark::kMillisecond);

/// A served config.xml of many settings, read as every launch reads it on the window's thread: the time
/// grows with the settings, not with their square.
void BM_ConfigOfManySettings(benchmark::State& state) {
    QString xml = QStringLiteral("<VYN><CONFIG>");
    for (int i = 0; i < state.range(0); ++i)
        xml += QStringLiteral("<K%1 value=\"%1\"/>").arg(i);
    xml += QStringLiteral("</CONFIG></VYN>");
    for (auto _ : state)
        benchmark::DoNotOptimize(ConfigModel::fromText(xml));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConfigOfManySettings)->Arg(500)->Arg(10'000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ApplicationSession session;
    ApplicationContext::setInstance(&session);
    registerNonVisualElements();
    registerFrameworkElements();
    registerTextElements();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ApplicationContext::setInstance(nullptr);
    return 0;
}
