#pragma once

#include "application/application_session.h"
#include "navigation/navigation_page_services.h"
#include "widgets/widget/widget_runtime.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vyn {

class EvalServices;
class FrameworkModel;
class ILogSink;
class IUriLoader;
class RuntimeTemplateLoader;

/// What models and pages ask of the running program, answered by the System, the current application,
/// the navigation manager, the template cache and the platform services. Installing it (`install`) also
/// installs the application session, the template loader, the event handler and the top page the
/// event functions' own services answer with.
class RuntimeServices final : public IWidgetRuntime, public NavigationPageServices {
public:
    RuntimeServices();
    ~RuntimeServices() override;
    RuntimeServices(const RuntimeServices&) = delete;
    RuntimeServices& operator=(const RuntimeServices&) = delete;

    /// Installs every service; the destructor takes them away again.
    void install();
    /// What takes the keyboard focus away from the focused input (the shell knows the widgets).
    void setUnfocus(std::function<void()> unfocus) { m_unfocus = std::move(unfocus); }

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
    QCoro::Task<std::optional<int>> showDialog(QObject* context, Value buttons,
                                               std::optional<QString> description,
                                               std::optional<QString> title, QString type) override;
    void fileSaveAs(const QByteArray& bytes, const QString& name) override;

private:
    std::shared_ptr<ApplicationSession> m_session;
    std::unique_ptr<RuntimeTemplateLoader> m_templates;
    std::shared_ptr<ILogSink> m_previousLogSink;
    std::shared_ptr<const EvalServices> m_previousEvalServices;
    std::shared_ptr<IUriLoader> m_previousUriLoader;
    std::function<void()> m_unfocus;
    bool m_installed = false;
};

} // namespace vyn
