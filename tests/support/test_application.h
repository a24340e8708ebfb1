#pragma once

#include "observable/application_context.h"
#include "observable/scope_manager.h"

namespace vyn::test {

/// An application whose scope manager is current for the fixture's lifetime; the one installed before
/// comes back afterwards.
class TestApplication final : public IApplicationContext {
public:
    TestApplication()
        : m_previous(ApplicationContext::instance()) {
        ApplicationContext::setInstance(this);
    }
    ~TestApplication() override { ApplicationContext::setInstance(m_previous); }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

    ScopeManager* currentScopeManager() const override { return &m_manager; }

private:
    mutable ScopeManager m_manager;
    const IApplicationContext* m_previous;
};

} // namespace vyn::test
