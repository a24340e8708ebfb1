/*
 * Times, inside one process, how long the launcher takes from building its shell to its first
 * paint. Each round points the process-wide platform root and database at fresh temporary ones,
 * then pumps events until a filter on the application sees a paint event go to a StoreView. It
 * then takes the services down again, before the next round sets up its own.
 */
#include "janitor/janitor.h"
#include "launcher/store.h"
#include "launcher/store_view.h"
#include "platform/platform.h"
#include "platform/platform_fakes.h"
#include "postmaster/post_master.h"
#include "shell/application_shell_widget.h"
#include "store/database.h"
#include "system/system.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vyn;

namespace {

/// Notes the first paint of the launcher.
class FirstFrame final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the view draws, but the waiting loop tests the flag only after
        // processEvents returns, so the drawing is timed too.
        if (event->type() == QEvent::Paint && dynamic_cast<StoreView*>(watched))
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

/// From a new program in an empty root folder (store made, shipped applications copied) to the
/// launcher's first frame on the screen.
void BM_StartUpToLauncherFirstFrame(benchmark::State& state) {
    PlatformFakes fakes;
    for (auto _ : state) {
        QTemporaryDir root;
        Platform::setRoot(root.path());
        Database db;
        Database::setInstance(&db);
        FirstFrame frame;
        qApp->installEventFilter(&frame);

        QElapsedTimer timer;
        timer.start();
        auto shell = std::make_unique<ApplicationShell>(ApplicationShell::Options{false, {}});
        shell->resize(1024, 768);
        shell->show();
        while (!frame.painted && timer.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!frame.painted)
            state.SkipWithError("the launcher never painted");

        // The database instance is cleared while `db` still lives, so no pointer to it outlasts
        // the round.
        qApp->removeEventFilter(&frame);
        shell.reset();
        Store::release();
        System::destroy();
        PostMaster::instance().stop();
        Janitor::instance().stop();
        Database::setInstance(nullptr);
        Platform::setRoot(QString());
    }
}
BENCHMARK(BM_StartUpToLauncherFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // Only a default, which a value already set overrides; it must come before QApplication, whose
    // constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
