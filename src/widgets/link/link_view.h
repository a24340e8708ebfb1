#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/box/box_view.h"
#include "views/moved_drawing.h"

namespace vyn {

class LinkModel;

/// Draws a link as the column box it is; enabled, it shows the click cursor and turns taps, long
/// presses and double taps into the link's events, each after taking the keyboard focus away. It makes
/// its content clickable and cuts it only to round its corners, so a single child that a transition
/// moves or turns shows whole and takes the pointer where it is drawn.
class LinkView final : public BoxView, public DrawingHolder {
public:
    explicit LinkView(std::shared_ptr<LinkModel> model, QWidget* parent = nullptr);
    ~LinkView() override;

    LinkModel* link() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    bool cutsContent() const override { return !decoration().radius.isZero(); }
    QPoint boxOrigin() const override { return layoutOrigin(); }
    const WidgetView* heldView() const override { return cutsContent() ? nullptr : onlyChildView(model()); }

private:
    GestureRecognizer m_gestures;
    bool m_enabled = false;
};

} // namespace vyn
