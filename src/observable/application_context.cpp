/*
 * Keeps one process-wide, non-owning pointer to the installed context and answers scope manager
 * requests through it, or null without one.
 */
#include "observable/application_context.h"

namespace vyn {

namespace {
const IApplicationContext* g_context = nullptr;
}

ScopeManager* ApplicationContext::scopeManager() {
    return g_context ? g_context->currentScopeManager() : nullptr;
}

void ApplicationContext::setInstance(const IApplicationContext* context) {
    g_context = context;
}

const IApplicationContext* ApplicationContext::instance() {
    return g_context;
}

} // namespace vyn
