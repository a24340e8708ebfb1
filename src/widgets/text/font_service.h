#pragma once

#include <QString>

#include <functional>

namespace vyn {

/// The font families the program can draw with. It gets ready once per run, through the event loop,
/// by reading the font catalogue; until then texts are drawn without a family of their own.
class FontService final {
public:
    static bool isReady();
    /// Starts getting ready unless that was started already; `ready` runs once the service is ready (at
    /// once when it is), in the order the callers asked.
    static void whenReady(std::function<void()> ready);
    /// The family to draw `requested` with: the catalogue's spelling of it when the catalogue knows it
    /// (any case), else `fallback` (the theme font), with a warning logged once per unknown name.
    /// `requested` as given while the service is not ready.
    static QString family(const QString& requested, const QString& fallback);
    /// Whether the catalogue knows `family` (any case); false while not ready.
    static bool knows(const QString& family);

    /// Returns the service to not-ready, so tests can watch it get ready.
    static void resetForTesting();
};

} // namespace vyn
