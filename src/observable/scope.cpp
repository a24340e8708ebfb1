#include "observable/scope.h"

#include "helper/log.h"
#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/observable_parts.h"
#include "observable/observables/string_observable.h"
#include "observable/scope_manager.h"

#include <algorithm>
#include <utility>

namespace vyn {

namespace {

/// The first part of a key, up to its first dot (the whole key when it has none).
QStringView ownerOf(QStringView key) {
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    return dot < 0 ? key : key.first(dot);
}

/// Whether `scope` was never given one (an expired reference still names the scope it had).
bool isUnset(const std::weak_ptr<Scope>& scope) {
    const std::weak_ptr<Scope> none;
    return !scope.owner_before(none) && !none.owner_before(scope);
}

} // namespace

struct Scope::Registry {
    /// The observables filed under keys that begin with one owner text (the key up to its first dot).
    /// An owner files a few values, found by a scan; one that files many keeps an index by key.
    struct Owned {
        std::vector<Observable::Ptr> items;
        // Key -> position in `items`, kept once the owner files more than a scan is worth.
        QHash<QString, qsizetype> index;

        Observable::Ptr* find(QStringView key) {
            if (!index.isEmpty()) {
                const auto it = index.constFind(QString::fromRawData(key.constData(), key.size()));
                return it == index.cend() ? nullptr : &items[size_t(*it)];
            }
            for (Observable::Ptr& o : items)
                if (o->keyIs(key))
                    return &o;
            return nullptr;
        }
        void add(const Observable::Ptr& observable) {
            items.push_back(observable);
            if (!index.isEmpty())
                index.insert(observable->key(), qsizetype(items.size()) - 1);
            else
                reindex();
        }
        /// Takes out the observables whose keys begin with `prefix`, in order.
        std::vector<Observable::Ptr> takeBeginningWith(QStringView prefix) {
            std::vector<Observable::Ptr> taken;
            std::erase_if(items, [&](Observable::Ptr& o) {
                if (!o->keyStartsWith(prefix))
                    return false;
                taken.push_back(std::move(o));
                return true;
            });
            if (!taken.empty() && !index.isEmpty()) {
                index.clear();
                reindex();
            }
            return taken;
        }

    private:
        void reindex() {
            constexpr size_t kScanned = 32;
            if (items.size() <= kScanned)
                return;
            for (size_t i = 0; i < items.size(); ++i)
                index.insert(items[i]->key(), qsizetype(i));
        }
    };

    // Each model keeps the ids it is filed under here (its filings), so forgetting a model of a large
    // page does not walk every model of the scope.
    QHash<QString, IScopedModel*> models;
    // First part of a key (the owner id up to its first dot) -> the observables filed under keys that
    // begin with it, one per key. The owner text is the id of the model of that text when one is
    // filed, so a model's id is held once, and the observables filed hold their keys' first part as
    // this text.
    QHash<QString, Owned> byOwner;

    Observable::Ptr find(QStringView key) {
        const QStringView owner = ownerOf(key);
        const auto it = byOwner.find(QString::fromRawData(owner.constData(), owner.size()));
        if (it == byOwner.end())
            return {};
        Observable::Ptr* found = it->find(key);
        return found ? *found : Observable::Ptr();
    }

    /// The owner's entry for `key`, made when missing.
    QHash<QString, Owned>::iterator ownerOfKey(const QString& key) {
        const QStringView owner = ownerOf(key);
        const QString probe = QString::fromRawData(owner.constData(), owner.size());
        auto it = byOwner.find(probe);
        if (it == byOwner.end()) {
            const auto model = models.constFind(probe);
            it = byOwner.emplace(model != models.cend()       ? model.key()
                                 : owner.size() == key.size() ? key
                                                              : owner.toString());
        }
        return it;
    }
};

IScopedModel::~IScopedModel() {
    // Each scope that still lives forgets this model, which takes out every filing there.
    while (!isUnset(m_filing.scope)) {
        if (const Scope::Ptr scope = m_filing.scope.lock())
            scope->forgetModel(this);
        else
            takeFilings(nullptr, nullptr, [](const QString&) {});
    }
}

void IScopedModel::addFiling(const std::weak_ptr<Scope>& scope, const QString& id) {
    if (isUnset(m_filing.scope)) {
        m_filing = {scope, id};
        return;
    }
    const Scope* in = scope.lock().get();
    const auto same = [&](const Filing& f) { return f.id == id && f.scope.lock().get() == in; };
    if (same(m_filing) ||
        (m_moreFilings && std::any_of(m_moreFilings->cbegin(), m_moreFilings->cend(), same)))
        return;
    if (!m_moreFilings)
        m_moreFilings = std::make_unique<std::vector<Filing>>();
    m_moreFilings->push_back({scope, id});
}

template <class Taken>
void IScopedModel::takeFilings(const Scope* scope, const QString* id, const Taken& taken) {
    // True for a filing that goes: one of `scope` (under `id`), or one whose scope is gone.
    const auto goes = [&](const Filing& f) {
        const Scope::Ptr in = f.scope.lock();
        if (!in)
            return true;
        if (in.get() != scope || (id && f.id != *id))
            return false;
        taken(f.id);
        return true;
    };
    if (m_moreFilings)
        std::erase_if(*m_moreFilings, goes);
    if (!isUnset(m_filing.scope) && goes(m_filing)) {
        // The first of the others, if any, takes its place: the place is empty only when the list is.
        if (m_moreFilings && !m_moreFilings->empty()) {
            m_filing = std::move(m_moreFilings->front());
            m_moreFilings->erase(m_moreFilings->begin());
        } else {
            m_filing = {};
        }
    }
    if (m_moreFilings && m_moreFilings->empty())
        m_moreFilings.reset();
}

IDataSource::~IDataSource() {
    for (const auto& w : m_registeredIn)
        if (auto scope = w.lock())
            scope->forgetDataSource(this);
}

Scope::Scope(const QString& id)
    : m_id(id.isNull() ? S::newId() : id)
    , m_registry(std::make_unique<Registry>()) {}

Scope::Ptr Scope::create(const QString& id, const Ptr& parent) {
    Ptr scope(new Scope(id));
    scope->m_parent = parent;
    if (parent)
        parent->addChild(scope);
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        manager->add(scope);
    return scope;
}

Scope::~Scope() {
    if (!m_disposed)
        disposeContents();
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        manager->remove(this);
}

bool Scope::registerObservable(const Observable::Ptr& observable) {
    if (!observable)
        return false;
    const QString key = observable->key();
    if (key.isEmpty()) {
        m_keyless.add(observable);
    } else {
        const auto owner = m_registry->ownerOfKey(key);
        Observable::Ptr* slot = owner->find(key);
        if (!slot) {
            owner->add(observable);
            observable->shareKeyOwner(owner.key());
        } else if (*slot != observable) {
            const Observable::Ptr old = std::exchange(*slot, observable);
            observable->shareKeyOwner(owner.key());
            if (old->hasListeners()) {
                Log::debug(QStringLiteral("Duplicate observable ") + key + QStringLiteral(" found in scope"));
                // The newer observable takes over the older one's listeners; observables that listened
                // to the older one now list the newer one as their source.
                for (const Listener& l : old->listeners()) {
                    observable->registerListener(l);
                    if (auto dependent = l.dependent())
                        dependent->replaceSource(old.get(), observable);
                }
                old->clearListeners();
            }
        }
    }
    bind(observable);
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        manager->registerObservable(observable.get());
    return true;
}

bool Scope::bind(const Observable::Ptr& observable) {
    if (!observable || !observable->m_links || observable->m_links->bindings.isEmpty())
        return true;
    Observable::Links& links = *observable->m_links;
    ScopeManager* manager = ApplicationContext::scopeManager();
    bool complete = true;
    const auto& bindings = links.bindings;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        const QString key = b.key();
        Observable::Ptr source;
        if (b.scope().isNull()) {
            if (manager && !key.isEmpty()) {
                source = this->observable(key);
                if (!source)
                    source = manager->scoped(parent().get(), key);
            }
        } else if (manager) {
            source = manager->named(observable.get(), b.scope(), key);
        }
        if (!source) {
            m_unresolved[key].add(observable);
            complete = false;
            continue;
        }
        const auto waiting = m_unresolved.find(key);
        if (waiting != m_unresolved.end()) {
            waiting->remove(observable.get());
            if (waiting->isEmpty())
                m_unresolved.erase(waiting);
        }
        source->registerListener(observable->changeHandler());
        observable->addSource(source);
        links.bindingSources[size_t(i)] = source;
        if (observable->m_twoWay && !links.partner.lock()) {
            observable->registerListener(source->changeHandler());
            source->addSource(observable);
            links.partner = source;
        }
    }
    if (complete)
        observable->onObservableChange(nullptr);
    return true;
}

Observable::Ptr Scope::observable(const QString& key) const {
    if (Observable::Ptr found = m_registry->find(key))
        return found;
    // A model registered here may keep a value as a plain one until its key is looked up.
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    // The owner's id read in place, without a copy.
    IScopedModel* owner = m_registry->models.value(QString::fromRawData(key.constData(), dot));
    if (!owner || !owner->makeOnLookup(QStringView(key).mid(dot + 1)))
        return {};
    return m_registry->find(key);
}

QHash<QString, Observable::Ptr> Scope::observables() const {
    QHash<QString, Observable::Ptr> result;
    for (const Registry::Owned& owned : std::as_const(m_registry->byOwner))
        for (const Observable::Ptr& o : owned.items)
            result.insert(o->key(), o);
    return result;
}

IScopedModel* Scope::model(const QString& id) const {
    return m_registry->models.value(id);
}

Observable::Ptr Scope::getObservable(const Binding& binding, Observable* requestor) const {
    ScopeManager* manager = ApplicationContext::scopeManager();
    if (!manager)
        return {};
    if (binding.scope().isNull())
        return manager->scoped(this, binding.key());
    return manager->named(requestor, binding.scope(), binding.key());
}

void Scope::setObservable(const QString& bindingText, const Value& value, bool evaluate) {
    const std::optional<Binding> binding = Binding::fromString(bindingText);
    if (!binding)
        return;
    // An expression written by the caller ("=1+1") is stored as its result; it is evaluated once,
    // without variables, and never kept as a live expression.
    Value stored = value;
    if (evaluate && value.isText() && Observable::isEvalSignature(value.toText()))
        stored = Observable::doEvaluation(Observable::getEvalSignature(value.toText()));
    if (const Observable::Ptr existing = getObservable(*binding)) {
        existing->set(stored);
        return;
    }
    Ptr target;
    if (binding->scope().isNull()) {
        target = shared_from_this();
    } else if (ScopeManager* manager = ApplicationContext::scopeManager()) {
        target = manager->of(binding->scope());
    }
    if (!target)
        return;
    // Made without a scope and given the value with `set`, so a text such as "{a}" is kept as it was
    // written at run time instead of becoming a live binding.
    auto created = StringObservable::create(binding->key(), Value());
    created->set(stored, false);
    created->m_scope = weak_from_this();
    registerObservable(created);
    if (target.get() != this) {
        target->registerObservable(created);
        // Bindings that wait for the value in the named scope are served too, not only those of the
        // writing scope.
        if (ScopeManager* manager = ApplicationContext::scopeManager())
            manager->announce(created.get(), target.get());
    }
}

void Scope::registerModel(IScopedModel* model) {
    if (!model)
        return;
    const QString id = model->id();
    IScopedModel*& slot = m_registry->models[id];
    // A model filed over no longer holds the id here.
    if (slot && slot != model)
        slot->takeFilings(this, &id, [](const QString&) {});
    slot = model;
    model->addFiling(weak_from_this(), id);
}

void Scope::unregisterModel(IScopedModel* model) {
    if (!model)
        return;
    forgetModel(model);
    const QString prefix = model->id().toLower() + QLatin1Char('.');
    // Keys are filed by their first part, so a page of many models does not scan every key per model.
    const QStringView ownerId = ownerOf(prefix);
    const auto owner = m_registry->byOwner.find(QString::fromRawData(ownerId.constData(), ownerId.size()));
    if (owner == m_registry->byOwner.end())
        return;
    const std::vector<Observable::Ptr> gone = owner->takeBeginningWith(prefix);
    if (owner->items.empty())
        m_registry->byOwner.erase(owner);
    for (const Observable::Ptr& o : gone)
        o->dispose();
}

void Scope::forgetModel(IScopedModel* model) {
    model->takeFilings(this, nullptr, [&](const QString& id) {
        // A model filed since under the same id keeps it (a scope emptied by its disposal may have
        // filed another).
        const auto it = m_registry->models.find(id);
        if (it != m_registry->models.end() && it.value() == model)
            m_registry->models.erase(it);
    });
}

void Scope::registerDataSource(IDataSource* source) {
    if (!source)
        return;
    const QString id = source->id();
    const auto it = std::find_if(m_datasources.begin(), m_datasources.end(),
                                 [&](const auto& e) { return e.first == id; });
    if (it != m_datasources.end())
        it->second = source;
    else
        m_datasources.emplace_back(id, source);
    source->m_registeredIn.push_back(weak_from_this());
}

void Scope::removeDataSource(IDataSource* source) {
    if (!source)
        return;
    const QString id = source->id();
    std::erase_if(m_datasources, [&](const auto& e) { return e.first == id; });
}

void Scope::forgetDataSource(const IDataSource* source) {
    std::erase_if(m_datasources, [&](const auto& e) { return e.second == source; });
}

IDataSource* Scope::getDataSource(const QString& id) const {
    if (id.isNull())
        return nullptr;
    for (const auto& [key, source] : m_datasources)
        if (key == id)
            return source;
    const Ptr p = parent();
    return p ? p->getDataSource(id) : nullptr;
}

void Scope::addFile(const QString& key, std::shared_ptr<IScopeFile> file) {
    for (auto& entry : m_files) {
        if (entry.first == key) {
            entry.second = std::move(file);
            return;
        }
    }
    m_files.emplace_back(key, std::move(file));
}

bool Scope::removeFile(const QString& key) {
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->first == key) {
            m_files.erase(it);
            return true;
        }
    }
    return false;
}

QCoro::Task<QString> Scope::replaceFileReferences(QString text) {
    if (S::isNullOrEmpty(text) || m_files.empty())
        co_return text;
    const Ptr keepAlive = shared_from_this();
    // The table is walked over a copy: a file filed while a read is awaited waits for the next call.
    const auto files = m_files;
    for (const auto& [key, file] : files) {
        if (!text.contains(key))
            continue;
        QString replacement;
        if (file) {
            const QString reference = file->reference();
            if (reference.startsWith(QLatin1String("data:"))) {
                replacement = reference;
            } else {
                if (file->bytesDataUri().isNull())
                    co_await file->read();
                replacement = file->bytesDataUri();
            }
        }
        text.replace(key, replacement.isNull() ? QString(QLatin1String("")) : replacement);
    }
    co_return text;
}

void Scope::addChild(const Ptr& child) {
    if (child)
        m_children.add(child);
}

void Scope::removeChild(const Scope* child) {
    m_children.remove(child);
}

void Scope::disposeContents() {
    m_disposed = true;
    // One at a time from the list itself: disposing a source may end another registered here (a
    // subquery's inner source goes with its outer one), which then leaves the list as it dies.
    while (!m_datasources.empty()) {
        IDataSource* source = m_datasources.front().second;
        m_datasources.erase(m_datasources.begin());
        source->dispose();
    }
    m_registry->models.clear();
    std::vector<Observable::Ptr> observables;
    for (const Registry::Owned& owned : std::as_const(m_registry->byOwner))
        observables.insert(observables.end(), owned.items.begin(), owned.items.end());
    for (const Observable::Ptr& o : observables)
        o->dispose();
    for (const Observable::Ptr& o : m_keyless.items())
        o->dispose();
    m_registry->byOwner.clear();
    m_keyless.clear();
    m_unresolved.clear();
    m_children.clear();
    if (const Ptr p = parent())
        p->removeChild(this);
}

void Scope::dispose() {
    disposeContents();
    if (ScopeManager* manager = ApplicationContext::scopeManager())
        manager->remove(this);
}

Scope::Ptr Scope::of(const IScopedModel* model) {
    for (const IScopedModel* m = model; m; m = m->parentModel())
        if (Ptr scope = m->scope())
            return scope;
    return {};
}

IScopedModel* Scope::findWidgetModel(const QString& id, Ptr scope) {
    if (id.isNull())
        return nullptr;
    QString name = id;
    if (id.contains(QLatin1Char('.'))) {
        QStringList parts = id.split(QLatin1Char('.'));
        ScopeManager* manager = ApplicationContext::scopeManager();
        if (manager && manager->hasScope(parts.first().trimmed())) {
            scope = manager->of(parts.first().trimmed());
            parts.removeFirst();
        }
        name = parts.first();
    }
    for (Ptr s = scope; s; s = s->parent())
        if (IScopedModel* m = s->m_registry->models.value(name))
            return m;
    return nullptr;
}

} // namespace vyn
