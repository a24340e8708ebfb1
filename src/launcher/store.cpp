/*
 * Holds the list of connected applications behind one shared instance and checks what the connect
 * form submits. The first use creates the Store and starts its load; later changes go to the
 * record first and reach the list only when that worked. Each such step is framed by busy notices,
 * and changes in a listed application are passed on, so a listener to the Store alone hears of
 * both.
 */
#include "launcher/store.h"

#include "helper/log.h"
#include "helper/s.h"
#include "phrase/phrases.h"
#include "system/system.h"

#include <QCoroSignal>
#include <QUrl>

namespace vyn {

namespace {

// The opener is kept apart from the instance, so it survives release() and serves the next Store
// too.
struct StoreGlobals {
    std::shared_ptr<Store> instance;
    Store::Opener opener;
};

StoreGlobals& globals() {
    static StoreGlobals g;
    return g;
}

} // namespace

Store& Store::instance() {
    StoreGlobals& g = globals();
    if (!g.instance) {
        // The shared pointer must own the Store before load() runs, because load() calls
        // shared_from_this().
        g.instance = std::shared_ptr<Store>(new Store());
        g.instance->load();
    }
    return *g.instance;
}

Store* Store::existing() {
    return globals().instance.get();
}

void Store::release() {
    // Moved out first, so existing() already answers null while the Store is being disposed.
    std::shared_ptr<Store> store = std::move(globals().instance);
    if (store)
        store->dispose();
}

void Store::setOpener(Opener opener) {
    globals().opener = std::move(opener);
}

Store::Store()
    : WidgetModel(nullptr, QString::fromLatin1(kId))
    , m_signals(std::make_unique<SystemSignals>()) {}

// Clearing the flag makes a load() still waiting for its records drop them instead of filling a
// disposed Store.
void Store::dispose() {
    if (isDisposed())
        return;
    *m_alive = false;
    for (const auto& app : m_apps)
        app->removeListener(this);
    m_apps.clear();
    WidgetModel::dispose();
}

// The flag changes before the notice, so a listener that reads busy() sees the new value.
void Store::setBusyAndNotify(bool busy) {
    setBusy(busy);
    notifyListeners(QStringLiteral("busy"), Value(busy));
}

QCoro::Task<> Store::load() {
    const std::weak_ptr<bool> alive = m_alive;
    // Keeps the object in memory across the wait; whether it was disposed meanwhile is told by the
    // alive flag.
    const auto self = shared_from_this();
    setBusyAndNotify(true);
    WidgetModel* parent = System::existing();
    std::vector<ApplicationModel::Ptr> apps = co_await ApplicationModel::loadAll(parent);
    if (alive.expired() || !*alive.lock())
        co_return;
    m_apps = std::move(apps);
    for (const auto& app : m_apps)
        app->registerListener(this);
    // Set before the signal: loaded() waits only while this is false, and the signal is emitted
    // once per load.
    m_loaded = true;
    setBusyAndNotify(false);
    emit m_signals->initialized();
}

QCoro::Task<> Store::loaded() {
    if (m_loaded || isDisposed())
        co_return;
    co_await qCoro(m_signals.get(), &SystemSignals::initialized);
}

// Nothing here is awaited, so the list is already updated when the call returns. A failed insert
// leaves it unchanged but still ends the busy state.
QCoro::Task<> Store::add(ApplicationModel::Ptr application) {
    if (!application)
        co_return;
    const auto self = shared_from_this();
    setBusyAndNotify(true);
    if (application->insert()) {
        m_apps.push_back(application);
        application->registerListener(this);
    }
    setBusyAndNotify(false);
}

QCoro::Task<> Store::remove(ApplicationModel::Ptr application) {
    if (!application)
        co_return;
    const auto self = shared_from_this();
    setBusyAndNotify(true);
    if (application->remove()) {
        std::erase(m_apps, application);
        application->removeListener(this);
    }
    setBusyAndNotify(false);
}

// The comparison is exact: an address with a trailing slash differs from the same one without it.
// Null when none matches.
ApplicationModel::Ptr Store::find(const QString& url) const {
    for (const auto& app : m_apps)
        if (app->url() == url)
            return app;
    return nullptr;
}

QCoro::Task<> Store::launch(ApplicationModel::Ptr application) {
    if (!application)
        co_return;
    const QString home = application->homePage();
    application->setStartPageOpened(false);
    System* system = System::existing();
    ApplicationModel::launchApplication(application, system ? system->theme() : nullptr, true);
    if (system)
        system->setCurrentApplication(application);
    // Fetched again in the background; the home page does not wait for it.
    application->refresh();
    if (const Opener& opener = globals().opener)
        opener(application, home);
    co_return;
}

void Store::onModelChange(const QString& property, const Value& value) {
    notifyListeners(property, value);
}

AppFormChecks::UrlCheck AppFormChecks::validateUrl(const QString& text, bool unreachable,
                                                   const Store* store) {
    UrlCheck check;
    if (unreachable) {
        check.message = QStringLiteral("Site unreachable or is missing config.xml");
        return check;
    }
    if (S::isNullOrEmpty(Value(text))) {
        check.message = Phrases::instance().missingURL();
        return check;
    }
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) {
        check.message = QStringLiteral("The address in not a valid web address");
        return check;
    }
    QString withScheme = text.trimmed();
    if (url.scheme().isEmpty()) {
        withScheme = QStringLiteral("https://") + withScheme;
        url = QUrl(withScheme, QUrl::StrictMode);
        check.rewritten = withScheme;
        if (!url.isValid()) {
            check.message = QStringLiteral("The address in not a valid web address");
            return check;
        }
    }
    if (url.host().isEmpty()) {
        check.message = QStringLiteral("Missing host in address");
        return check;
    }
    if (store && store->find(withScheme)) {
        check.message = QStringLiteral("You are already connected to this application");
        return check;
    }
    // Kept with its scheme: the duplicate check compares that form, and the address is fetched in it.
    check.accepted = withScheme;
    return check;
}

std::optional<QString> AppFormChecks::validateTitle(const QString& text) {
    if (S::isNullOrEmpty(Value(text)))
        return QStringLiteral("Title must be supplied");
    return std::nullopt;
}

} // namespace vyn
