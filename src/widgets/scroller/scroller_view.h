#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "views/scroll_controller.h"
#include "widgets/widget/widget_view.h"

#include <QColor>

namespace vyn {

class ScrollShadow;
class ScrollView;
class ScrollerModel;

/// Draws a scroller: its content box in a scrolled area along the scroller's axis, with the scroll bar
/// or the two edge shadows, within the scroller's size limits and margins. It runs the end event the
/// first time the user reaches the end, and answers `scrollto` for the scroller's descendants.
class ScrollerView final : public WidgetView {
public:
    /// Where a `scrollto` target comes to rest: this share of the way into the window.
    static constexpr double kRevealAlignment = 0.2;
    static constexpr int kRevealMs = 1000;

    explicit ScrollerView(std::shared_ptr<ScrollerModel> model, QWidget* parent = nullptr);
    ~ScrollerView() override;

    ScrollerModel* scroller() const;
    ScrollController& controller() { return m_controller; }
    ScrollView* scrollView() const { return m_scroll; }
    /// Whether the end event has run (it runs once for the life of the view).
    bool reachedEnd() const { return m_reachedEnd; }
    ScrollShadow* leadingShadow() const { return m_top; }
    ScrollShadow* trailingShadow() const { return m_bottom; }

    /// Brings the scroller's descendant named by the event into view; descendants of other scrollers
    /// are left to them.
    void onScrollTo(const EventPtr& event);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    void scrollListener();
    void listenForScrollTo(WidgetModel* model, bool on);

    ScrollController m_controller;
    int m_endListener = 0;
    int m_hoverListener = 0;
    bool m_reachedEnd = false;
    ScrollView* m_scroll = nullptr;
    ScrollShadow* m_top = nullptr;
    ScrollShadow* m_bottom = nullptr;
    Axis m_shadowAxis = Axis::vertical;
    QColor m_shadowColor;
    EventSubscriptions m_events;
};

} // namespace vyn
