#pragma once

#include "views/gesture_recognizer.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QPointF>

#include <optional>

namespace vyn {

class GestureModel;

/// Draws a gesture element's children as they are, under a click cursor, and turns the gestures on
/// them into the element's event strings: a drag that ends left of (above) where it started is a swipe
/// left (up), any other a swipe right (down). Disabled, it neither shows the cursor nor takes the
/// pointer. It draws nothing itself, so a single child that a transition moves or turns is not cut to
/// the gesture's place.
class GestureView final : public WidgetView, public DrawingHolder {
public:
    explicit GestureView(std::shared_ptr<GestureModel> model, QWidget* parent = nullptr);
    ~GestureView() override;

    GestureModel* gesture() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    const WidgetView* heldView() const override { return onlyChildView(model()); }

private:
    GestureRecognizer m_gestures;
    // The current drag's start and its latest update, kept from one drag to the next.
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_dragLatest;
    bool m_enabled = false;
};

} // namespace vyn
