/*
 * Reads the installed font families on request, through Qt's event loop, and answers lookups
 * against them. The state sits in one static Catalogue, which goes from NotRequested to Loading on
 * the first whenReady and to Ready in finishLoading, where the queued callbacks run. Lookups match
 * nothing until whenReady has been called and the event loop has run.
 */
#include "widgets/text/font_service.h"

#include "helper/log.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <vector>

namespace vyn {

namespace {

enum class State { NotRequested, Loading, Ready };

struct Catalogue {
    State state = State::NotRequested;
    // Lower-cased family -> the catalogue's spelling.
    QHash<QString, QString> families;
    QSet<QString> warned;
    std::vector<std::function<void()>> waiting;
    // Tells a load started before a reset that it is stale.
    int generation = 0;
};

Catalogue& catalogue() {
    static Catalogue instance;
    return instance;
}

void finishLoading(int generation) {
    Catalogue& c = catalogue();
    // A posted timer cannot be taken back, so its number is compared: a load started at generation
    // 0 does nothing once a reset has made it 1, even while a newer load is under way.
    if (generation != c.generation || c.state != State::Loading)
        return;
    // Families whose names differ only in case share a key, and the last one listed wins.
    for (const QString& family : QFontDatabase::families())
        c.families.insert(family.toLower(), family);
    c.state = State::Ready;
    // A callback may ask again; it then runs at once, so the list is taken first.
    const std::vector<std::function<void()>> waiting = std::exchange(c.waiting, {});
    for (const auto& ready : waiting)
        ready();
}

} // namespace

bool FontService::isReady() {
    return catalogue().state == State::Ready;
}

void FontService::whenReady(std::function<void()> ready) {
    Catalogue& c = catalogue();
    if (c.state == State::Ready) {
        if (ready)
            ready();
        return;
    }
    // An empty callback is not queued, but the call still starts the load below.
    if (ready)
        c.waiting.push_back(std::move(ready));
    if (c.state == State::NotRequested) {
        // Set before the timer is posted, so further calls while loading join the queue and start
        // no second timer.
        c.state = State::Loading;
        const int generation = c.generation;
        QTimer::singleShot(0, [generation] { finishLoading(generation); });
    }
}

bool FontService::knows(const QString& family) {
    const Catalogue& c = catalogue();
    return c.state == State::Ready && c.families.contains(family.trimmed().toLower());
}

QString FontService::family(const QString& requested, const QString& fallback) {
    Catalogue& c = catalogue();
    if (c.state != State::Ready)
        return requested;
    const QString key = requested.trimmed().toLower();
    if (const auto it = c.families.constFind(key); it != c.families.constEnd())
        return *it;
    // An unknown family is drawn in the theme font rather than failing the text.
    if (!c.warned.contains(key)) {
        // The key is trimmed and lower-cased, so "Foo " and "foo" share one warning.
        c.warned.insert(key);
        Log::warning(QStringLiteral("Font family \"%1\" is not installed; drawing with \"%2\"")
                         .arg(requested, fallback),
                     QStringLiteral("text.View"));
    }
    if (const auto it = c.families.constFind(fallback.trimmed().toLower()); it != c.families.constEnd())
        return *it;
    // A fallback that the catalogue lacks is returned as given.
    return fallback;
}

void FontService::resetForTesting() {
    Catalogue& c = catalogue();
    c.state = State::NotRequested;
    c.families.clear();
    c.warned.clear();
    // Callbacks still waiting are dropped without being run.
    c.waiting.clear();
    ++c.generation;
}

} // namespace vyn
