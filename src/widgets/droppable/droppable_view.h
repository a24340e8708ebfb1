#pragma once

#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QCoroTask>

namespace vyn {

class DraggableModel;
class DroppableModel;

/// Draws a drop element's children, over one another, and takes the drag elements it accepts: a drop
/// marks the dragged element busy while the zone's event string runs, then clears it again. A single
/// child that a transition moves or turns is not cut to its place.
class DroppableView final : public WidgetView, public DrawingHolder {
public:
    explicit DroppableView(std::shared_ptr<DroppableModel> model, QWidget* parent = nullptr);
    ~DroppableView() override;

    DroppableModel* droppable() const;
    /// Whether `dragged` may be dropped here.
    bool willAccept(const DraggableModel* dragged) const;
    /// Drops `dragged` here; answers the result of the zone's event string.
    QCoro::Task<bool> accept(std::shared_ptr<DraggableModel> dragged);
    /// The drop zone whose widget lies at `global` in the window of `context`, looking past `skip`
    /// (the overlay that carries the dragged picture), or null.
    static DroppableView* at(QWidget* context, const QPoint& global, QWidget* skip = nullptr);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    const WidgetView* heldView() const override { return onlyChildView(model()); }
};

} // namespace vyn
