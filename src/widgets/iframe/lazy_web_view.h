#pragma once

#include "widgets/iframe/web_view.h"

#include <QStringList>

namespace vyn {

/// The system's web engine, kept in a library of its own beside the program and loaded when a page
/// first shows an inline frame: a program whose pages have none never maps the engine. Its mapping
/// runs beside the window, which keeps painting a busy indicator where the frame will be.
class WebEngineLibrary {
public:
    /// What the engine needs before the application object exists (cheap: no library is loaded).
    static void prepareApplication();
    /// Makes web views that show a busy indicator until the library is loaded, then the engine's page;
    /// a blank area (and a log line) when it cannot be loaded.
    static WebViews::Factory factory();
    /// Where the library is looked for: the program's folder, then the one above it (test programs).
    static QStringList candidates();
    /// Whether the library is loaded and its engine ready.
    static bool isLoaded();
};

} // namespace vyn
