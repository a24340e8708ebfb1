#pragma once

#include "data/value.h"
#include "token/jwt.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pugi {
class xml_document;
}

namespace vyn {

class FrameworkModel;

/// What the event functions need of the running program: the toast, the current application (its
/// stash and its user), the page stack and the template cache. The default reaches `System.toast`,
/// the current `ApplicationModel` and the `TemplateManager` directly, and the top page through the hook
/// of `EventServices`; tests install their own.
class IEventServices {
public:
    virtual ~IEventServices() = default;

    /// `System.toast`: shows `text` over the top page for `seconds` (none: the toast's own default, 4).
    virtual void toast(const QString& text, std::optional<int> seconds) {
        Q_UNUSED(text);
        Q_UNUSED(seconds);
    }

    /// Whether an application is current.
    virtual bool hasApplication() const { return false; }
    /// `ApplicationModel.stashValue` of the current application: stores (or, for none, removes) the
    /// value; its answer, none counting as true.
    virtual QCoro::Task<Value> stashValue(QString key, Value value);
    /// `ApplicationModel.clearStash` of the current application; its answer.
    virtual QCoro::Task<Value> clearStash();
    /// `ApplicationModel.logon` of the current application with a decoded, valid token; whether its
    /// user is signed in with it (a token the user refuses, expired or from another origin, is not).
    virtual QCoro::Task<bool> logon(Jwt jwt);
    /// `ApplicationModel.logoff` of the current application; none counts as true.
    virtual QCoro::Task<std::optional<bool>> logoff();

    /// `NavigationManager.frameworkOf`: the page on top of the stack when it is shown, else null.
    virtual FrameworkModel* topPage() const { return nullptr; }
    /// `TemplateManager.toMemory`: keeps `document` in the template cache under `name`.
    virtual void templateToMemory(const QString& name, std::shared_ptr<pugi::xml_document> document) {
        Q_UNUSED(name);
        Q_UNUSED(document);
    }
};

/// The program's own services: the system's toast, the current application, the template cache, and
/// the top page's hook below.
class RuntimeEventServices final : public IEventServices {
public:
    void toast(const QString& text, std::optional<int> seconds) override;
    bool hasApplication() const override;
    QCoro::Task<Value> stashValue(QString key, Value value) override;
    QCoro::Task<Value> clearStash() override;
    QCoro::Task<bool> logon(Jwt jwt) override;
    QCoro::Task<std::optional<bool>> logoff() override;
    FrameworkModel* topPage() const override;
    void templateToMemory(const QString& name, std::shared_ptr<pugi::xml_document> document) override;
};

class EventServices {
public:
    using TopPage = std::function<FrameworkModel*()>;

    /// The installed services, or the program's own (`RuntimeEventServices`).
    static IEventServices& instance();
    /// Installs `services` (null restores the program's own); the caller keeps ownership.
    static void setInstance(IEventServices* services);

    /// `NavigationManager.frameworkOf`, for the program's own services (none: no page on top).
    static void setTopPage(TopPage topPage);
};

} // namespace vyn
