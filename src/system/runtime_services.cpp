/*
 * Connects the running program's parts to the global hooks through which models, pages and the
 * expression engine reach them. install() registers this object, the session, the template loader
 * and several callbacks, saving the log sink, expression services and URI loader it replaces; the
 * destructor clears hooks and puts those three back. The other methods pass single questions on to
 * the System, the session, the navigation manager or the platform. They look the System up with
 * System::existing(), so asking never starts one; install() is what creates it.
 */
#include "system/runtime_services.h"

#include "application/application_model.h"
#include "http/http_client.h"
#include "event/event_handler.h"
#include "event/event_services.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "log/log_recorder.h"
#include "navigation/navigation_manager.h"
#include "observable/application_context.h"
#include "platform/platform.h"
#include "platform/platform_services.h"
#include "store/records.h"
#include "system/system.h"
#include "template/runtime_template_loader.h"
#include "template/template_manager.h"
#include "widgets/framework/template_loader.h"
#include "widgets/theme/theme_model.h"

namespace vyn {

RuntimeServices::RuntimeServices()
    : m_session(std::make_shared<ApplicationSession>())
    , m_templates(std::make_unique<RuntimeTemplateLoader>()) {}

RuntimeServices::~RuntimeServices() {
    // Without install() the saved sink, services and loader are still null, and putting them back
    // would replace working ones with nothing.
    if (!m_installed)
        return;
    WidgetRuntime::setInstance(nullptr);
    PageServices::setInstance(nullptr);
    EventServices::setTopPage({});
    TemplateLoader::setInstance(nullptr);
    ApplicationContext::setInstance(nullptr);
    Http::setSession(nullptr);
    TemplateManager::instance().setConnectedProvider({});
    ApplicationModel::setSharedScopes(nullptr, nullptr);
    ApplicationModel::setAddressListener({});
    ApplicationModel::setPlatformBrightness({});
    Stash::setDomainProvider({});
    URI::setLoader(std::move(m_previousUriLoader));
    EvalServices::install(std::move(m_previousEvalServices));
    // The recorder is flushed while it is still the current sink; the cast yields null when
    // another sink has taken its place.
    if (const auto recorder = std::dynamic_pointer_cast<LogRecorder>(Log::sink()))
        recorder->flush();
    Log::setSink(std::move(m_previousLogSink));
}

void RuntimeServices::install() {
    m_installed = true;
    // The log records from the start, so what start-up reports is kept too.
    m_previousLogSink = Log::sink();
    LogRecorder::install();
    m_previousEvalServices = EvalServices::install(std::make_shared<ApplicationEvalServices>());
    m_previousUriLoader = URI::setLoader(std::make_shared<ApplicationUriLoader>());
    WidgetRuntime::setInstance(this);
    PageServices::setInstance(this);
    // The callback looks up the framework when it is called, so it follows navigation instead of
    // keeping the page that was on top at install time.
    EventServices::setTopPage([] { return NavigationManager::instance().frameworkOf(); });
    TemplateLoader::setInstance(m_templates.get());
    ApplicationContext::setInstance(m_session.get());
    Http::setSession(m_session);
    EventHandler::install();
    TemplateManager::instance().setConnectedProvider([] {
        // Without a System the answer is true, so a missing System does not count as being
        // offline.
        const System* system = System::existing();
        return system ? system->connected() : true;
    });
    // The first call also runs start-up as far as its first wait, so the hooks set above are
    // already in place for it. The theme is made before that wait, which is why its scope can be
    // shared right after.
    System& system = System::instance();
    ApplicationModel::setSharedScopes(system.scope(), system.theme() ? system.theme()->scope() : nullptr);
    ApplicationModel::setAddressListener([](const std::optional<QString>& domain,
                                            const std::optional<QString>&, const std::optional<QString>&) {
        System* system = System::existing();
        if (!system)
            return;
        // Only the domain is used. An absent one reaches the System as no address, which clears
        // its domain, scheme and host bindings.
        system->setApplicationAddress(domain ? URI::parse(*domain) : std::nullopt);
    });
    // Stash sources read the stash under the key the current application keeps it by.
    Stash::setDomainProvider([] {
        const ApplicationModel::Ptr application = ApplicationModel::current();
        return application ? application->domain().value_or(QString()) : QString();
    });
    ApplicationModel::setPlatformBrightness([] {
        return PlatformServices::deviceInfo().prefersDark() ? QStringLiteral("dark")
                                                            : QStringLiteral("light");
    });
}

QObject* RuntimeServices::rootContext() const {
    return NavigationManager::instance().navigatorContext();
}

void RuntimeServices::unfocus() {
    if (m_unfocus)
        m_unfocus();
}

double RuntimeServices::screenWidth() const {
    const System* system = System::existing();
    return system ? system->screenWidth() : 0;
}

double RuntimeServices::screenHeight() const {
    const System* system = System::existing();
    return system ? system->screenHeight() : 0;
}

Value RuntimeServices::applicationSetting(const QString& key) const {
    return m_session->setting(key);
}

std::optional<qint64> RuntimeServices::userRights() const {
    return m_session->userRights();
}

bool RuntimeServices::userConnected() const {
    return m_session->userConnected();
}

QCoro::Task<FetchedTemplate> RuntimeServices::fetchTemplate(QString url, QHash<QString, QString> parameters,
                                                            bool refresh) {
    PageTemplate page = co_await m_templates->fetch(url, parameters, refresh);
    co_return FetchedTemplate{page.name, page.document};
}

void RuntimeServices::setApplicationTitle(const std::optional<QString>& title) {
    if (System* system = System::existing())
        system->setApplicationTitle(title);
}

QCoro::Task<std::optional<int>> RuntimeServices::showDialog(QObject* context, Value buttons,
                                                            std::optional<QString> description,
                                                            std::optional<QString> title, QString type) {
    DialogRequest request{type, title, description, {}};
    // A button that is not text becomes an empty label instead of being skipped, so positions
    // still match the caller's list: "Yes", 3, "No" gives "Yes", "", "No". Anything but a list
    // leaves the request without buttons.
    if (buttons.isList())
        for (const Value& button : buttons.asList())
            request.buttons.append(button.isText() ? button.toText() : QString());
    const int index = co_await PlatformServices::dialogs().show(context, std::move(request));
    co_return index;
}

void RuntimeServices::fileSaveAs(const QByteArray& bytes, const QString& name) {
    Platform::fileSaveAs(bytes, name);
}

} // namespace vyn
