/*
 * Finds the drop zone under a global point, carries out a drop there and draws the zone's
 * children. The model decides which ids fit and what a drop does. The view marks the dragged
 * element busy around that run and asks for a rebuild after it. accept() does not consult
 * willAccept(), so its caller has to ask first.
 */
#include "widgets/droppable/droppable_view.h"

#include "widgets/draggable/draggable_model.h"
#include "widgets/droppable/droppable_model.h"

#include <QPointer>

namespace vyn {

DroppableView::DroppableView(std::shared_ptr<DroppableModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

DroppableView::~DroppableView() = default;

DroppableModel* DroppableView::droppable() const {
    return dynamic_cast<DroppableModel*>(model());
}

bool DroppableView::willAccept(const DraggableModel* dragged) const {
    const DroppableModel* zone = droppable();
    return zone && dragged && zone->willAccept(dragged->id());
}

QCoro::Task<bool> DroppableView::accept(std::shared_ptr<DraggableModel> dragged) {
    // Held as a shared reference, so the model lives until the coroutine has finished with it.
    const std::shared_ptr<WidgetModel> zone = sharedModel();
    auto* model = dynamic_cast<DroppableModel*>(zone.get());
    if (!model || !dragged)
        co_return false;
    dragged->setBusy(true);
    // The view may be destroyed during the wait; the answer is returned even then.
    QPointer<DroppableView> self(this);
    const bool answer = co_await model->onDrop();
    // Busy lasts as long as the zone's event string: afterwards the element is free again.
    if (!dragged->isDisposed())
        dragged->setBusy(false);
    if (self)
        self->markNeedsBuild();
    co_return answer;
}

DroppableView* DroppableView::at(QWidget* context, const QPoint& global, QWidget* skip) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return nullptr;
    // The overlay lies over the page: look beneath it while asking what the pointer is over.
    const bool skipped = skip && !skip->testAttribute(Qt::WA_TransparentForMouseEvents);
    // childAt() passes over widgets transparent for the mouse; only a flag set here is taken back.
    if (skipped)
        skip->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* hit = window->childAt(window->mapFromGlobal(global));
    if (skipped)
        skip->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The hit may lie deep inside a zone; walking up, the innermost zone wins.
    for (QWidget* widget = hit; widget; widget = widget->parentWidget())
        if (auto* zone = dynamic_cast<DroppableView*>(widget))
            return zone;
    return nullptr;
}

std::unique_ptr<RenderBox> DroppableView::build(const BoxConstraints& constraints) {
    DroppableModel* model = droppable();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    std::unique_ptr<RenderBox> content = childrenNode(*model, Grouping::stack);
    return content ? std::move(content) : emptyBox();
}

} // namespace vyn
