/*
 * Installs the fake application on construction and puts the previous one back on destruction.
 */
#include "observable_fixture.h"

namespace vyn::test {

FakeApplication::FakeApplication()
    : m_previous(ApplicationContext::instance()) {
    ApplicationContext::setInstance(this);
}

FakeApplication::~FakeApplication() {
    ApplicationContext::setInstance(m_previous);
}

} // namespace vyn::test
