#pragma once

#include "data/value.h"

#include <QString>

#include <optional>

namespace vyn {

class ScopeManager;

/// What scopes and bindings need of the runtime: the current application's scope manager. The
/// runtime installs its implementation; tests install a fake.
class IApplicationContext {
public:
    virtual ~IApplicationContext() = default;
    /// The scope manager of the current application, or null while no application is current.
    virtual ScopeManager* currentScopeManager() const = 0;

    // What pages ask of the current application. The defaults answer as if no user were signed in and
    // nothing were configured.
    /// The configuration value of `key` (LOGIN_PAGE, UNAUTHORIZED_PAGE, ...), or none when no
    /// application is current, it has no configuration yet or the key is absent.
    virtual Value setting(const QString& key) const {
        Q_UNUSED(key);
        return {};
    }
    /// The rights of the current application's user, or none when unset or no application is current.
    virtual std::optional<qint64> userRights() const { return std::nullopt; }
    /// Whether the current application's user is signed in (false when no application is current).
    virtual bool userConnected() const { return false; }
};

class ApplicationContext {
public:
    /// The current application's scope manager; null while none is current or no context is installed.
    static ScopeManager* scopeManager();
    /// Installs `context` (null: no application is ever current); the caller keeps ownership.
    static void setInstance(const IApplicationContext* context);
    static const IApplicationContext* instance();
};

} // namespace vyn
