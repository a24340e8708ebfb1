#include "observable/scope_manager.h"

#include "observable/scope.h"

namespace vyn {

namespace {

/// Whether `key` names nothing, as `S::isNullOrEmpty` tells of it, without copying it: every
/// recomputation of a bound value looks its sources up by key.
bool namesNothing(const QString& key) {
    return key.isNull() || key == QLatin1String("null") || QStringView(key).trimmed().isEmpty();
}

} // namespace

void ScopeManager::add(const std::shared_ptr<Scope>& scope, const QString& alias) {
    if (!scope)
        return;
    const QString name = alias.isEmpty() ? scope->id() : alias;
    auto& list = m_scopes[name];
    for (const auto& w : list)
        if (w.lock() == scope)
            return;
    list.push_back(scope);
    m_namesOf[scope.get()].append(name);
}

void ScopeManager::remove(const Scope* scope) {
    if (!scope)
        return;
    // Every name the scope was filed under, its aliases included, lets go of it.
    const QStringList names = m_namesOf.take(scope);
    for (const QString& name : names) {
        auto it = m_scopes.find(name);
        if (it == m_scopes.end())
            continue;
        std::erase_if(*it, [scope](const std::weak_ptr<Scope>& w) {
            const auto s = w.lock();
            return !s || s.get() == scope;
        });
        if (it->empty())
            m_scopes.erase(it);
    }
    // Waiters for a name are let go once no scope is filed under it; while another scope still holds
    // the name they keep waiting for it.
    if (m_unresolved) {
        QStringList gone = names;
        if (!gone.contains(scope->id()))
            gone.append(scope->id());
        for (const QString& name : std::as_const(gone))
            if (!m_scopes.contains(name))
                m_unresolved->remove(name);
        if (m_unresolved->isEmpty())
            m_unresolved.reset();
    }
}

std::shared_ptr<Scope> ScopeManager::of(const QString& name) const {
    if (name.isNull())
        return {};
    const auto it = m_scopes.constFind(name);
    if (it == m_scopes.constEnd())
        return {};
    for (auto w = it->rbegin(); w != it->rend(); ++w)
        if (auto s = w->lock())
            return s;
    return {};
}

bool ScopeManager::hasScope(const QString& name) const {
    return of(name) != nullptr;
}

QStringList ScopeManager::namesOf(const Scope* scope) const {
    return m_namesOf.value(scope);
}

Observable::Ptr ScopeManager::scoped(const Scope* scope, const QString& key) const {
    if (namesNothing(key))
        return {};
    for (const Scope* s = scope; s;) {
        if (Observable::Ptr o = s->observable(key))
            return o;
        const auto parent = s->m_parent.lock();
        s = parent.get();
    }
    return {};
}

Observable::Ptr ScopeManager::named(Observable* requestor, const QString& scopeId, const QString& key) {
    const auto scope = of(scopeId);
    Observable::Ptr result = scope ? scope->observable(key) : nullptr;
    if (!result && requestor && requestor->scope()) {
        if (!m_unresolved)
            m_unresolved = std::make_unique<QHash<QString, QHash<QString, WeakList<Observable>>>>();
        (*m_unresolved)[scopeId][key].add(requestor->shared_from_this());
    }
    return result;
}

void ScopeManager::registerObservable(Observable* observable) {
    if (observable)
        announce(observable, observable->scope().get());
}

void ScopeManager::announce(Observable* observable, Scope* scope) {
    if (!observable || !scope)
        return;
    const QString key = observable->key();
    if (namesNothing(key))
        return;
    rebindWaiting(scope, key);

    // Bindings may name the scope by its id or by an alias it is filed under (GLOBAL).
    QStringList names = m_namesOf.value(scope);
    if (!names.contains(scope->id()))
        names.prepend(scope->id());
    for (const QString& name : std::as_const(names)) {
        if (!m_unresolved)
            return;
        const auto byName = m_unresolved->find(name);
        if (byName == m_unresolved->end())
            continue;
        const auto waiting = byName->find(key);
        if (waiting == byName->end())
            continue;
        // Taken out before serving: those still missing a value queue again while they are bound.
        const auto observables = waiting->items();
        byName->erase(waiting);
        if (byName->isEmpty())
            m_unresolved->erase(byName);
        for (const Observable::Ptr& o : observables)
            if (const auto own = o->scope())
                own->bind(o);
    }
}

void ScopeManager::rebindWaiting(Scope* scope, const QString& key) {
    const auto it = scope->m_unresolved.constFind(key);
    if (it != scope->m_unresolved.constEnd()) {
        const auto waiting = it->items();
        for (const Observable::Ptr& o : waiting)
            scope->bind(o);
    }
    for (const auto& child : scope->children())
        rebindWaiting(child.get(), key);
}

qsizetype ScopeManager::waitingFor(const QString& scopeId) const {
    if (!m_unresolved)
        return 0;
    qsizetype count = 0;
    for (const auto& list : m_unresolved->value(scopeId))
        count += list.count();
    return count;
}

} // namespace vyn
