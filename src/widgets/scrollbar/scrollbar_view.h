#pragma once

#include "helper/clock.h"
#include "views/gesture_recognizer.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>

namespace vyn {

class ScrollController;

/// The orientation of a scroll bar.
enum class Direction { horizontal, vertical };

/// A scroll bar drawn beside a scrolled area and bound to its controller: a track with a thumb whose
/// length shows how much of the content the window shows and whose place follows the scroll offset;
/// dragging the thumb scrolls the content. A vertical bar that knows the height of one item defers a
/// jump of more than ten items by 100 milliseconds, so a fast drag over a long table does not scroll
/// through every row on the way. Nothing is drawn while the content fits.
class ScrollbarView final : public WidgetView {
public:
    static constexpr int kPaceMs = 100;
    static constexpr double kMaxItemsAtOnce = 10;

    /// `controller` is not owned and may be null.
    ScrollbarView(Direction direction, ScrollController* controller, double viewport, double content,
                  std::optional<double> itemExtent = std::nullopt, QWidget* parent = nullptr);
    ~ScrollbarView() override;

    /// New arguments for a view built again; the bar follows the new controller.
    void reconfigure(ScrollController* controller, double viewport, double content,
                     std::optional<double> itemExtent = std::nullopt);

    Direction direction() const { return m_direction; }
    double thickness() const { return m_thickness; }
    double viewport() const { return m_viewport; }
    double content() const { return m_content; }
    double thumbLength() const;
    double thumbOffset() const { return m_thumbOffset; }
    /// Whether the bar draws anything (the content is longer than the window).
    bool showsThumb() const { return thumbLength() < m_viewport; }
    /// Where the thumb lies in this widget (none when nothing is drawn).
    std::optional<QRectF> thumbRect() const;
    bool scrollPending() const;

    /// A place on the track as a scroll offset, and back.
    double toGlobal(double trackOffset) const;
    double toLocal(double scrollOffset) const;

    /// The thumb dragged along the bar by `delta` logical pixels (the drag's update), and released.
    void onDragUpdate(double delta);
    void onDragEnd();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void follow(ScrollController* controller);
    void followController();
    void jump();
    void cancelTimer();

    Direction m_direction;
    ScrollController* m_controller = nullptr;
    int m_listener = 0;
    double m_viewport;
    double m_content;
    std::optional<double> m_itemExtent;
    double m_thickness;
    double m_thumbOffset = 0;
    qint64 m_lastUpdate;
    std::unique_ptr<TimerHandle> m_scrollTimer;
    RenderBox* m_barNode = nullptr;
    GestureRecognizer m_drag;
    bool m_dragging = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
