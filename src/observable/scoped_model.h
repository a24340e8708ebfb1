#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vyn {

class Scope;

/// What a scope needs of a widget model: its id, its own scope and its parent model. A model that
/// is destroyed while still registered takes itself out of the scopes that hold it.
class IScopedModel {
public:
    IScopedModel() = default;
    IScopedModel(const IScopedModel&) = delete;
    IScopedModel& operator=(const IScopedModel&) = delete;
    virtual ~IScopedModel();

    virtual QString id() const = 0;
    /// The model's own scope, or null.
    virtual std::shared_ptr<Scope> scope() const = 0;
    virtual IScopedModel* parentModel() const = 0;

    /// Makes and registers in the model's scope the observable of `property`, kept until now as a plain
    /// value; false when there is none to make. A scope that misses a key asks the model it names.
    virtual bool makeOnLookup(QStringView property) {
        (void)property;
        return false;
    }

private:
    friend class Scope;

    /// A scope this model is filed in and the id it is filed under there.
    struct Filing {
        std::weak_ptr<Scope> scope;
        QString id;
    };
    /// Files this model in `scope` under `id`, unless it is filed so already.
    void addFiling(const std::weak_ptr<Scope>& scope, const QString& id);
    /// Takes out the filings in `scope` (only the one under `id` when given), calling `taken(id)` for
    /// each, and drops those of scopes that are gone.
    template <class Taken> void takeFilings(const Scope* scope, const QString* id, const Taken& taken);

    // Nearly every model is filed once, under its own id in its own scope: that filing is kept in place
    // (with no scope at all when there is none), and a list is made only for further ones.
    Filing m_filing;
    std::unique_ptr<std::vector<Filing>> m_moreFilings;
};

/// What a scope holds of a data source: its id and its disposal.
class IDataSource {
public:
    IDataSource() = default;
    IDataSource(const IDataSource&) = delete;
    IDataSource& operator=(const IDataSource&) = delete;
    virtual ~IDataSource();

    virtual QString id() const = 0;
    virtual void dispose() = 0;

private:
    friend class Scope;
    std::vector<std::weak_ptr<Scope>> m_registeredIn;
};

/// A picked or captured file filed in a scope under its address.
class IScopeFile {
public:
    virtual ~IScopeFile() = default;
    /// The platform file path, or a data URI when the file is one.
    virtual QString reference() const = 0;
    /// The data URI of the file's bytes, or a null text while they are not loaded.
    virtual QString bytesDataUri() const = 0;
    /// Loads the bytes (a failure is logged by the file and leaves them unloaded).
    virtual QCoro::Task<> read() = 0;
};

} // namespace vyn
