#pragma once

#include "widgets/widget/widget_view.h"

namespace vyn {

class ScopeModel;

/// Draws a scope element: its one child view as it is, several in a column as tall as they need, none
/// as an empty container.
class ScopeView final : public WidgetView {
public:
    explicit ScopeView(std::shared_ptr<ScopeModel> model, QWidget* parent = nullptr);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
};

} // namespace vyn
