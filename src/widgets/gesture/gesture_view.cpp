/*
 * Connects the gesture recognizer to the gesture model. The constructor installs one handler for
 * each kind of tap and three for drags, which record positions and choose a swipe when the drag
 * ends. Each build copies the model's enabled state into a flag that the recognizer's filter reads
 * at the next mouse event, so a change of that state takes effect with a build.
 */
#include "widgets/gesture/gesture_view.h"

#include "widgets/gesture/gesture_model.h"

#include <QMouseEvent>

namespace vyn {

GestureView::GestureView(std::shared_ptr<GestureModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // Each handler takes the keyboard focus away first, then runs the model's event string.
    const auto run = [this](QCoro::Task<bool> (GestureModel::*operation)()) {
        // The model is looked up when the gesture happens, not when the handler is made. The
        // returned task is dropped: a QCoro task starts at once and runs on without its handle.
        return [this, operation] {
            WidgetModel::unfocus();
            if (GestureModel* model = gesture())
                (model->*operation)();
        };
    };
    GestureRecognizer::Handlers handlers;
    handlers.onTap = run(&GestureModel::onClick);
    handlers.onDoubleTap = run(&GestureModel::onDoubleTap);
    handlers.onLongPress = run(&GestureModel::onLongPress);
    handlers.onSecondaryTap = run(&GestureModel::onRightClick);
    handlers.horizontalDrag = true;
    handlers.verticalDrag = true;
    handlers.onDragStart = [this](const GestureDrag& details) { m_dragStart = details.position; };
    handlers.onDragUpdate = [this](const GestureDrag& details) { m_dragLatest = details.position; };
    handlers.onDragEnd = [this, run](const GestureDrag& details) {
        const bool horizontal = details.axis == DragAxis::horizontal;
        // A missing position counts as 0.
        const QPointF start = m_dragStart.value_or(QPointF());
        const QPointF latest = m_dragLatest.value_or(QPointF());
        // Positive means the pointer moved towards the left or the top: from x 200 to x 120 gives
        // 80, a swipe left. A difference of 0 counts as right or down.
        const double d = horizontal ? start.x() - latest.x() : start.y() - latest.y();
        if (horizontal)
            run(d > 0 ? &GestureModel::onSwipeLeft : &GestureModel::onSwipeRight)();
        else
            run(d > 0 ? &GestureModel::onSwipeUp : &GestureModel::onSwipeDown)();
    };
    m_gestures.setHandlers(std::move(handlers));
    m_gestures.attach(this, [this](const QMouseEvent&) { return m_enabled; });
}

GestureView::~GestureView() = default;

GestureModel* GestureView::gesture() const {
    return dynamic_cast<GestureModel*>(model());
}

std::unique_ptr<RenderBox> GestureView::build(const BoxConstraints& constraints) {
    GestureModel* model = gesture();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    m_enabled = model->enabled();
    if (m_enabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    std::unique_ptr<RenderBox> content = childrenNode(*model);
    return content ? std::move(content) : emptyBox();
}

} // namespace vyn
