#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/box/box_view.h"

namespace vyn {

class LinkModel;

/// Draws a link as the column box it is; enabled, it shows the click cursor and turns taps, long
/// presses and double taps into the link's events, each after taking the keyboard focus away.
class LinkView final : public BoxView {
public:
    explicit LinkView(std::shared_ptr<LinkModel> model, QWidget* parent = nullptr);
    ~LinkView() override;

    LinkModel* link() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    GestureRecognizer m_gestures;
    bool m_enabled = false;
};

} // namespace vyn
