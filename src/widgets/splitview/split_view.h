#pragma once

#include "widgets/box/box_view.h"
#include "widgets/splitview/split_model.h"

#include <memory>
#include <vector>

namespace vyn {

/// Draws a split as the box it is (decoration, border, padding, size limits, margins) holding a row (or
/// a column) of the first pane, the divider and the second pane: the panes fill what the divider leaves,
/// shared by the ratio kept within 0 and 1 (1000 flex units), whatever their own content measures; a
/// pane of no share takes no room. A pane whose child is missing or is not drawn as a plain box is an
/// empty box. Dragging the divider writes the ratio.
class SplitView final : public BoxView, public ISplitPanes {
public:
    explicit SplitView(std::shared_ptr<SplitModel> model, QWidget* parent = nullptr);
    ~SplitView() override;

    SplitModel* split() const;
    /// The constraints of the last build.
    const BoxConstraints& recorded() const { return m_constraints; }
    /// The models of the two panes (empty before the first build).
    const std::vector<std::shared_ptr<ViewableWidgetModel>>& panes() const { return m_panes; }
    /// The view of the divider, or null before the first build.
    WidgetView* divider() const;

    std::vector<ViewableWidgetModel*> inflate() override;
    /// A drag of the divider by `movement` along the split's axis.
    void onDrag(double movement);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    BoxConstraints m_constraints;
    std::vector<std::shared_ptr<ViewableWidgetModel>> m_panes;
    // Empty boxes that stand in for missing panes; they go with the view.
    std::vector<std::shared_ptr<BoxModel>> m_missing;
    std::shared_ptr<SplitDividerModel> m_divider;
};

/// Registers the SPLITVIEW element and the views of splits.
void registerSplitViews();

} // namespace vyn
