/*
 * Gives the enclosing stack the element's placement and turns its child views into one render box.
 * The distances travel through layoutChildData and play no part in build, so rebuilding this view
 * alone would not move it; onModelChange therefore marks the parent view for a rebuild too.
 */
#include "widgets/positioned/positioned_view.h"

#include "views/render_view_host.h"
#include "layout/plain_column.h"
#include "widgets/positioned/positioned_model.h"

namespace vyn {

PositionedView::PositionedView(std::shared_ptr<PositionedModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

LayoutBoxChildData PositionedView::layoutChildData() const {
    auto* positioned = dynamic_cast<const PositionedModel*>(model());
    if (!positioned || !positioned->visible())
        return LayoutBoxChildData(positioned);
    const std::optional<StackPlacement> placement = positioned->stackPlacement();
    if (!placement)
        return LayoutBoxChildData(positioned);
    // The order here is top, right, bottom, left, unlike the fields of StackPlacement. All four
    // have the same type, so a swapped pair would compile unnoticed.
    return LayoutBoxChildData(positioned, placement->top, placement->right, placement->bottom,
                              placement->left);
}

void PositionedView::onModelChange(const QString& property, const Value& value) {
    WidgetView::onModelChange(property, value);
    // The stack reads the distances and the depth order when it builds.
    if (auto* parent = dynamic_cast<WidgetView*>(parentWidget()))
        parent->markNeedsBuild();
}

std::unique_ptr<RenderBox> PositionedView::build(const BoxConstraints&) {
    auto* positioned = dynamic_cast<PositionedModel*>(model());
    if (!positioned || !positioned->visible())
        return offstage();
    const std::vector<WidgetView*> views = childViews(*positioned);
    if (views.empty())
        return emptyBox();
    // A single child's box is returned without a column around it.
    if (views.size() == 1)
        return views.front()->mount();
    auto column = std::make_unique<RenderPlainColumn>();
    for (WidgetView* view : views)
        column->addChild(view->mount());
    return column;
}

} // namespace vyn
