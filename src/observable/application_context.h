#pragma once

namespace vyn {

class ScopeManager;

/// What scopes and bindings need of the runtime: the current application's scope manager. The
/// runtime installs its implementation; tests install a fake.
class IApplicationContext {
public:
    virtual ~IApplicationContext() = default;
    /// The scope manager of the current application, or null while no application is current.
    virtual ScopeManager* currentScopeManager() const = 0;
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
