/*
 * Forwards both page services to the one navigation manager, so an object of this class keeps no
 * state itself.
 */
#include "navigation/navigation_page_services.h"

#include "navigation/navigation_manager.h"

namespace vyn {

void NavigationPageServices::setPageTitle(QObject* context, const std::optional<QString>& title) {
    NavigationManager::instance().setPageTitle(context, title);
}

QCoro::Task<> NavigationPageServices::onPageLoaded() {
    co_await NavigationManager::instance().onPageLoaded();
}

} // namespace vyn
