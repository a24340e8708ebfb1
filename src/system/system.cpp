/*
 * Keeps the program-wide SYSTEM model and runs the start-up sequence that fills it. instance()
 * creates the object and starts the coroutine start(), which makes the bindings, opens the store,
 * waits briefly for a connection report, copies the shipped applications and runs the post and
 * cleaning passes before it emits initialized. State such as the connection, address and screen
 * size lives in observables of the model's scope, which value() and setValue() look up by name.
 * The shared flag m_alive lets waiting coroutines and callbacks notice that dispose() has run.
 */
#include "system/system.h"

#include "helper/clock.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "janitor/janitor.h"
#include "observable/application_context.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "phrase/phrases.h"
#include "platform/connectivity.h"
#include "platform/platform.h"
#include "platform/platform_services.h"
#include "postmaster/post_master.h"
#include "store/database.h"
#include "store/records.h"
#include "widgets/theme/theme_model.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <coroutine>
#include <cstdio>

namespace vyn {

namespace {

// Kept apart from the System itself: the start-up options, toaster and title listener can be set
// before one exists and stay in force after destroy().
struct SystemGlobals {
    std::shared_ptr<System> instance;
    System::Startup startup;
    System::Toaster toaster;
    System::TitleListener titleListener;
};

SystemGlobals& systemGlobals() {
    static SystemGlobals g;
    return g;
}

/// Waits until the monitor's first report or `ms` on the injected clock, whichever comes first.
struct FirstReport {
    Connectivity* monitor;
    qint64 ms = 0;
    std::unique_ptr<TimerHandle> timer;
    QMetaObject::Connection connection;
    std::coroutine_handle<> handle;
    bool done = false;

    // With a pause of zero or less the sequence does not suspend, so neither the timer nor the
    // connection is made.
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> h) {
        handle = h;
        // The report is delivered through the event loop, and the monitor is the receiver, so the
        // connection goes away with it. If disposal destroys the monitor during the wait, the
        // timer still ends the wait and start() then finds the model gone.
        connection = QObject::connect(
            monitor, &Connectivity::connectedChanged, monitor, [this](bool) { finish(); },
            Qt::QueuedConnection);
        timer = Clock::instance().singleShot(ms, [this] { finish(); });
    }
    void finish() {
        // The report and the timer can both fire before the queued resume runs. A coroutine may be
        // resumed only once per suspension, so the second call has to stop here.
        if (done)
            return;
        done = true;
        QObject::disconnect(connection);
        // Resumed from the event loop, so neither the timer nor the signal is inside its own call
        // when the waiting sequence drops them.
        const std::coroutine_handle<> h = handle;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

QDateTime localNow() {
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMillis(), Qt::LocalTime);
}

/// The first screen's size in physical pixels, as the SYSTEM bindings start with it.
QSize physicalScreenSize() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // The logical size times the ratio: 1280 x 720 at 1.5 gives 1920 x 1080. Fractions are cut
    // off.
    const qreal ratio = screen->devicePixelRatio();
    return QSize(int(screen->size().width() * ratio), int(screen->size().height() * ratio));
}

/// Writes a shipped file's copy under the root.
bool copyAsset(const QString& path, QByteArrayView bytes) {
    // The copies are made again on every start: one that already holds the shipped bytes stays as it
    // is, and a copy is not flushed to the disk, since a torn one differs and is written again.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && existing.size() == bytes.size()) {
        QByteArray held(bytes.size(), Qt::Uninitialized);
        if (existing.read(held.data(), held.size()) == held.size() && QByteArrayView(held) == bytes)
            return true;
    }
    existing.close();
    if (!Platform::createFolder(path))
        return false;
    QFile copy(path);
    return copy.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           copy.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

void System::setStartup(Startup startup) {
    systemGlobals().startup = std::move(startup);
}

System& System::instance() {
    SystemGlobals& g = systemGlobals();
    if (!g.instance) {
        // The pointer is stored before start() runs: the sequence calls shared_from_this(), which
        // needs an owner, and code it reaches can find the model through existing().
        g.instance = std::shared_ptr<System>(new System());
        // Start-up runs on its own; `initialized` tells its end.
        g.instance->start();
    }
    return *g.instance;
}

System* System::existing() {
    return systemGlobals().instance.get();
}

void System::destroy() {
    // The global is emptied first, so existing() answers null during disposal and a later
    // instance() builds a new System. dispose() is called outright because a suspended start()
    // holds its own reference, and dropping this one would not end the model.
    std::shared_ptr<System> system = std::move(systemGlobals().instance);
    if (system)
        system->dispose();
}

System::System()
    : WidgetModel(nullptr, QString::fromLatin1(kId), Scope::create(QString::fromLatin1(kId)))
    , m_startup(systemGlobals().startup)
    , m_signals(std::make_unique<SystemSignals>()) {}

System::~System() = default;

// Does nothing when already disposed. Otherwise m_alive goes false first, so a coroutine resumed
// later or a late pointer report stops before it touches what is released here.
void System::dispose() {
    if (isDisposed())
        return;
    *m_alive = false;
    if (m_theme)
        m_theme->dispose();
    m_theme.reset();
    for (const Observable::Ptr& o : m_bindings)
        o->dispose();
    m_bindings.clear();
    m_events.clear();
    // The post master was given a raw pointer to the monitor, so it has to let go before the
    // monitor is destroyed.
    if (m_connectivity)
        PostMaster::instance().setConnectivity(nullptr);
    m_connectivity.reset();
    PlatformServices::deviceInfo().setPointerListener({});
    const std::shared_ptr<Scope> own = scope();
    WidgetModel::dispose();
    if (own)
        own->dispose();
}

QCoro::Task<bool> System::initialized() {
    if (m_initialized)
        co_return true;
    // Held in the coroutine's frame, so after the wait the result can be worked out without
    // touching a System that may have been destroyed. The answer is false when disposal came
    // first.
    const std::weak_ptr<bool> alive = m_alive;
    co_await qCoro(m_signals.get(), &SystemSignals::initialized);
    co_return !alive.expired() && *alive.lock();
}

void System::step(const char* name) {
    m_steps.append(QString::fromLatin1(name));
}

// The task starts at once, so the part up to the first suspension is done before instance()
// returns. After each wait it checks whether the model was disposed meanwhile, and if so stops
// without emitting initialized.
QCoro::Task<> System::start() {
    // Keep the model while the sequence runs; the sequence stops when the model is disposed.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return alive.expired() || !*alive.lock(); };

    printBanner();
    step("banner");

    Platform::init();
    step("platform");

    // Has to come before the database and folder steps: it sets m_rootPath, from which both build
    // their paths.
    initBindables();
    if (m_startup.logSource)
        if (WidgetModel::Ptr log = m_startup.logSource(*this))
            appendDataSource(log);
    step("bindings");

    initDatabase();
    step("database");

    co_await initConnectivity();
    if (gone())
        co_return;
    step("connectivity");

    initFolders();
    step("folders");

    // Only one kind of program exists: many connected applications behind the launcher.
    step("route");

    if (m_startup.postMaster) {
        co_await m_startup.postMaster();
    } else {
        // The pass counts the queue and sends its first post before this returns, but the answers are
        // not awaited: a server that is slow to answer would hold the splash screen for up to a minute
        // per queued post. The pass goes on in the background and the cleaner never drops a post that
        // was not sent.
        PostMaster::instance().run();
    }
    if (gone())
        co_return;
    step("postmaster");

    if (m_startup.janitor) {
        co_await m_startup.janitor();
    } else {
        co_await Janitor::instance().run();
    }
    if (gone())
        co_return;
    step("janitor");

    // Set before the signal goes out, so a call to initialized() made by a receiver returns true
    // instead of waiting for a signal already sent.
    m_initialized = true;
    step("initialized");
    emit m_signals->initialized();
}

void System::printBanner() {
    const QString base = QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/')).toString();
    const QString banner = QStringLiteral("Initializing VYN Engine V") + QLatin1String(kVersion) +
                           QStringLiteral(" on ") + base + "...";
    std::fprintf(stdout, "%s\n", banner.toLocal8Bit().constData());
    std::fflush(stdout);

    const std::weak_ptr<bool> alive = m_alive;
    // The tracker's first change means a mouse has shown up; later ones change nothing.
    PlatformServices::deviceInfo().setPointerListener([this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        // Start-up sets this listener before the bindings exist. A mouse reported in between finds
        // no observable, but initBindables() starts the binding from hasMouse().
        if (auto mouse = scope()->observable(Binding::toKey(QStringLiteral("mouse"))))
            mouse->set(Value(true));
        PlatformServices::deviceInfo().setPointerListener({});
    });
}

void System::initBindables() {
    m_rootPath = Platform::path();
    const std::shared_ptr<Scope> own = scope();
    const auto key = [](const char* name) { return Binding::toKey(QLatin1String(name)); };
    const Observable::Options plain{own, {}, {}, {}};
    const auto withGetter = [own](Observable::Getter getter) {
        return Observable::Options{own, {}, getter, {}};
    };
    const auto text = [&](const char* name, const Value& initial) {
        m_bindings.push_back(StringObservable::create(key(name), initial, plain));
    };

    text("rootpath", Value(m_rootPath));
    // Starts without a value until initConnectivity() or a report sets it; connected() reads that
    // as false.
    m_bindings.push_back(BooleanObservable::create(key("connected"), Value(), plain));
    text("domain", Value());
    text("scheme", Value());
    text("host", Value());
    m_theme = ThemeModel::createApplicationTheme(this);
    m_bindings.push_back(
        BooleanObservable::create(key("mouse"), Value(PlatformServices::deviceInfo().hasMouse()), plain));
    const QSize screen = physicalScreenSize();
    m_bindings.push_back(
        IntegerObservable::create(key("screenheight"), Value(qint64(screen.height())), plain));
    m_bindings.push_back(IntegerObservable::create(key("screenwidth"), Value(qint64(screen.width())), plain));
    text("platform", Value(platform()));
    text("useragent", Value(Platform::useragent()));
    text("version", Value(QString::fromLatin1(kVersion)));
    m_bindings.push_back(
        StringObservable::create(key("uuid"), Value(), withGetter([] { return Value(S::newId()); })));
    // Each part's getter takes its own reading of the clock and picks one number from local time:
    // at 09:05:07 hour gives 9, minute 5 and second 7.
    const auto timePart = [&](const char* name, std::function<qint64(const QDateTime&)> part) {
        m_bindings.push_back(IntegerObservable::create(
            key(name), Value(qint64(0)), withGetter([part] { return Value(part(localNow())); })));
    };
    m_bindings.push_back(IntegerObservable::create(key("epoch"), Value(qint64(0)), withGetter([] {
                                                       return Value(qint64(Clock::instance().nowMillis()));
                                                   })));
    timePart("year", [](const QDateTime& t) { return qint64(t.date().year()); });
    timePart("month", [](const QDateTime& t) { return qint64(t.date().month()); });
    timePart("day", [](const QDateTime& t) { return qint64(t.date().day()); });
    timePart("hour", [](const QDateTime& t) { return qint64(t.time().hour()); });
    timePart("minute", [](const QDateTime& t) { return qint64(t.time().minute()); });
    timePart("second", [](const QDateTime& t) { return qint64(t.time().second()); });

    PostMaster::instance().setStatusScope(own);
    PostMaster::instance().setToaster([](const QString& message) { System::toast(message); });
}

void System::initDatabase() {
    const QString hive = QDir::cleanPath(m_rootPath + QStringLiteral("/hive"));
    const std::optional<QString> folder = Platform::createFolder(hive);
    // The store has to be open before the Settings reads below. If createFolder() yields no path,
    // the wished one is used anyway.
    Database::instance().initialize(folder.value_or(hive));
    // The limits on outside input are settings kept in the store; without one the default holds.
    InputLimits::setDataBytes(S::toInt(Settings::instance().get(QStringLiteral("maxDataBytes"))).value_or(0));
    InputLimits::setTemplateBytes(
        S::toInt(Settings::instance().get(QStringLiteral("maxTemplateBytes"))).value_or(0));
    InputLimits::setTemplateElements(
        S::toInt(Settings::instance().get(QStringLiteral("maxTemplateElements"))).value_or(0));
}

QCoro::Task<> System::initConnectivity() {
    const std::weak_ptr<bool> alive = m_alive;
    m_connectivity = Connectivity::create();
    if (!m_connectivity) {
        setValue("connected", Value(false));
        Log::debug(QStringLiteral("No connectivity monitor"));
        co_return;
    }
    if (!m_connectivity->isConnected())
        toast(Phrases::instance().checkConnection(), 3);
    // Connected before the wait below, so the report that ends the wait has already updated the
    // binding when start-up goes on. The receiver is m_signals, which the System owns, so the
    // connection ends with it.
    QObject::connect(
        m_connectivity.get(), &Connectivity::connectedChanged, m_signals.get(), [this](bool connected) {
            Log::info(QStringLiteral("Connection status changed to ") + (connected ? "true" : "false"));
            setValue("connected", Value(connected));
        });
    PostMaster::instance().setConnectivity(m_connectivity.get());
    // The pause lets a first report arrive before the sequence goes on; once it has arrived there is
    // nothing left to wait for.
    co_await FirstReport{m_connectivity.get(), m_startup.connectivityPauseMs};
    if (alive.expired() || !*alive.lock())
        co_return;
}

void System::initFolders() {
    const QString applications = QDir::cleanPath(m_rootPath + QStringLiteral("/applications"));
    Platform::createFolder(applications);
    const QString source = m_startup.assetRoot + QStringLiteral("/applications");
    if (!QFileInfo(source).isDir())
        return;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString asset = it.next();
        // Cuts off the asset root and the slash after it: with the root ":/assets",
        // ":/assets/applications/a/b.xml" becomes "applications/a/b.xml".
        const QString relative = asset.mid(m_startup.assetRoot.size() + 1);
        QFile file(asset);
        const bool opened = file.open(QIODevice::ReadOnly);
        // A shipped file kept uncompressed among the program's resources is compared where it lies.
        const uchar* mapped = opened && file.size() > 0 ? file.map(0, file.size()) : nullptr;
        const QByteArray read = opened && !mapped ? file.readAll() : QByteArray();
        // A view without its own copy: it points into the mapping or into read, so file has to
        // stay open and read in scope until copyAsset() returns. An empty file, or one that cannot
        // be mapped, comes through readAll().
        const QByteArrayView bytes = mapped ? QByteArrayView(mapped, file.size()) : QByteArrayView(read);
        if (!opened || !copyAsset(QDir::cleanPath(m_rootPath + QLatin1Char('/') + relative), bytes)) {
            // An open file means the source could be opened and the copy failed; otherwise the
            // source's own error is reported. The first failure ends the copying, leaving later
            // files as they are, while start-up goes on.
            const QString error =
                file.isOpen() ? QStringLiteral("cannot write ") + relative : file.errorString();
            std::fprintf(stdout, "Error building application assets. Error is %s\n",
                         error.toLocal8Bit().constData());
            return;
        }
    }
}

// An unknown name and a scope that is already gone both give an empty Value, which is why the
// typed getters check the kind before converting.
Value System::value(const char* name) const {
    const std::shared_ptr<Scope> own = scope();
    if (!own)
        return {};
    const Observable::Ptr o = own->observable(Binding::toKey(QLatin1String(name)));
    return o ? o->get() : Value();
}

// Changes an existing observable only; a name without one is ignored, not added.
void System::setValue(const char* name, const Value& value) {
    const std::shared_ptr<Scope> own = scope();
    if (!own)
        return;
    if (const Observable::Ptr o = own->observable(Binding::toKey(QLatin1String(name))))
        o->set(value);
}

void System::toast(const QString& message, std::optional<int> seconds) {
    if (const Toaster& toaster = systemGlobals().toaster)
        toaster(message, seconds.value_or(4));
}

void System::setToaster(Toaster toaster) {
    systemGlobals().toaster = std::move(toaster);
}

QString System::platform() {
    return PlatformServices::builtForMobile() ? QStringLiteral("mobile") : QStringLiteral("desktop");
}

bool System::isDesktop() {
    return !PlatformServices::builtForMobile();
}

bool System::connected() const {
    const Value v = value("connected");
    return v.isBool() && v.toBool();
}

std::optional<QString> System::domain() const {
    return value("domain").text();
}

int System::screenWidth() const {
    const Value v = value("screenwidth");
    return v.isInt() ? int(v.toInt()) : 0;
}

int System::screenHeight() const {
    const Value v = value("screenheight");
    return v.isInt() ? int(v.toInt()) : 0;
}

void System::setScreenSize(double width, double height) {
    setValue("screenwidth", Value(width));
    setValue("screenheight", Value(height));
}

bool System::mouse() const {
    const Value v = value("mouse");
    return v.isBool() && v.toBool();
}

std::optional<QString> System::useragent() const {
    if (auto text = value("useragent").text())
        return text;
    return Platform::useragent();
}

QString System::userplatform() const {
    return value("platform").text().value_or(platform());
}

void System::setApplicationAddress(const std::optional<Url>& address) {
    // No address and a data URL are treated alike: the three bindings and the URI helper's domain
    // are cleared together, so none keeps the previous application's address.
    if (!address || address->isData()) {
        setValue("domain", Value());
        setValue("scheme", Value());
        setValue("host", Value());
        URI::setCurrentDomain(QString());
        return;
    }
    setValue("domain", Value(address->domain()));
    setValue("scheme", Value(address->scheme()));
    setValue("host", Value(address->host()));
    URI::setCurrentDomain(address->domain());
}

QCoro::Task<bool> System::onCommit() {
    if (!hasCommit()) {
        // Drops a hook left behind by a holder that is gone; having nothing to commit counts as
        // success.
        m_commit = {};
        co_return true;
    }
    // The copy keeps the callable alive while it is awaited, since setCommit() or clearCommit()
    // may replace the member in the meantime.
    const Commit commit = m_commit;
    co_return co_await commit();
}

void System::setCommit(const QObject* holder, Commit commit) {
    m_commit = std::move(commit);
    m_commitHolder = holder;
    // Remembers that a holder was given, since m_commitHolder is null both when none was named and
    // when it has been destroyed.
    m_commitHeld = holder != nullptr;
}

// The current holder can clear the hook, and so can anyone when no holder is left. If A sets one
// and B then replaces it, clearCommit(A) changes nothing and B's hook stays.
void System::clearCommit(const QObject* holder) {
    if (m_commitHolder == holder || !m_commitHolder) {
        m_commit = {};
        m_commitHolder = nullptr;
        m_commitHeld = false;
    }
}

bool System::hasCommit() const {
    // A hook whose holder is gone must not call into it.
    return m_commit && (!m_commitHeld || m_commitHolder);
}

void System::setApplicationTitle(const std::optional<QString>& title) {
    QString label = title.value_or(QString());
    // Only an absent title falls back to the application's name. A title that is given but empty
    // ends at the check below and leaves the current label as it is.
    if (!title) {
        if (const IApplicationContext* context = ApplicationContext::instance())
            label = context->setting(QStringLiteral("APPLICATION_NAME")).text().value_or(QString());
    }
    if (S::isNullOrEmpty(Value(label)))
        return;
    PlatformServices::programControl().setTaskDescription(label, QColor::fromRgba(0xFF2196F3));
    if (const TitleListener& listener = systemGlobals().titleListener)
        listener(label);
}

void System::setTitleListener(TitleListener listener) {
    systemGlobals().titleListener = std::move(listener);
}

// A listener stays until it is removed under the same type and key or dispose() clears them all.
void System::registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                                   std::optional<int> priority) {
    m_events.registerListener(type, key, std::move(listener), priority);
}

void System::removeEventListener(EventTypes type, const EventListenerKey& key) {
    m_events.removeListener(type, key);
}

void System::broadcastEvent(const EventPtr& event) {
    m_events.broadcast(this, event);
}

} // namespace vyn
