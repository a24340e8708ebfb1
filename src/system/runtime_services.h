#pragma once

#include "application/application_session.h"
#include "event/event_services.h"
#include "widgets/framework/page_services.h"
#include "widgets/widget/widget_runtime.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vyn {

class FrameworkModel;
class RuntimeTemplateLoader;

/// What models, pages and event functions ask of the running program, answered by the System, the
/// current application, the template cache and the platform services. Installing it (`install`) also
/// installs the application session, the template loader and the event handler; the shell adds what
/// only it knows (the navigator's context, the page stack) through `Navigation`.
class RuntimeServices final : public IWidgetRuntime, public IPageServices, public IEventServices {
public:
    /// The page stack as these services need it; each part may be empty.
    struct Navigation {
        std::function<QObject*()> rootContext;
        std::function<FrameworkModel*()> topPage;
        std::function<void(QObject* context, const QString& title)> setPageTitle;
        std::function<QCoro::Task<>()> onPageLoaded;
        std::function<void()> unfocus;
    };

    RuntimeServices();
    ~RuntimeServices() override;
    RuntimeServices(const RuntimeServices&) = delete;
    RuntimeServices& operator=(const RuntimeServices&) = delete;

    /// Installs every service; the destructor takes them away again.
    void install();
    void setNavigation(Navigation navigation) { m_navigation = std::move(navigation); }

    // IWidgetRuntime
    QObject* rootContext() const override;
    void unfocus() override;
    double screenWidth() const override;
    double screenHeight() const override;
    Value applicationSetting(const QString& key) const override;
    std::optional<qint64> userRights() const override;
    bool userConnected() const override;
    QCoro::Task<FetchedTemplate> fetchTemplate(QString url, QHash<QString, QString> parameters,
                                               bool refresh) override;

    // IPageServices
    void setApplicationTitle(const std::optional<QString>& title) override;
    void setPageTitle(QObject* context, const std::optional<QString>& title) override;
    QCoro::Task<> onPageLoaded() override;
    QCoro::Task<std::optional<int>> showDialog(QObject* context, Value buttons,
                                               std::optional<QString> description,
                                               std::optional<QString> title, QString type) override;
    void fileSaveAs(const QByteArray& bytes, const QString& name) override;

    // IEventServices
    void toast(const QString& text, std::optional<int> seconds) override;
    bool hasApplication() const override;
    QCoro::Task<Value> stashValue(QString key, Value value) override;
    QCoro::Task<Value> clearStash() override;
    QCoro::Task<> logon(Jwt jwt) override;
    QCoro::Task<std::optional<bool>> logoff() override;
    FrameworkModel* topPage() const override;
    void templateToMemory(const QString& name, std::shared_ptr<pugi::xml_document> document) override;

private:
    std::shared_ptr<ApplicationSession> m_session;
    std::unique_ptr<RuntimeTemplateLoader> m_templates;
    Navigation m_navigation;
    bool m_installed = false;
};

} // namespace vyn
