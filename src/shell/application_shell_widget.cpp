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
#include "navigation/navigation_manager.h"
#include "navigation/page_stack_widget.h"
#include "observable/binding.h"
#include "observable/scope.h"
#include "platform/ble_scanner.h"
#include "platform/connectivity.h"
#include "platform/device_library.h"
#include "platform/desktop_services.h"
#include "platform/platform.h"
#include "platform/picker_dialog.h"
#include "platform/platform_services.h"
#include "platform/position_service.h"
#include "postmaster/post_master.h"
#include "shell/error_view_widget.h"
#include "shell/snack_bar_widget.h"
#include "splash/splash_widget.h"
#include "store/database.h"
#include "store/records.h"
#include "theme/theme_notifier.h"
#include "views/focus_order.h"
#include "views/frame_scheduler.h"
#include "views/interaction_views.h"
#include "views/layout_views.h"
#include "views/panel_views.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/chart/chart_model.h"
#include "widgets/chart/chart_view.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/form/form_elements.h"
#include "widgets/form/form_view.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_view.h"
#include "widgets/grid/grid_elements.h"
#include "widgets/grid/grid_view.h"
#include "widgets/menu/menu_elements.h"
#include "widgets/menu/menu_view.h"
#include "widgets/pager/pager_elements.h"
#include "widgets/treeview/tree_elements.h"
#include "widgets/treeview/tree_view.h"
#include "widgets/tabview/tab_elements.h"
#include "widgets/tabview/tab_view.h"
#include "widgets/pager/pager_view.h"
#include "widgets/table/table_elements.h"
#include "widgets/table/table_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/image/image_view.h"
#include "widgets/image/media_elements.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/modal/modal_view.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"
#include "widgets/theme/theme_model.h"
#include "widgets/camera/camera_model.h"
#include "widgets/map/map_model.h"
#include "widgets/map/map_view.h"
#include "widgets/camera/camera_view.h"
#include "widgets/camera/deferred_camera_component.h"
#include "widgets/video/video_model.h"
#include "widgets/video/video_view.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/widget_view.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>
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

const QString kProgramTitle = QStringLiteral("Vyn Markup Language 2.0.0");
/// Long enough to read where a damaged store was kept.
constexpr int kDamagedStoreSeconds = 15;
const EventListenerKey kOpen{nullptr, QStringLiteral("onOpen")};
const EventListenerKey kTheme{nullptr, QStringLiteral("onTheme")};
const EventListenerKey kOpenJs{nullptr, QStringLiteral("onOpenJsTemplate")};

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
    registerMediaElements();
    registerDataSourceElements();
    registerTransformElements();
    registerLayoutViews();
    registerTextViews();
    registerInteractionElements();
    registerInteractionViews();
    registerFormElements();
    registerFormViews();
    registerMediaViews();
    registerChartElements();
    registerChartViews();
    registerPanelViews();
    registerTableElements();
    registerTableViews();
    registerPagerElements();
    registerPagerViews();
    registerListElements();
    registerListViews();
    registerTabElements();
    registerTabViews();
    registerGridElements();
    registerGridViews();
    registerTreeElements();
    registerTreeViews();
    registerMenuElements();
    registerMenuViews();
    registerVideoElement();
    registerVideoView();
    registerCameraElement();
    registerCameraView();
    registerMapElements();
    registerMapView();
}

/// Runs `then` once the first frame of `shell`'s window that shows its launcher is drawn and what was
/// due at that frame has run; after `kLatestMs` when no frame does (a hidden window, an application
/// opened at start over the launcher).
class AfterLauncherFrame final : public QObject {
public:
    static constexpr int kLatestMs = 1500;

    AfterLauncherFrame(ApplicationShell* shell, std::function<void()> then)
        : QObject(shell)
        , m_shell(shell)
        , m_then(std::move(then)) {
        shell->window()->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The window's frame is drawn while it handles the request. A timer started once the request is
        // handled comes after the frame and after the timers started while it was drawn.
        if (event->type() == QEvent::UpdateRequest && !m_queued) {
            const StoreView* launcher = m_shell->launcher();
            if (launcher && launcher->isVisible()) {
                m_queued = true;
                QMetaObject::invokeMethod(
                    this, [this] { QTimer::singleShot(0, this, [this] { run(); }); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void run() {
        if (!m_then)
            return;
        std::exchange(m_then, {})();
        deleteLater();
    }

    ApplicationShell* m_shell;
    std::function<void()> m_then;
    bool m_queued = false;
};

} // namespace

ApplicationShell::ApplicationShell()
    : ApplicationShell(Options{}) {}

ApplicationShell::ApplicationShell(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    initAssets();
    setObjectName(QStringLiteral("shell"));
    setWindowTitle(kProgramTitle);
    setFocusPolicy(Qt::StrongFocus);
    if (m_options.platformServices) {
        m_desktop = std::make_unique<DesktopServices>();
        m_dialogs = std::make_unique<DialogManager>();
        m_sound = DeviceLibrary::deferredSoundPlayer();
        PlatformServices::setDialogs(m_dialogs.get());
        m_pickers = std::make_unique<SystemPickerDialogs>();
        PickerDialogs::setInstance(m_pickers.get());
        PlatformServices::setSoundPlayer(m_sound.get());
        // The NFC reader and the barcode wedge have no desktop service: their neutral ones stay.
        // The media, Bluetooth and positioning back ends load on their first use.
        m_position = DeviceLibrary::deferredPositionService();
        m_bleScanner = DeviceLibrary::deferredBleScanner();
        DeviceServices::setPosition(m_position.get());
        DeviceServices::setBleScanner(m_bleScanner.get());
        m_camera = deferredCameraComponent();
        ICameraComponent::setInstance(m_camera.get());
    }
    m_sourceServices = std::make_unique<ShellSourceServices>();
    DataSourceServices::setInstance(m_sourceServices.get());
    registerEverything();
    WebViews::setFactory(m_options.webViews);
    ErrorViewWidget::install();

    System::Startup startup = m_options.startup;
    if (!startup.logSource) {
        startup.logSource = [](System& system) { return LogModel::create(&system, QStringLiteral("LOG")); };
    }
    System::setStartup(startup);

    m_splash = new SplashWidget(this);
    m_splash->setGeometry(rect());
    // Creating the System starts its start-up; the splash stays until it has finished.
    m_services.install();
    m_services.setUnfocus([] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
    waitForSystem();
}

ApplicationShell::~ApplicationShell() {
    *m_alive = false;
    removeSystemListeners();
    System::setToaster({});
    System::setTitleListener({});
    Store::setOpener({});
    ApplicationModel::setThemeNotifier({});
    delete m_stack;
    m_stack = nullptr;
    NavigationManager::instance().reset();
    PageStackWidget::setStoreViewBuilder({});
    ViewFactory::setFailureBuilder({});
    WebViews::setFactory({});
    ApplicationModel::closeAtExit();
    DataSourceServices::setInstance(nullptr);
    if (m_options.platformServices) {
        PlatformServices::setDialogs(nullptr);
        PickerDialogs::setInstance(nullptr);
        PlatformServices::setSoundPlayer(nullptr);
        DeviceServices::setPosition(nullptr);
        DeviceServices::setBleScanner(nullptr);
        ICameraComponent::setInstance(nullptr);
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
    // THEME exists once start-up has made the bindings: every application files it from now on.
    ApplicationModel::setSharedScopes(system.scope(), system.theme() ? system.theme()->scope() : nullptr);
    m_theme = std::make_unique<ThemeNotifier>(
        MyTheme::deriveTheme(system.theme() ? system.theme()->colorscheme() : std::nullopt, system.theme()));
    m_theme->addListener([this] { applyTheme(); });
    ApplicationModel::setThemeNotifier([this](const QString& brightness, const QString& colorScheme) {
        if (m_theme)
            m_theme->setTheme(brightness, colorScheme.isEmpty() ? std::nullopt : std::optional(colorScheme));
    });
    applyTheme();

    NavigationManager& navigation = NavigationManager::instance();
    navigation.reset();
    PageStackWidget::setStoreViewBuilder([](QWidget* parent) -> QWidget* { return new StoreView(parent); });
    m_stack = new PageStackWidget(navigation, this);
    m_stack->setObjectName(QStringLiteral("navigator"));
    m_stack->setGeometry(rect());
    m_stack->show();
    navigation.setNavigatorContext(m_stack);
    navigation.setToast([](const QString& message) { System::toast(message); });
    // A page opened with modal shows in a window of the calling page.
    navigation.setWindowOpener(&ModalManagerModel::openPage);
    m_snackBar = new SnackBarWidget(this);
    System::setToaster([this](const QString& message, int seconds) {
        if (m_snackBar)
            m_snackBar->showMessage(message, seconds);
    });
    // Start-up found the store damaged and made a new one: the user learns why the launcher is empty.
    if (const std::optional<QString>& aside = Database::instance().damagedCopy())
        System::toast(QStringLiteral("The saved applications and data could not be read; they were kept "
                                     "as %1 and a new store was made. Connect your applications again.")
                          .arg(*aside),
                      kDamagedStoreSeconds);
    // The top page's title is the window's; the launcher has the program's.
    System::setTitleListener([this](const QString& title) { setWindowTitle(title); });
    navigation.addListener([this] {
        const auto& pages = NavigationManager::instance().pages();
        if (!pages.empty() && pages.back()->kind == NavigationPage::Kind::Store) {
            // The task switcher's label first: the window's frame shows it beside a title set after it,
            // and a title set before it would keep the label of the page just left.
            PlatformServices::programControl().setTaskDescription(kProgramTitle,
                                                                  QColor::fromRgba(0xFF2196F3));
            setWindowTitle(kProgramTitle);
        }
    });
    // An address given at start opens straight into its application: the splash stays over the
    // launcher until the application's first page is on top of it.
    if (m_openingAddress)
        m_splash->raise();
    else
        dropSplash();

    Store::setOpener([](const ApplicationModel::Ptr&, const QString& page) {
        NavigationManager::instance().setNewRoutePath(
            PageConfiguration{page, QStringLiteral("Store"), std::nullopt}, QStringLiteral("store"));
    });
    registerSystemListeners();
    // The first route: the placeholder gives way to the launcher (or the application's start page).
    navigation.setNewRoutePath(PageConfiguration{QStringLiteral("/"), std::nullopt, std::nullopt});
    // The connectivity monitor's backend is not needed to show the launcher: it loads after its first frame.
    new AfterLauncherFrame(this, [] {
        if (System* running = System::existing())
            if (Connectivity* monitor = running->connectivity())
                monitor->follow();
    });
    system.setScreenSize(width(), height());
    offerShippedApplications();
    m_mounted = true;
    for (auto& callback : std::exchange(m_whenMounted, {}))
        callback();
}

void ApplicationShell::applyTheme() {
    if (!m_theme)
        return;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setPalette(m_theme->theme().palette());
        // The start theme already names its family: the views built before the font service has
        // loaded are measured and drawn in it rather than in the toolkit's default, which they would
        // otherwise keep until their first paint after the service's theme arrives.
        std::optional<QString> family = m_theme->theme().textFont;
        if (!family && !ThemeNotifier::fontServiceLoaded())
            family = ThemeNotifier::installedFamily(m_theme->theme().font);
        if (family) {
            QFont font = QApplication::font();
            font.setFamily(*family);
            QApplication::setFont(font);
            // The toolkit tells widgets of a new application font by posted events; they take it now,
            // so that views made from here on (a child starts with its parent's font) are measured
            // and drawn in it on their first paint.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
        }
    }
    m_theme->mapSystemThemeBindables();
    // Views take the theme's colours when they build: every one shown builds again in the new ones,
    // not only those bound to a THEME value. The launcher draws its own button and gradient.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<WidgetView*>(widget))
            view->markNeedsBuild();
        else if (auto* launcher = dynamic_cast<StoreView*>(widget))
            launcher->applyTheme();
    }
    update();
}

Event::Parameters ApplicationShell::openParameters(const Event& event) {
    Event::Parameters parameters = event.parameters().value_or(Event::Parameters{});
    if (const auto url = event.parameter(QStringLiteral("url")))
        if (const std::optional<Url> parsed = URI::parse(*url); parsed && !parsed->isData())
            for (const auto& [key, value] : QUrlQuery(parsed->url()).queryItems(QUrl::FullyDecoded))
                parameters.insert(key, value);
    if (parameters.contains(QStringLiteral("data"))) {
        const std::optional<QString> id = parameters.value(QStringLiteral("data"));
        const WidgetModel::Ptr model = event.model();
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
    return parameters;
}

void ApplicationShell::registerSystemListeners() {
    System& system = System::instance();
    // Registered before the navigation manager's own, so an open event reaches this one first.
    system.registerEventListener(EventTypes::open, keyed(kOpen, this), [](const EventPtr& event) {
        event->setHandled();
        [](Event::Parameters parameters, WidgetModel::Ptr model) -> QCoro::Task<> {
            co_await NavigationManager::instance().open(std::move(parameters), std::nullopt, model.get(),
                                                        false);
        }(openParameters(*event), event->model());
    });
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
    system.registerEventListener(EventTypes::openjstemplate, keyed(kOpenJs, this), [](const EventPtr& event) {
        event->setHandled();
        NavigationManager::instance().openJsTemplate(
            event->parameter(QStringLiteral("templ8"))
                .value_or(QStringLiteral(R"(<VYN><TEXT value="Template Parsing Error" /></VYN>)")));
    });
    NavigationManager::instance().attachEvents(system);
}

void ApplicationShell::removeSystemListeners() {
    System* system = System::existing();
    if (!system)
        return;
    system->removeEventListener(EventTypes::open, keyed(kOpen, this));
    system->removeEventListener(EventTypes::theme, keyed(kTheme, this));
    system->removeEventListener(EventTypes::openjstemplate, keyed(kOpenJs, this));
    NavigationManager::instance().detachEvents(*system);
}

StoreView* ApplicationShell::launcher() const {
    if (!m_stack)
        return nullptr;
    // The launcher declares no meta-object of its own: a typed child search would take any widget.
    for (QWidget* child : m_stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* store = dynamic_cast<StoreView*>(child))
            return store;
    return nullptr;
}

QWidget* ApplicationShell::topView() const {
    return m_stack ? m_stack->topView() : nullptr;
}

void ApplicationShell::back() {
    NavigationManager& navigation = NavigationManager::instance();
    // The top page may keep itself (an open drawer closes instead); its back guards come after.
    if (!navigation.mayLeaveTopPage())
        return;
    const auto& pages = navigation.pages();
    if (pages.size() > 1) {
        navigation.back(Value(qint64(1)));
        return;
    }
    if (pages.empty() || pages.back()->kind == NavigationPage::Kind::Placeholder)
        return;
    if (StoreView* store = launcher(); store && pages.back()->kind == NavigationPage::Kind::Store) {
        store->openQuitDialog();
        return;
    }
    // Any other page alone on the stack (an application opened from the command line, a page opened
    // with replaceall) asks whether to leave the program.
    [](QPointer<ApplicationShell> self) -> QCoro::Task<> {
        const bool stay = co_await NavigationManager::instance().popRoute();
        if (self && !stay)
            PlatformServices::programControl().quit();
    }(this);
}

void ApplicationShell::openAddress(const QString& address) {
    if (!m_mounted)
        m_openingAddress = true;
    whenMounted([this, address] {
        [](QPointer<ApplicationShell> self, QString address) -> QCoro::Task<> {
            Store& store = Store::instance();
            co_await store.loaded();
            if (!self)
                co_return;
            ApplicationModel::Ptr application = store.find(address);
            if (!application) {
                ApplicationModel::Options options;
                options.kept = false;
                application = ApplicationModel::create(System::existing(), address, options);
                co_await application->initialized();
                if (!self)
                    co_return;
                if (!Store::existing()) {
                    self->dropSplash();
                    co_return;
                }
                // An address that does not parse names no application: its home page could only be
                // the missing page, over a launcher the user has not yet seen. The launcher shows why.
                if (!application->domain()) {
                    application->dispose();
                    self->dropSplash();
                    Log::error(QStringLiteral("The address given at start is not a valid address: ") +
                               address);
                    System::toast(QStringLiteral("Cannot open %1: it is not a valid address").arg(address));
                    co_return;
                }
            }
            co_await Store::instance().launch(application);
            if (self)
                self->dropSplash();
        }(this, address);
    });
}

void ApplicationShell::dropSplash() {
    m_openingAddress = false;
    delete m_splash;
    m_splash = nullptr;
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

bool ApplicationShell::focusNextPrevChild(bool next) {
    // A page's fields are made in no fixed order: Tab follows the order they are read in, inside the
    // top page, or inside the last modal window open over it, which holds the keyboard as it holds the
    // pointer. The program's own dialog, over the whole window, holds both above any page.
    QWidget* scope = nullptr;
    for (AlertDialog* dialog : findChildren<AlertDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible())
            scope = dialog;
    if (!scope) {
        QWidget* page = topView();
        if (!dynamic_cast<ViewWindow*>(page))
            return QWidget::focusNextPrevChild(next);
        scope = page;
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            const auto* window = dynamic_cast<ModalView*>(widget);
            if (window && window->isVisible() && window->window() && window->window()->modal())
                scope = widget;
        }
    }
    QWidget* to = nextInReadingOrder(scope, QApplication::focusWidget(), next);
    if (!to)
        return QWidget::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ApplicationShell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vyn
