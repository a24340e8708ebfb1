#pragma once

#include "widgets/iframe/web_view.h"

namespace vyn {

/// The web views of the program: pages in the system's web engine, with a message channel made of the
/// engine's web channel and a small script that every page gets before its own.
class WebEngineViews {
public:
    /// What the engine needs before the application object exists: shared graphics contexts, and no
    /// sandbox when the program runs as the superuser (the engine refuses to start otherwise).
    static void prepareApplication();
    /// Makes engine-backed web views.
    static WebViews::Factory factory();
};

} // namespace vyn
