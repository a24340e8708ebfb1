#pragma once

#include "data/value.h"
#include "token/jwt.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace pugi {
class xml_document;
}

namespace vyn {

class FrameworkModel;

/// What the event functions need of the running program: the toast, the current application (its
/// stash and its user), the page stack and the template cache. The runtime installs its own at
/// start-up; until then every call does nothing and answers as if no application were current.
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
    /// `ApplicationModel.logon` of the current application with a decoded, valid token.
    virtual QCoro::Task<> logon(Jwt jwt);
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

class EventServices {
public:
    /// The installed services, or the neutral ones.
    static IEventServices& instance();
    /// Installs `services` (null restores the neutral ones); the caller keeps ownership.
    static void setInstance(IEventServices* services);
};

} // namespace vyn
