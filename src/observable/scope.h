#pragma once

#include "data/value.h"
#include "observable/observable.h"
#include "observable/scoped_model.h"
#include "observable/weak_list.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

/// The namespace in which observables are registered and their bindings resolved. It also keeps the
/// widget models, data sources and files registered in it. A binding without a scope id resolves in
/// this scope, then up its parents; one with a scope id looks only in the last scope filed under it.
class Scope : public std::enable_shared_from_this<Scope> {
public:
    using Ptr = std::shared_ptr<Scope>;

    /// A new scope with `id` (a generated one when null), added to its parent's children and filed in
    /// the current application's scope manager.
    static Ptr create(const QString& id = {}, const Ptr& parent = {});
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    const QString& id() const { return m_id; }
    Ptr parent() const { return m_parent.lock(); }
    std::vector<Ptr> children() const { return m_children.items(); }
    bool isDisposed() const { return m_disposed; }

    /// Stores `observable` under its key (one without a key is only bound), binds it, and announces
    /// it to the current application's manager.
    bool registerObservable(const Observable::Ptr& observable);
    /// Links `observable` to the source of each of its bindings; a binding without a source waits.
    bool bind(const Observable::Ptr& observable);
    /// The source a binding names, seen from this scope; `requestor` waits when a named scope lacks it.
    Observable::Ptr getObservable(const Binding& binding, Observable* requestor = nullptr) const;
    /// Writes `value` to the observable a binding text names, creating a text observable when none
    /// exists. With `evaluate`, a text that is an expression ("=1+1", written by the page's author) is
    /// stored as its result; without it, and for a text that merely looks like a binding, the value is
    /// stored as it is (data: what a user typed, a row's field).
    void setObservable(const QString& bindingText, const Value& value, bool evaluate = true);
    /// The observable registered here under `key`, or null.
    Observable::Ptr observable(const QString& key) const;
    /// The observables registered here by key (a table made when asked).
    QHash<QString, Observable::Ptr> observables() const;
    /// The keys for which observables of this scope wait.
    QStringList unresolvedKeys() const { return m_unresolved.keys(); }

    void registerModel(IScopedModel* model);
    /// Removes the model and disposes the observables keyed by its id, which detaches them from
    /// everything they listen to.
    void unregisterModel(IScopedModel* model);
    IScopedModel* model(const QString& id) const;

    void registerDataSource(IDataSource* source);
    void removeDataSource(IDataSource* source);
    /// The data source with `id` here or in the nearest ancestor that has one.
    IDataSource* getDataSource(const QString& id) const;

    void addFile(const QString& key, std::shared_ptr<IScopeFile> file);
    /// Forgets the file filed under `key`; false when there is none.
    bool removeFile(const QString& key);
    const std::vector<std::pair<QString, std::shared_ptr<IScopeFile>>>& files() const { return m_files; }
    /// `text` with every file key it holds replaced by that file's data URI.
    QCoro::Task<QString> replaceFileReferences(QString text);

    void addChild(const Ptr& child);
    void removeChild(const Scope* child);

    /// Disposes the data sources and observables, forgets models and children, and leaves the parent
    /// and the scope manager.
    void dispose();

    /// The scope of `model`, or of its nearest ancestor that has one.
    static Ptr of(const IScopedModel* model);
    /// The model with `id` in `scope` or its ancestors; an id "SCOPE.model" first moves to the scope
    /// filed as SCOPE.
    static IScopedModel* findWidgetModel(const QString& id, Ptr scope);

private:
    // The models and the keyed observables, with the indexes that find them by model and by owner.
    struct Registry;

    explicit Scope(const QString& id);
    void disposeContents();
    void forgetModel(IScopedModel* model);
    void forgetDataSource(const IDataSource* source);

    QString m_id;
    std::weak_ptr<Scope> m_parent;
    WeakList<Scope> m_children;
    std::vector<std::pair<QString, IDataSource*>> m_datasources;
    std::unique_ptr<Registry> m_registry;
    std::vector<std::pair<QString, std::shared_ptr<IScopeFile>>> m_files;
    // Observables without a key that were bound here: disposed with the scope.
    WeakList<Observable> m_keyless;
    QHash<QString, WeakList<Observable>> m_unresolved;
    bool m_disposed = false;

    friend class ScopeManager;
    friend class IScopedModel;
    friend class IDataSource;
};

} // namespace vyn
