#pragma once

#include "observable/observable.h"
#include "observable/weak_list.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace vyn {

class Scope;

/// One per application: files scopes under their ids and aliases (the scope filed last under a name
/// is the one reached; names match exactly, case included) and binds again the observables that wait
/// for a named scope. It holds scopes and waiting observables by reference only.
class ScopeManager {
public:
    /// Files `scope` under `alias`, or under its id when no alias is given.
    void add(const std::shared_ptr<Scope>& scope, const QString& alias = {});
    /// Takes `scope` out of every name it is filed under; names left empty are no longer filed.
    void remove(const Scope* scope);
    /// The scope filed last under `name`, or null.
    std::shared_ptr<Scope> of(const QString& name) const;
    bool hasScope(const QString& name) const;
    /// The names `scope` is filed under.
    QStringList namesOf(const Scope* scope) const;

    /// The observable under `key` in `scope` or its nearest ancestor that has one.
    Observable::Ptr scoped(const Scope* scope, const QString& key) const;
    /// The observable under `key` in the scope filed last as `scopeId`; when there is none,
    /// `requestor` waits for that scope id.
    Observable::Ptr named(Observable* requestor, const QString& scopeId, const QString& key);
    /// Announces a registered observable: observables of its scope and the scope's descendants that
    /// wait for its key, and those waiting for its scope's id, are bound again.
    void registerObservable(Observable* observable);
    /// The same announcement for `scope`, where the observable is filed besides its own scope.
    void announce(Observable* observable, Scope* scope);

    /// Number of observables waiting for a key in the scope named `scopeId`.
    qsizetype waitingFor(const QString& scopeId) const;

private:
    void rebindWaiting(Scope* scope, const QString& key);

    QHash<QString, std::vector<std::weak_ptr<Scope>>> m_scopes;
    QHash<const Scope*, QStringList> m_namesOf;
    // Scope id -> key -> observables waiting for that key in that scope; created on first need.
    std::unique_ptr<QHash<QString, QHash<QString, WeakList<Observable>>>> m_unresolved;
};

} // namespace vyn
