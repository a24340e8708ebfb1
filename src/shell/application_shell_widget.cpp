#include "shell/application_shell_widget.h"

#include "application/application_model.h"
#include "datasources/datasource/data_source_elements.h"
#include "datasources/datasource/data_source_model.h"
#include "datasources/datasource/data_source_services.h"
#include "datasources/log/log_model.h"
#include "datasources/transform/transform_elements.h"
#include "dialog/alert_dialog.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "launcher/app_form_widget.h"
#include "launcher/store.h"
#include "launcher/store_view.h"
#include "log/log_export.h"
#include "log/log_recorder.h"
#include "observable/binding.h"
#include "observable/scope.h"
#include "platform/desktop_services.h"
#include "platform/platform.h"
#include "platform/platform_services.h"
#include "postmaster/post_master.h"
#include "shell/snack_bar_widget.h"
#include "sound/sound_player_view.h"
#include "splash/splash_widget.h"
#include "store/records.h"
#include "theme/theme_notifier.h"
#include "views/frame_scheduler.h"
#include "views/layout_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/theme/theme_model.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_view.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QUrlQuery>

static void initAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace vyn {

/// What data sources ask of the program: the System's connection and toast.
class ShellSourceServices final : public IDataSourceServices {
public:
    bool connected() const override {
        const System* system = System::existing();
        return system ? system->connected() : true;
    }
    void toast(const QString& text) override { System::toast(text); }
};

namespace {

const EventListenerKey kOpen{nullptr, QStringLiteral("onOpen")};
const EventListenerKey kRefresh{nullptr, QStringLiteral("onRefresh")};
const EventListenerKey kTheme{nullptr, QStringLiteral("onTheme")};
const EventListenerKey kOpenJs{nullptr, QStringLiteral("onOpenJsTemplate")};
const EventListenerKey kClose{nullptr, QStringLiteral("onClose")};

EventListenerKey keyed(EventListenerKey key, const void* owner) {
    key.object = owner;
    return key;
}

void registerEverything() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerNonVisualElements();
    registerFrameworkElements();
    registerTextElements();
    registerDataSourceElements();
    registerTransformElements();
    registerLayoutViews();
    registerTextViews();
}

/// The schemes the system's own handlers may be given.
bool launchable(const QUrl& url) {
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("mailto"), QStringLiteral("tel")};
    return schemes.contains(url.scheme().toLower());
}

} // namespace

ApplicationShell::ApplicationShell()
    : ApplicationShell(Options{}) {}

ApplicationShell::ApplicationShell(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    initAssets();
    setObjectName(QStringLiteral("shell"));
    setWindowTitle(QStringLiteral("Vyn Markup Language 2.0.0"));
    setFocusPolicy(Qt::StrongFocus);
    if (m_options.platformServices) {
        m_desktop = std::make_unique<DesktopServices>();
        m_dialogs = std::make_unique<DialogManager>();
        m_sound = std::make_unique<MediaSoundPlayer>();
        PlatformServices::setDialogs(m_dialogs.get());
        PlatformServices::setSoundPlayer(m_sound.get());
    }
    m_sourceServices = std::make_unique<ShellSourceServices>();
    DataSourceServices::setInstance(m_sourceServices.get());
    registerEverything();

    System::Startup startup = m_options.startup;
    if (!startup.logSource) {
        startup.logSource = [](System& system) -> WidgetModel::Ptr {
            static const auto document = [] {
                auto doc = std::make_shared<pugi::xml_document>();
                doc->load_string("<LOG id=\"LOG\"/>");
                return doc;
            }();
            return LogModel::fromXml(&system, XmlElement::rootOf(document));
        };
    }
    System::setStartup(startup);

    m_splash = new SplashWidget(this);
    m_splash->setGeometry(rect());
    // Creating the System starts its start-up; the splash stays until it has finished.
    m_services.install();
    m_services.setNavigation({
        [this]() -> QObject* { return m_stack; },
        [this]() -> FrameworkModel* { return topModel().get(); },
        [this](QObject* context, const QString& title) {
            if (positionInStack(context) == 0)
                setWindowTitle(title);
        },
        [this]() -> QCoro::Task<> { co_await openStartPage(); },
        [this] {
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
        },
    });
    waitForSystem();
}

ApplicationShell::~ApplicationShell() {
    *m_alive = false;
    removeSystemListeners();
    System::setToaster({});
    Store::setOpener({});
    ApplicationModel::setThemeNotifier({});
    PageNavigator::setInstance(nullptr);
    while (!m_pages.empty())
        pop(false);
    delete m_stack;
    m_stack = nullptr;
    m_launcher = nullptr;
    if (ApplicationModel::current())
        ApplicationModel::launchApplication(nullptr, nullptr, false);
    DataSourceServices::setInstance(nullptr);
    if (m_options.platformServices) {
        PlatformServices::setDialogs(nullptr);
        PlatformServices::setSoundPlayer(nullptr);
    }
}

void ApplicationShell::whenMounted(std::function<void()> callback) {
    if (m_mounted)
        callback();
    else
        m_whenMounted.push_back(std::move(callback));
}

QCoro::Task<> ApplicationShell::waitForSystem() {
    const std::weak_ptr<bool> alive = m_alive;
    co_await System::instance().initialized();
    if (alive.expired() || !*alive.lock())
        co_return;
    mount();
}

void ApplicationShell::mount() {
    System& system = System::instance();
    m_theme = std::make_unique<ThemeNotifier>(
        MyTheme::deriveTheme(system.theme() ? system.theme()->colorscheme() : std::nullopt, system.theme()));
    m_theme->addListener([this] { applyTheme(); });
    ApplicationModel::setThemeNotifier([this](const QString& brightness, const QString& colorScheme) {
        if (m_theme)
            m_theme->setTheme(brightness, colorScheme.isEmpty() ? std::nullopt : std::optional(colorScheme));
    });
    applyTheme();

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("navigator"));
    m_stack->setGeometry(rect());
    m_launcher = new StoreView(m_stack);
    m_stack->addWidget(m_launcher);
    m_stack->show();
    m_snackBar = new SnackBarWidget(this);
    System::setToaster([this](const QString& message, int seconds) {
        if (m_snackBar)
            m_snackBar->showMessage(message, seconds);
    });
    delete m_splash;
    m_splash = nullptr;

    PageNavigator::setInstance(this);
    Store::setOpener([this](const ApplicationModel::Ptr& application, const QString& page) {
        QHash<QString, std::optional<QString>> parameters;
        parameters.insert(QStringLiteral("url"), page);
        open(parameters, application.get(), false);
    });
    registerSystemListeners();
    system.setScreenSize(width(), height());
    offerShippedApplications();
    m_mounted = true;
    for (auto& callback : std::exchange(m_whenMounted, {}))
        callback();
}

void ApplicationShell::applyTheme() {
    if (!m_theme)
        return;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setPalette(m_theme->theme().palette());
    m_theme->mapSystemThemeBindables();
    update();
}

void ApplicationShell::registerSystemListeners() {
    System& system = System::instance();
    system.registerEventListener(EventTypes::open, keyed(kOpen, this), [this](const EventPtr& event) {
        event->setHandled();
        QHash<QString, std::optional<QString>> parameters;
        if (event->parameters())
            for (auto it = event->parameters()->begin(); it != event->parameters()->end(); ++it)
                parameters.insert(it.key(), it.value());
        // The address's own query wins over parameters of the same name.
        if (const auto url = parameters.value(QStringLiteral("url")))
            if (const std::optional<Url> parsed = URI::parse(*url))
                if (!parsed->isData())
                    for (const auto& [key, value] : QUrlQuery(parsed->url()).queryItems(QUrl::FullyDecoded))
                        parameters.insert(key, value);
        if (parameters.contains(QStringLiteral("data"))) {
            const std::optional<QString> id = parameters.value(QStringLiteral("data"));
            const WidgetModel::Ptr model = event->model();
            const std::shared_ptr<Scope> scope = model ? Scope::of(model.get()) : nullptr;
            if (id && scope) {
                if (auto* source = dynamic_cast<DataSourceModel*>(scope->getDataSource(*id))) {
                    const std::optional<Data> rows = source->rows();
                    if (rows && !rows->isEmpty() && rows->at(0).isMap())
                        for (const auto& [field, value] : rows->at(0).asMap())
                            if (value.isText())
                                parameters.insert(Binding::toKey(*id + QStringLiteral(".data"), field),
                                                  value.toText());
                }
            }
            parameters.remove(QStringLiteral("data"));
        }
        const WidgetModel::Ptr model = event->model();
        open(parameters, model.get(), false);
    });
    system.registerEventListener(EventTypes::refresh, keyed(kRefresh, this),
                                 [this](const EventPtr&) { refresh(); });
    system.registerEventListener(EventTypes::theme, keyed(kTheme, this), [this](const EventPtr& event) {
        if (!m_theme)
            return;
        const System* system = System::existing();
        const std::optional<QString> current =
            system && system->theme() ? system->theme()->brightness() : std::nullopt;
        const QString brightness =
            event->parameter(QStringLiteral("brightness")).value_or(current.value_or(QString()));
        m_theme->setTheme(brightness, event->parameter(QStringLiteral("color")));
    });
    system.registerEventListener(
        EventTypes::openjstemplate, keyed(kOpenJs, this), [this](const EventPtr& event) {
            event->setHandled();
            openJsTemplate(
                event->parameter(QStringLiteral("templ8"))
                    .value_or(QStringLiteral(R"(<VYN><TEXT value="Template Parsing Error" /></VYN>)")));
        });
    system.registerEventListener(EventTypes::close, keyed(kClose, this), [this](const EventPtr& event) {
        event->setHandled();
        back();
    });
}

void ApplicationShell::removeSystemListeners() {
    System* system = System::existing();
    if (!system)
        return;
    system->removeEventListener(EventTypes::open, keyed(kOpen, this));
    system->removeEventListener(EventTypes::refresh, keyed(kRefresh, this));
    system->removeEventListener(EventTypes::theme, keyed(kTheme, this));
    system->removeEventListener(EventTypes::openjstemplate, keyed(kOpenJs, this));
    system->removeEventListener(EventTypes::close, keyed(kClose, this));
}

bool ApplicationShell::open(QHash<QString, std::optional<QString>> parameters, WidgetModel* from,
                            bool refresh) {
    Q_UNUSED(from);
    const ApplicationModel::Ptr application = ApplicationModel::current();
    const std::optional<QString> url = parameters.value(QStringLiteral("url"));
    if (!url || url->trimmed().isEmpty() || !m_stack)
        return false;
    const std::optional<Url> address = URI::parse(*url);
    if (!address || address->isData())
        return false;
    const bool page = address->pageExtension() == QStringLiteral("xml");
    const bool sameHost =
        application && address->host() == application->host() && address->scheme() == application->scheme();
    if (!page || !sameHost) {
        if (!launchable(address->url())) {
            Log::warning(QStringLiteral("Not handed to the system: ") + address->toString(),
                         QStringLiteral("shell"));
            return false;
        }
        return PlatformServices::urlLauncher().openUrl(address->url());
    }
    if (parameters.value(QStringLiteral("replaceall")) == QStringLiteral("true"))
        while (!m_pages.empty())
            pop(false);
    else if (parameters.value(QStringLiteral("replace")) == QStringLiteral("true") && !m_pages.empty())
        pop(false);
    QUrl target = address->url();
    QUrlQuery query(target);
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        static const QStringList reserved = {QStringLiteral("url"),        QStringLiteral("replace"),
                                             QStringLiteral("replaceall"), QStringLiteral("modal"),
                                             QStringLiteral("transition"), QStringLiteral("refresh")};
        if (!reserved.contains(it.key()) && it.value() && !query.hasQueryItem(it.key()))
            query.addQueryItem(it.key(), *it.value());
    }
    target.setQuery(query);
    push(FrameworkModel::fromUrl(application.get(), target.toString(), std::nullopt,
                                 refresh ||
                                     parameters.value(QStringLiteral("refresh")) == QStringLiteral("true")));
    return true;
}

bool ApplicationShell::openJsTemplate(const QString& text) {
    const ApplicationModel::Ptr application = ApplicationModel::current();
    if (!m_stack)
        return false;
    push(FrameworkModel::fromJs(application.get(), text));
    return true;
}

void ApplicationShell::refresh() {
    if (m_pages.empty())
        return;
    const QString url = m_pages.back().model->url().value_or(QString());
    pop(false);
    if (!url.isEmpty())
        push(FrameworkModel::fromUrl(ApplicationModel::current().get(), url, std::nullopt, true));
}

void ApplicationShell::back() {
    if (m_pages.empty()) {
        if (m_launcher)
            m_launcher->openQuitDialog();
        return;
    }
    pop();
}

void ApplicationShell::push(std::shared_ptr<FrameworkModel> model) {
    if (!model || !m_stack)
        return;
    auto* window = new ViewWindow(m_stack);
    window->setObjectName(QStringLiteral("page"));
    WidgetView* view = ViewFactory::create(model, window);
    window->setRootView(view);
    m_stack->addWidget(window);
    m_stack->setCurrentWidget(window);
    m_pages.push_back({std::move(model), window});
    notifyObservers();
    FrameScheduler::instance().scheduleFrame();
}

void ApplicationShell::pop(bool notify) {
    if (m_pages.empty())
        return;
    Page top = m_pages.back();
    ValueMap values;
    if (INavigatorObserver* observer = observerOf(top))
        values = observer->onNavigatorPop();
    m_pages.pop_back();
    if (m_stack) {
        m_stack->removeWidget(top.window);
        m_stack->setCurrentIndex(m_stack->count() - 1);
    }
    delete top.window;
    if (top.model)
        top.model->dispose();
    if (!notify)
        return;
    if (!m_pages.empty())
        if (INavigatorObserver* observer = observerOf(m_pages.back()))
            observer->onNavigatorPush(values);
    notifyObservers();
}

INavigatorObserver* ApplicationShell::observerOf(const Page& page) const {
    for (INavigatorObserver* observer : m_observers) {
        const auto* widget = dynamic_cast<QWidget*>(observer);
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (w == page.window)
                return observer;
    }
    return nullptr;
}

void ApplicationShell::notifyObservers() {
    const auto observers = m_observers;
    for (INavigatorObserver* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->onNavigatorChange();
}

std::shared_ptr<FrameworkModel> ApplicationShell::topModel() const {
    return m_pages.empty() ? nullptr : m_pages.back().model;
}

ViewWindow* ApplicationShell::topWindow() const {
    return m_pages.empty() ? nullptr : m_pages.back().window;
}

std::optional<int> ApplicationShell::positionInStack(QObject* context) const {
    for (QObject* o = context; o; o = o->parent()) {
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (o == m_pages[i].window)
                return int(m_pages.size() - 1 - i);
        if (o == m_launcher)
            return int(m_pages.size());
    }
    return std::nullopt;
}

int ApplicationShell::pageCount() const {
    return int(m_pages.size()) + 1;
}

void ApplicationShell::back(int pages) {
    for (int i = 0; i < pages && !m_pages.empty(); ++i)
        pop();
}

void ApplicationShell::backUntil(const QString& until) {
    Q_UNUSED(until);
    pop();
}

void ApplicationShell::addObserver(INavigatorObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void ApplicationShell::removeObserver(INavigatorObserver* observer) {
    std::erase(m_observers, observer);
}

QCoro::Task<> ApplicationShell::openStartPage() {
    const ApplicationModel::Ptr application = ApplicationModel::current();
    if (!application || application->startPageOpened() || !application->startPage())
        co_return;
    application->setStartPageOpened(true);
    QHash<QString, std::optional<QString>> parameters;
    parameters.insert(QStringLiteral("url"), *application->startPage());
    open(parameters, application.get(), false);
}

void ApplicationShell::offerShippedApplications() {
    // The demo shipped with the program is connected once, so its tile is there on the first start; a
    // user who removes it does not get it back.
    const QString key = QStringLiteral("demoOffered");
    if (Settings::instance().get(key).isBool())
        return;
    Settings::instance().set(key, Value(true));
    const QString folder =
        QDir::cleanPath(System::instance().rootPath() + QStringLiteral("/applications/demo"));
    if (!QFileInfo::exists(folder + QStringLiteral("/config.xml")))
        return;
    [](QPointer<ApplicationShell> self, QString address) -> QCoro::Task<> {
        Store& store = Store::instance();
        co_await store.loaded();
        if (!self || store.find(address))
            co_return;
        ApplicationModel::Options options;
        options.title = QStringLiteral("VYN Demo");
        auto app = ApplicationModel::create(System::existing(), address, options);
        co_await app->initialized();
        if (!self || !Store::existing())
            co_return;
        co_await Store::instance().add(app);
    }(this, QStringLiteral("file://applications/demo"));
}

void ApplicationShell::resizeEvent(QResizeEvent*) {
    if (m_splash)
        m_splash->setGeometry(rect());
    if (m_stack)
        m_stack->setGeometry(rect());
    if (System* system = System::existing(); system && m_mounted)
        system->setScreenSize(width(), height());
}

void ApplicationShell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vyn
