#pragma once

#include "application/app_fixture.h"
#include "event/event_functions.h"
#include "event/event_handler.h"
#include "event/event_manager.h"
#include "navigation/navigation_manager.h"
#include "navigation/navigation_observer.h"
#include "navigation/navigation_page_services.h"
#include "platform/platform_fakes.h"
#include "platform/platform_services.h"

#include <QObject>

namespace vyn::test {

/// The root of the model tree in tests: the one event manager above every page, as the system's.
class TestSystem final : public WidgetModel, public IEventManager {
public:
    TestSystem()
        : WidgetModel(nullptr, QStringLiteral("SYSTEM")) {}
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override {
        m_events.registerListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        m_events.removeListener(type, key);
    }
    void broadcastEvent(const EventPtr& event) override { m_events.broadcast(this, event); }

private:
    EventManager m_events;
};

/// The navigation manager reset, the URL launcher and dialogs faked, page services installed and a
/// system model that forwards navigation events to the manager.
class NavigationTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        EventHandler::install();
        nav().reset();
        PlatformServices::setUrlLauncher(&launcher);
        PlatformServices::setDialogs(&dialogs);
        PageServices::setInstance(&pageServices);
        nav().attachEvents(*system);
    }
    void TearDown() override {
        nav().detachEvents(*system);
        nav().reset();
        for (const ApplicationModel::Ptr& app : m_launched)
            if (!app->isDisposed())
                app->dispose();
        m_launched.clear();
        PageServices::setInstance(nullptr);
        PlatformServices::setUrlLauncher(nullptr);
        PlatformServices::setDialogs(nullptr);
        AppTest::TearDown();
    }
    static NavigationManager& nav() { return NavigationManager::instance(); }
    QStringList names() const {
        QStringList out;
        for (const auto& page : nav().pages())
            out << page->name;
        return out;
    }
    bool open(const QString& url, Event::Parameters more = {}, WidgetModel* caller = nullptr) {
        more.insert(QStringLiteral("url"), url);
        return run(nav().open(more, std::nullopt, caller, false));
    }
    /// A launched application on the server, whose parent is the system model.
    ApplicationModel::Ptr launchApp(const QString& path) {
        auto app = ApplicationModel::create(system.get(), address(path));
        run(app->initialized());
        ApplicationModel::launchApplication(app, nullptr, false);
        m_launched.push_back(app);
        return app;
    }
    /// Waits until the top page's model has loaded.
    bool topLoaded() {
        return HttpServer::waitUntil([] {
            const auto& pages = NavigationManager::instance().pages();
            return !pages.empty() && pages.back()->model && pages.back()->model->initialized();
        });
    }

    std::shared_ptr<TestSystem> system = std::make_shared<TestSystem>();
    FakeUrlLauncher launcher;
    FakeDialogs dialogs;
    NavigationPageServices pageServices;

    std::vector<ApplicationModel::Ptr> m_launched;
};

} // namespace vyn::test
