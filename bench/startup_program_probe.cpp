// Built into a copy of the program (its own main, the same libraries): reports the launcher's first
// paint to the start-up benchmark.

#include "startup_probe.h"

#include "launcher/store_view.h"

namespace {

void probeLauncher() {
    vyn::bench::installFirstPaintProbe(
        [](QObject* watched) { return dynamic_cast<vyn::StoreView*>(watched) != nullptr; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(probeLauncher)
