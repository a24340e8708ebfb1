#pragma once

#include "layout/measure_object.h"
#include "widgets/widget/widget_view.h"

#include <any>
#include <functional>
#include <memory>

namespace vyn {

/// Lays one child out with the constraints it gets, without taking the child's size: it takes the
/// smallest size those constraints allow and the child, drawn at its top-left, keeps its own. After a
/// frame in which the child's size differs from the one it reported last (the first layout included),
/// it calls `onMeasured` with that size and its `data`. The callback and the value are fixed when the
/// view is made; rebuilding it reports only changes. The child is a model's view or what a builder
/// gives.
class MeasuredView final : public WidgetView {
public:
    using OnMeasured = std::function<void(const Size& size, const std::any& data)>;
    using ChildBuilder = std::function<std::unique_ptr<RenderBox>(MeasuredView& self, const BoxConstraints&)>;

    /// Measures the view of `child` (none: no child, measured as 0 by 0).
    MeasuredView(OnMeasured onMeasured, std::any data, std::shared_ptr<WidgetModel> child,
                 QWidget* parent = nullptr);
    /// Measures what `builder` gives.
    MeasuredView(OnMeasured onMeasured, std::any data, ChildBuilder builder, QWidget* parent = nullptr);

    /// The node that shows `model`'s view here; for a child builder.
    std::unique_ptr<RenderBox> nodeOf(const std::shared_ptr<WidgetModel>& model) { return childNode(model); }
    /// The size reported last (none before the first report).
    std::optional<Size> reportedSize() const { return *m_reported; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    OnMeasured m_onMeasured;
    std::any m_data;
    std::shared_ptr<WidgetModel> m_child;
    ChildBuilder m_builder;
    MeasureObject::ReportedSlot m_reported = std::make_shared<std::optional<Size>>();
};

} // namespace vyn
