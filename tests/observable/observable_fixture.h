#pragma once

#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vyn {

/// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << Value::kindName(v.kind());
    if (!v.isNone())
        *os << " " << S::toStr(v).value_or(QString()).toStdString();
}

} // namespace vyn

namespace vyn::test {

/// Stands in for the runtime: an application whose scope manager is current while `current` is set.
/// Installs itself for its lifetime.
class FakeApplication final : public IApplicationContext {
public:
    FakeApplication();
    ~FakeApplication() override;

    ScopeManager* currentScopeManager() const override { return m_current ? &m_manager : nullptr; }
    void setCurrent(bool current) { m_current = current; }
    ScopeManager& manager() { return m_manager; }

private:
    mutable ScopeManager m_manager;
    bool m_current = true;
    const IApplicationContext* m_previous = nullptr;
};

/// A widget model as a scope sees it.
class FakeModel final : public IScopedModel {
public:
    explicit FakeModel(QString id, std::shared_ptr<Scope> scope = {}, IScopedModel* parent = nullptr)
        : m_id(std::move(id))
        , m_scope(std::move(scope))
        , m_parent(parent) {}
    QString id() const override { return m_id; }
    std::shared_ptr<Scope> scope() const override { return m_scope; }
    IScopedModel* parentModel() const override { return m_parent; }

private:
    QString m_id;
    std::shared_ptr<Scope> m_scope;
    IScopedModel* m_parent;
};

class FakeDataSource final : public IDataSource {
public:
    explicit FakeDataSource(QString id)
        : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    void dispose() override { ++disposed; }
    int disposed = 0;

private:
    QString m_id;
};

/// Records, in order, the key of every observable that notified it.
struct Recorder {
    QStringList calls;
    Listener listener(const QString& name = {}) {
        return Listener(
            this, [this, name](Observable& o) { calls.append(name.isEmpty() ? o.key() : name); },
            reinterpret_cast<const void*>(qHash(name) + 1));
    }
};

class ScopeTest : public ::testing::Test {
protected:
    FakeApplication app;
};

} // namespace vyn::test
