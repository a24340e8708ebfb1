/*
 * Hands out the installed page services, or a neutral object when none is set, so callers need no
 * null test.
 */
#include "widgets/framework/page_services.h"

namespace vyn {

namespace {
IPageServices g_neutral;
IPageServices* g_services = nullptr;
} // namespace

QCoro::Task<> IPageServices::onPageLoaded() {
    co_return;
}

QCoro::Task<std::optional<int>> IPageServices::showDialog(QObject*, Value, std::optional<QString>,
                                                          std::optional<QString>, QString) {
    // No dialog was shown, so there is no button index to give.
    co_return std::nullopt;
}

IPageServices& PageServices::instance() {
    return g_services ? *g_services : g_neutral;
}

void PageServices::setInstance(IPageServices* services) {
    g_services = services;
}

} // namespace vyn
