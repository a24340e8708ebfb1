/*
 * Picks the render box for a scope from its model and the number of child views, mounting the
 * children as it goes.
 */
#include "widgets/scope/scope_view.h"

#include "views/render_view_host.h"
#include "layout/flex_renderer.h"
#include "widgets/scope/scope_model.h"

namespace vyn {

ScopeView::ScopeView(std::shared_ptr<ScopeModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

std::unique_ptr<RenderBox> ScopeView::build(const BoxConstraints&) {
    // The cast gives null for a missing model as well as for one of another type, and both end
    // offstage.
    auto* scope = dynamic_cast<ScopeModel*>(model());
    if (!scope || !scope->visible())
        return offstage();
    const std::vector<WidgetView*> views = childViews(*scope);
    if (views.empty())
        return emptyBox();
    // A lone child is mounted without a column around it, so its layoutChildData() is not read.
    if (views.size() == 1)
        return views.front()->mount();
    // The scope model does not grow, so the column takes the height its children need.
    auto column = std::make_unique<FlexRenderer>(*scope, Axis::vertical, MainAxisAlignment::start,
                                                 CrossAxisAlignment::center);
    for (WidgetView* view : views)
        column->addChild(view->mount(), view->layoutChildData());
    return column;
}

} // namespace vyn
