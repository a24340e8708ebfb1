/*
 * Connects mouse gestures to the link model's events. The constructor installs the handlers once;
 * each build then refreshes m_enabled and the cursor, so a change of the model's state takes
 * effect here with the next build.
 */
#include "widgets/link/link_view.h"

#include "widgets/link/link_model.h"

#include <QMouseEvent>

namespace vyn {

LinkView::LinkView(std::shared_ptr<LinkModel> model, QWidget* parent)
    : BoxView(std::move(model), parent) {
    // Wraps a model method as a handler. The model is looked up when the gesture comes, and the
    // returned task is dropped, so nothing here waits for the event.
    const auto run = [this](QCoro::Task<bool> (LinkModel::*operation)()) {
        return [this, operation] {
            WidgetModel::unfocus();
            if (LinkModel* model = link())
                (model->*operation)();
        };
    };
    GestureRecognizer::Handlers handlers;
    handlers.onTap = run(&LinkModel::onClick);
    handlers.onLongPress = run(&LinkModel::onLongPress);
    handlers.onDoubleTap = run(&LinkModel::onDoubleTap);
    m_gestures.setHandlers(std::move(handlers));
    m_gestures.attach(
        this, [this](const QMouseEvent& event) { return m_enabled && event.button() == Qt::LeftButton; });
}

LinkView::~LinkView() = default;

LinkModel* LinkView::link() const {
    return dynamic_cast<LinkModel*>(model());
}

std::unique_ptr<RenderBox> LinkView::build(const BoxConstraints& constraints) {
    LinkModel* model = link();
    m_enabled = model && model->visible() && model->enabled();
    if (m_enabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    return BoxView::build(constraints);
}

} // namespace vyn
