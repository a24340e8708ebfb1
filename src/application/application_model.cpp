/*
 * Turns an address typed by the user into a running application and keeps track of which one is
 * current. The constructor splits the address, then a coroutine fills the stash, files the scopes,
 * reads the configuration and finally loads "global.xml" into the model. Launching closes the
 * previous application, makes the new one current, signs its user in from the stored token, starts
 * its data sources and applies its theme, in that order. State belonging to the whole program sits
 * in one static structure, while each model writes its own record to the database whenever its
 * configuration or sign-in changes. Models must be owned by a shared pointer, because the
 * coroutines hold on to themselves across their waits.
 */
#include "application/application_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "mirror/mirror.h"
#include "observable/application_context.h"
#include "observable/binding.h"
#include "observable/scope.h"
#include "store/database.h"
#include "store/records.h"
#include "store/secret_box.h"
#include "template/template.h"
#include "widgets/theme/theme_model.h"
#include "widgets/widget/data_source_model_interface.h"

#include <QTimer>
#include <QUrl>

namespace vyn {

namespace {

const QString kApplicationCaller = QStringLiteral("application.Model");
const QString kApplicationId = QStringLiteral("APPLICATION");

// State shared by all applications of the program. The current application is owned here, but the
// two scopes are held weakly: whoever installs them must keep them alive, and an expired one is
// simply skipped by `initialize`.
struct Shared {
    ApplicationModel::Ptr current;
    std::weak_ptr<Scope> systemScope;
    std::weak_ptr<Scope> themeScope;
    ApplicationModel::AddressListener addressListener;
    ApplicationModel::ThemeNotifier themeNotifier;
    std::function<QString()> platformBrightness;
};

// Built on first use, so it does not depend on the order in which static objects of other source
// files are constructed.
Shared& shared() {
    static Shared s;
    return s;
}

/// A scope of this application's own: kept out of the manager of whichever application is current
/// while this one is made.
std::shared_ptr<Scope> ownScope(const QString& id) {
    std::shared_ptr<Scope> scope = Scope::create(id);
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        manager->remove(scope.get());
    return scope;
}

// An absent text becomes a null value, so a record still carries the key, and a theme property is
// cleared rather than left alone.
Value textOrNull(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

// A missing key and a stored null both come back as none, which mirrors what `textOrNull` wrote.
std::optional<QString> textOf(const ValueMap& map, const char* key) {
    const Value v = map.value(QLatin1String(key));
    return v.isNone() ? std::nullopt : S::toStr(v);
}

/// The inventory address the configuration names, against the application's domain; none when the
/// application is not mirrored (no MIRROR_API, or its files are on this machine already).
std::optional<Url> inventoryOf(const ConfigModel& config, const QString& scheme, const QString& domain) {
    // `getConfig` asks this twice, once to decide whether the configuration is kept on disk and
    // once to build the mirror, so both decisions follow the same rule.
    const std::optional<QString> api = config.setting(QStringLiteral("MIRROR_API"));
    if (!api || api->isEmpty() || scheme == QLatin1String("file"))
        return std::nullopt;
    return URI::parse(*api, domain);
}

// The fallback applies when the setting is absent, not when it is empty, and it is returned as
// given, so callers pass it in lower case.
QString lowerSetting(const ApplicationModel& app, const QString& key, const QString& fallback) {
    const std::optional<QString> value = app.settings(key);
    return value ? value->toLower() : fallback;
}

} // namespace

ApplicationModel::Ptr ApplicationModel::create(WidgetModel* parent, const QString& url,
                                               const Options& options) {
    // Initialisation cannot start in the constructor, because `shared_from_this` works only once
    // the shared pointer owns the model. An address that gave no domain is never initialised, and
    // `initialized` then answers false at once.
    auto app = std::make_shared<ApplicationModel>(parent, url, options);
    if (app->m_domain)
        app->initialize(); // not awaited: `initialized` reports its end
    return app;
}

ApplicationModel::ApplicationModel(WidgetModel* parent, const QString& url, const Options& options)
    : WidgetModel(parent, kApplicationId, ownScope(kApplicationId))
    , m_key(options.key.value_or(url))
    , m_url(url)
    , m_title(options.title)
    , m_icon(options.icon)
    , m_page(options.page)
    , m_order(options.order)
    , m_storedToken(options.jwt)
    , m_kept(options.kept) {
    // An address typed without a scheme is read again with https in front, since otherwise the
    // host would be taken for a path.
    QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    if (parsed.isValid() && parsed.scheme().isEmpty())
        parsed = QUrl(QStringLiteral("https://") + url.trimmed(), QUrl::TolerantMode);
    if (parsed.isValid() && !parsed.isEmpty()) {
        m_scheme = parsed.scheme().toLower();
        m_host = parsed.host();
        const QString fragment = parsed.fragment(QUrl::FullyDecoded);
        // A fragment naming an .xml page is itself split into page and query: "main.xml?id=5"
        // gives the start page "main.xml" and the parameter id = 5. In that case the query of the
        // address proper is not used; with any other fragment it supplies the parameters.
        if (parsed.hasFragment() && fragment.toLower().contains(QLatin1String(".xml"))) {
            const QUrl page(fragment, QUrl::TolerantMode);
            m_parameters = URI::queryOf(page);
            const qsizetype query = fragment.indexOf(QLatin1Char('?'));
            m_startPage = query < 0 ? fragment : fragment.left(query);
        } else {
            m_parameters = URI::queryOf(parsed);
        }
        // The domain is the address stripped of fragment and query, so tiles that differ only in
        // their start page share one domain and therefore one stash. Without a host it stays
        // unset, except for the file scheme, which has none by nature.
        QUrl base = parsed;
        base.setFragment(QString());
        base.setQuery(QString());
        if (!m_host.isEmpty() || m_scheme == QLatin1String("file"))
            m_domain = URI::removeEmptySegments(Url(base)).toString();
        // An application opened from a folder of the user's ("file:///home/me/app") reads its pages and
        // data there.
        m_localFolder = Url(base).localFolder();
        if (m_localFolder)
            URI::addLocalFolder(*m_localFolder);
    }
    // The user model is made even when the address was unreadable, so `user()` can dereference it
    // without a check.
    m_user = std::make_unique<UserModel>(m_domain.value_or(QString()), m_storedToken.value_or(QString()));
}

// Takes back the folder registered by the constructor; the condition must stay the same in both
// places so that the calls pair up.
ApplicationModel::~ApplicationModel() {
    if (m_localFolder)
        URI::removeLocalFolder(*m_localFolder);
}

// All applications are created before the first is awaited, so their initialisations overlap
// instead of running one after another. A record without an address is skipped.
QCoro::Task<std::vector<ApplicationModel::Ptr>> ApplicationModel::loadAll(WidgetModel* parent) {
    std::vector<Ptr> out;
    const ValueList records = Database::instance().query(QLatin1String(Database::kApp));
    for (const Value& record : records) {
        if (!record.isMap())
            continue;
        const ValueMap& map = record.asMap();
        const std::optional<QString> url = textOf(map, "url");
        if (!url)
            continue;
        Options options;
        options.key = textOf(map, "key");
        options.title = textOf(map, "title");
        options.icon = textOf(map, "icon");
        options.page = textOf(map, "page");
        options.order = S::toInt(map.value(QStringLiteral("order")));
        // The token is stored sealed. If there is no secret box or the text does not unseal, the
        // application is still loaded, just without a stored sign-in.
        if (const std::optional<QString> sealed = textOf(map, "jwt")) {
            const SecretBox* box = Database::instance().secrets();
            const auto plain = box ? box->unseal(*sealed) : std::nullopt;
            if (plain)
                options.jwt = QString::fromUtf8(*plain);
        }
        out.push_back(create(parent, *url, options));
    }
    for (const Ptr& app : out)
        co_await app->initialized();
    co_return out;
}

// Has three outcomes: true at once when initialisation has ended, false at once when it never
// started, and otherwise a wait in `m_initWaiters` until `initialize` resumes the caller.
QCoro::Task<bool> ApplicationModel::initialized() {
    if (m_initialized || !m_initializing)
        co_return m_initialized;
    struct Awaiter {
        ApplicationModel* app;
        bool await_ready() const noexcept { return app->m_initialized; }
        void await_suspend(std::coroutine_handle<> handle) { app->m_initWaiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // Keeps the model alive while this coroutine is suspended, as the awaiter holds only a plain
    // pointer.
    const Ptr self = std::static_pointer_cast<ApplicationModel>(shared_from_this());
    co_await Awaiter{this};
    co_return m_initialized;
}

QCoro::Task<bool> ApplicationModel::initialize() {
    const Ptr self = std::static_pointer_cast<ApplicationModel>(shared_from_this());
    m_initializing = true;
    try {
        // The stash is loaded and put into its scope before any scope is filed and before any
        // markup is read, so the elements of "global.xml" can already find stashed values.
        m_stashScope = ownScope(QStringLiteral("STASH"));
        m_stash = Stash::get(*m_domain).values();
        restoreStash();
        if (auto system = shared().systemScope.lock())
            m_scopeManager.add(system);
        if (auto theme = shared().themeScope.lock())
            m_scopeManager.add(theme);
        m_scopeManager.add(m_stashScope);
        m_scopeManager.add(m_user->scope());
        m_scopeManager.add(scope(), QStringLiteral("GLOBAL"));

        // The configuration has to come before the template: `getConfig` creates `m_mirror`, which
        // the fetch below is given. A null result leaves whatever configuration was set before.
        if (ConfigModel::Ptr config = co_await getConfig())
            m_config = std::move(config);
        // The model may be disposed during either wait, so this is checked again after each one
        // before anything is deserialized into it.
        if (!isDisposed()) {
            const QString global = Url(QUrl(*m_domain)).setPage(QStringLiteral("global.xml")).toString();
            const XmlDocument document =
                co_await Template::fetchTemplate(true, global, std::nullopt, Template::keptBy(m_mirror));
            if (document && !isDisposed()) {
                const XmlElement root = XmlElement::rootOf(document);
                if (!root.isNull())
                    deserialize(root);
            }
        }
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kApplicationCaller);
    }
    // Reached after an exception too, so the flag means that initialisation has ended, not that it
    // succeeded. Both flags are set before the waiters are released, because a resumed waiter
    // returns `m_initialized`.
    m_initialized = true;
    m_initializing = false;
    // The list is emptied first and each waiter is resumed from the event loop, so no waiter's
    // code runs inside this coroutine. Without a running event loop they stay suspended.
    for (std::coroutine_handle<> handle : std::exchange(m_initWaiters, {}))
        QTimer::singleShot(0, [handle] { handle.resume(); });
    co_return true;
}

// Reads the configuration and applies its effects: icon, mirror, record and listeners. Answers
// null when there is no domain, nothing could be read, or the model was disposed meanwhile; in the
// first two cases nothing has been changed.
QCoro::Task<ConfigModel::Ptr> ApplicationModel::getConfig() {
    if (!m_domain)
        co_return {};
    const Ptr self = std::static_pointer_cast<ApplicationModel>(shared_from_this());
    // A mirrored application keeps its configuration on disk beside its pages, so it starts without
    // its server too; whether it is mirrored, the configuration itself says.
    const auto mirrored = [scheme = m_scheme, domain = *m_domain](const QString&, const QString& text) {
        const XmlParseResult parsed = Xml::tryParseException(text);
        const ConfigModel::Ptr read =
            parsed.ok() ? ConfigModel::fromXml(parsed.document->document_element()) : nullptr;
        return read && inventoryOf(*read, scheme, domain);
    };
    ConfigModel::Ptr config = co_await ConfigModel::fromUrl(*m_domain, mirrored);
    if (!config || isDisposed())
        co_return {};
    // Read for the record only: nothing depends on the markup version.
    (void)S::toVersionNumber(textOrNull(config->setting(QStringLiteral("VYN_VERSION"))));
    // The icon is fetched and kept as a data URI, so showing it needs no further request. If the
    // fetch fails the icon is cleared, whereas a configuration without APP_ICON leaves the present
    // one.
    if (const auto icon = config->setting(QStringLiteral("APP_ICON")); icon && !icon->isEmpty()) {
        const std::optional<Url> address = URI::parse(*icon, *m_domain);
        std::optional<DataUri> data;
        if (address)
            data = co_await URI::toUriData(address->toString());
        if (isDisposed())
            co_return {};
        m_icon = data ? std::optional(data->toString()) : std::nullopt;
    }
    // Each successful read with an inventory address makes a new mirror and starts it, so
    // `refresh` does so too. The mirror is passed to the lambda as a parameter because parameters
    // are copied into the coroutine's frame, while captures would go with the temporary lambda.
    if (const std::optional<Url> inventory = inventoryOf(*config, m_scheme, *m_domain)) {
        m_mirror = std::make_shared<Mirror>(inventory->toString(), *m_domain);
        // Not awaited: the copies go on in the background, the task keeps the mirror alive.
        [](std::shared_ptr<Mirror> mirror) -> QCoro::Task<> { co_await mirror->execute(); }(m_mirror);
    }
    // Must be set before `upsert`, since `record` takes the configuration text from `m_config`.
    m_config = config;
    upsert();
    notifyListeners(QStringLiteral("config"), Value(config->xml()));
    co_return config;
}

Value ApplicationModel::record() const {
    std::optional<QString> sealed;
    if (m_storedToken) {
        const SecretBox* box = Database::instance().secrets();
        sealed = box ? box->seal(m_storedToken->toUtf8()) : std::nullopt;
        // Without the credential store the token is not written at all rather than in the clear.
    }
    ValueMap map;
    map.insert(QStringLiteral("key"), m_key);
    map.insert(QStringLiteral("url"), m_url);
    map.insert(QStringLiteral("title"), textOrNull(m_title));
    map.insert(QStringLiteral("icon"), textOrNull(m_icon));
    map.insert(QStringLiteral("page"), textOrNull(m_page));
    map.insert(QStringLiteral("order"), m_order ? Value(*m_order) : Value());
    map.insert(QStringLiteral("config"), m_config ? Value(m_config->xml()) : Value());
    map.insert(QStringLiteral("jwt"), textOrNull(sealed));
    return Value(std::make_shared<ValueMap>(std::move(map)));
}

// The database calls yield something that tests true on failure, hence the negation. An
// application that is not kept short-circuits before the database is touched.
bool ApplicationModel::insert() const {
    return !m_kept || !Database::instance().insert(QLatin1String(Database::kApp), m_key, record());
}

bool ApplicationModel::upsert() const {
    return !m_kept || !Database::instance().upsert(QLatin1String(Database::kApp), m_key, record());
}

bool ApplicationModel::remove() {
    if (!m_kept)
        return true;
    // On failure the application stays kept, so its record can still be updated and the removal
    // tried again.
    if (Database::instance().remove(QLatin1String(Database::kApp), m_key))
        return false;
    // The model may live on as the current application, whose sign-off, late configuration or sign-in
    // would otherwise write its record again and bring its tile back.
    m_kept = false;
    return true;
}

// Plain comparison is enough because the constructor stored the scheme in lower case.
bool ApplicationModel::secure() const {
    return m_scheme == QLatin1String("https") || m_scheme == QLatin1String("wss");
}

// Gives none until a configuration has been read, so the getters built on it answer with their
// defaults, such as "main.xml" for the home page.
std::optional<QString> ApplicationModel::settings(const QString& key) const {
    return m_config ? m_config->setting(key) : std::nullopt;
}

QString ApplicationModel::homePage() const {
    return settings(QStringLiteral("HOME_PAGE")).value_or(QStringLiteral("main.xml"));
}

std::optional<QString> ApplicationModel::loginPage() const {
    return settings(QStringLiteral("LOGIN_PAGE"));
}

std::optional<QString> ApplicationModel::unauthorizedPage() const {
    return settings(QStringLiteral("UNAUTHORIZED_PAGE"));
}

// A missing setting, or one that does not read as a boolean, counts as false.
bool ApplicationModel::autoRefresh() const {
    return S::toBool(textOrNull(settings(QStringLiteral("REFRESH")))).value_or(false);
}

bool ApplicationModel::singlePage() const {
    return S::toBool(textOrNull(settings(QStringLiteral("SINGLE_PAGE_APPLICATION")))).value_or(false);
}

// The user model can hold a token without being signed in; `launchApplication` reads that one
// directly from the user in order to sign in with it.
std::optional<Jwt> ApplicationModel::jwt() const {
    if (!m_user->connected())
        return std::nullopt;
    return m_user->jwt();
}

// Without a token nothing changes and nothing is written. A refused token also drops the stored
// one, but only if it came from the application itself or from the origin the user belongs to; a
// refusal from elsewhere leaves the stored sign-in intact.
bool ApplicationModel::logon(const std::optional<Jwt>& jwt, const QString& origin) {
    if (!jwt)
        return true;
    const bool signedIn = m_user->logon(*jwt, origin);
    if (signedIn)
        m_storedToken = m_user->token();
    else if (origin.isEmpty() || UserModel::sameOrigin(m_user->origin(), origin))
        m_storedToken.reset();
    upsert();
    return signedIn;
}

bool ApplicationModel::logoff() {
    m_user->logoff();
    // Cleared before the write, because `record` seals whatever token is still here.
    m_storedToken.reset();
    upsert();
    return true;
}

void ApplicationModel::restoreStash() {
    if (!m_stashScope)
        return;
    // Stashed values are data: stored as they came, never evaluated.
    for (const auto& [name, value] : m_stash)
        m_stashScope->setObservable(name, value, false);
}

// Answers true even when the store throws, which is only logged. The whole map is written each
// time: if this model holds a = 1 while the store has a = 1 and b = 2, stashing c = 3 first picks
// up b and then writes all three. Without that reading, b would be lost.
QCoro::Task<bool> ApplicationModel::stashValue(QString name, Value value) {
    try {
        if (name.isEmpty() || !m_domain)
            co_return true;
        // The stash is the domain's: another tile of this application (its address with another start
        // page) may have stashed since this one read it, and what it stashed stays.
        if (std::optional<ValueMap> stored =
                Database::instance().find(QLatin1String(Database::kStash), *m_domain))
            m_stash = std::move(*stored);
        // A null value means forget. The entry leaves the stored map, but its observable is set to
        // null rather than removed, so bindings to it see the change.
        if (value.isNone()) {
            m_stash.remove(name);
            Stash(*m_domain, m_stash).upsert();
            if (m_stashScope && Binding::fromString(name + QStringLiteral(".value")))
                m_stashScope->setObservable(name, Value());
            co_return true;
        }
        m_stash.insert(name, value);
        Stash(*m_domain, m_stash).upsert();
        if (m_stashScope)
            m_stashScope->setObservable(name, value, false);
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kApplicationCaller);
    }
    co_return true;
}

// No earlier reading of the store is needed here, since nothing in it is to be kept; the empty map
// replaces the domain's stored stash, including what other tiles put there.
QCoro::Task<bool> ApplicationModel::clearStash() {
    try {
        m_stash.clear();
        if (m_domain)
            Stash(*m_domain, m_stash).upsert();
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kApplicationCaller);
    }
    co_return true;
}

QCoro::Task<bool> ApplicationModel::refresh() {
    const Ptr self = std::static_pointer_cast<ApplicationModel>(shared_from_this());
    if (ConfigModel::Ptr config = co_await getConfig())
        m_config = std::move(config);
    co_return true;
}

// Stash values go back into the scope before the data sources start, so a source that uses them
// finds them in place.
void ApplicationModel::launch(ThemeModel* theme, bool notify) {
    restoreStash();
    for (const WidgetModel::Ptr& model : datasources()) {
        auto* source = dynamic_cast<IDataSourceModel*>(model.get());
        if (!source)
            continue;
        // A source that does not say whether to run by itself is started. Every source is marked
        // initialized, including those left idle.
        if (source->autoexecute().value_or(true))
            source->start(); // not awaited
        source->setInitialized(true);
    }
    setTheme(theme, notify);
}

void ApplicationModel::setTheme(ThemeModel* theme, bool notify) {
    if (!theme)
        return;
    // For example, BRIGHTNESS "System" is lowered to "system" and the provider is asked; "dark" is
    // taken as it is, while any other answer, or no provider at all, gives "light".
    QString brightness = lowerSetting(*this, QStringLiteral("BRIGHTNESS"), QStringLiteral("light"));
    if (brightness == QLatin1String("system") || brightness == QLatin1String("platform")) {
        const auto& provider = shared().platformBrightness;
        brightness = provider ? provider() : QString();
        if (brightness != QLatin1String("dark"))
            brightness = QStringLiteral("light");
    }
    // Copies taken before the setters run, so the comparison below can tell whether anything
    // changed. A change of font alone is enough to call the notifier, although the font is not
    // passed to it.
    const auto oldBrightness = theme->brightness();
    const auto oldScheme = theme->colorscheme();
    const QString oldFont = theme->font();

    theme->setBrightness(Value(brightness));
    theme->setColorscheme(
        Value(lowerSetting(*this, QStringLiteral("PRIMARY_COLOR"), QStringLiteral("lightblue"))));
    if (const auto scheme = settings(QStringLiteral("COLOR_SCHEME")))
        theme->setColorscheme(Value(scheme->toLower()));
    theme->setFont(textOrNull(settings(QStringLiteral("FONT"))));

    if (theme->brightness() == oldBrightness && theme->colorscheme() == oldScheme && theme->font() == oldFont)
        return;
    if (!notify || !shared().themeNotifier)
        return;
    // The notifier draws what the theme now says: the brightness as decided above ("system" follows
    // the desktop) and the colour scheme that PRIMARY_COLOR gave unless COLOR_SCHEME replaced it.
    shared().themeNotifier(brightness, theme->colorscheme().value_or(QStringLiteral("lightblue")));
}

void ApplicationModel::close() {
    for (const WidgetModel::Ptr& model : datasources())
        if (auto* source = dynamic_cast<IDataSourceModel*>(model.get()))
            source->stop(); // not awaited
}

// The sources are stopped first, while `datasources()` still lists them; the base class disposal
// follows.
void ApplicationModel::dispose() {
    close();
    WidgetModel::dispose();
}

ApplicationModel::Ptr ApplicationModel::current() {
    return shared().current;
}

// Replacing the pointer may destroy the previous application if nothing else owns it. The domain
// is read from the stored pointer because the argument has been moved from.
void ApplicationModel::setCurrent(Ptr application) {
    shared().current = std::move(application);
    const Ptr& app = shared().current;
    URI::setCurrentDomain(app ? app->domain().value_or(QString()) : QString());
}

// Leaves the closed application in place as current; both callers follow with `setCurrent`. The
// local copy keeps it alive through the steps below.
void ApplicationModel::closeCurrent(const Ptr& next, bool forgetUser) {
    const Ptr previous = current();
    if (!previous)
        return;
    Log::info(QStringLiteral("Closing Application ") + previous->url(), kApplicationCaller);
    URI::setCurrentDomain(QString());
    // Launching the current application again (its tile tapped once more) keeps its user.
    if (previous != next) {
        // A full sign-off erases the stored token and writes the record. The other branch signs
        // off only the user model, so the token in the record survives.
        if (forgetUser)
            previous->logoff();
        else
            previous->m_user->logoff();
    }
    if (const auto& listener = shared().addressListener)
        listener(std::nullopt, std::nullopt, std::nullopt);
    previous->close();
}

// With no next application the user is signed out in every case, and clearing the current pointer
// releases this program's hold on the model.
void ApplicationModel::closeAtExit() {
    closeCurrent(nullptr, false);
    setCurrent(nullptr);
}

// A null application just closes the current one. If one was open, the listener hears twice: first
// with nothing, from the closing, and at the end with the new address.
void ApplicationModel::launchApplication(Ptr application, ThemeModel* theme, bool notify) {
    const auto& listener = shared().addressListener;
    closeCurrent(application, true);
    if (!application) {
        setCurrent(nullptr);
        return;
    }
    Log::info(QStringLiteral("Activating Application (") + application->title().value_or(QString()) +
                  QStringLiteral(") @ ") + application->domain().value_or(QString()),
              kApplicationCaller);
    // Made current before the sign-in and the launch, so that requests started by either already
    // resolve against the new domain.
    setCurrent(application);
    // The kept sign-in comes first: the application-wide sources that start with the launch ask as
    // the signed-in user, with the user's token and the user's cached answers.
    if (const std::optional<Jwt>& stored = application->user().jwt())
        application->logon(stored);
    application->launch(theme, notify);
    if (listener)
        listener(application->domain(), application->scheme(), application->host());
}

// `initialize` looks these up once, so they must be installed before the first application is
// created; earlier ones do not receive them later.
void ApplicationModel::setSharedScopes(std::shared_ptr<Scope> system, std::shared_ptr<Scope> theme) {
    shared().systemScope = system;
    shared().themeScope = theme;
}

void ApplicationModel::setAddressListener(AddressListener listener) {
    shared().addressListener = std::move(listener);
}

void ApplicationModel::setThemeNotifier(ThemeNotifier notifier) {
    shared().themeNotifier = std::move(notifier);
}

// Asked anew on each `setTheme`, so a change on the desktop shows only when the theme is next
// applied.
void ApplicationModel::setPlatformBrightness(std::function<QString()> provider) {
    shared().platformBrightness = std::move(provider);
}

} // namespace vyn
