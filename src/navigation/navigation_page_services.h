#pragma once

#include "widgets/framework/page_services.h"

namespace vyn {

/// The page services the page stack answers: the pending start page after a page's first frame and the
/// titles of stack pages. The runtime's own services derive from it and add dialogs and file saving.
class NavigationPageServices : public IPageServices {
public:
    void setPageTitle(QObject* context, const std::optional<QString>& title) override;
    QCoro::Task<> onPageLoaded() override;
};

} // namespace vyn
