#pragma once

#include "layout/layout_types.h"

#include <QEasingCurve>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace vyn {

/// Where a scrolled area stands: its offset and how far it can go, along its axis.
struct ScrollMetrics {
    Axis axis = Axis::vertical;
    double pixels = 0;
    double minScrollExtent = 0;
    double maxScrollExtent = 0;
    double viewportDimension = 0;

    bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
    bool atEdge() const { return pixels == minScrollExtent || pixels == maxScrollExtent; }
    /// The length of the whole content along the axis.
    double contentDimension() const { return maxScrollExtent - minScrollExtent + viewportDimension; }
};

/// What a controller drives: the scrolled area it is attached to.
class IScrollPosition {
public:
    virtual ~IScrollPosition() = default;
    virtual const ScrollMetrics& metrics() const = 0;
    /// Moves the area to `pixels`, kept within its extents.
    virtual void setPixels(double pixels) = 0;
};

/// Drives one scrolled area and tells its listeners after every move of it. Before an area is attached
/// it answers its initial offset; jumping then only moves that.
class ScrollController {
public:
    explicit ScrollController(double initialScrollOffset = 0);
    ~ScrollController();
    ScrollController(const ScrollController&) = delete;
    ScrollController& operator=(const ScrollController&) = delete;

    double initialScrollOffset() const { return m_initial; }
    bool hasClients() const { return m_position != nullptr; }
    /// The attached area's metrics, or none.
    std::optional<ScrollMetrics> position() const;
    /// The attached area's offset, else the initial offset.
    double offset() const;

    /// Moves to `pixels` at once, ending any animation.
    void jumpTo(double pixels);
    /// Moves to `pixels` over `durationMs` along `curve` (on the toolkit's animation clock).
    void animateTo(double pixels, int durationMs, const QEasingCurve& curve);
    bool isAnimating() const;
    /// Ends a running animation where it is.
    void stopAnimation();

    /// `listener` runs after every move; the answer removes it.
    int addListener(std::function<void()> listener);
    /// `listener` runs after the area's extents changed (its content or its window grew or shrank);
    /// `removeListener` removes it.
    int addMetricsListener(std::function<void()> listener);
    void removeListener(int id);

    /// The area's side: attaching replaces the area driven so far.
    void attach(IScrollPosition* position);
    void detach(IScrollPosition* position);
    /// Tells the listeners that the area moved.
    void notifyListeners();
    /// Tells the metrics listeners that the area's extents changed.
    void notifyMetricsListeners();

    /// The toolkit's standard easing of revealing animations.
    static QEasingCurve standardEase();

private:
    double m_initial;
    IScrollPosition* m_position = nullptr;
    static void notify(std::map<int, std::function<void()>>& listeners);

    std::map<int, std::function<void()>> m_listeners;
    std::map<int, std::function<void()>> m_metricsListeners;
    int m_nextId = 0;
    std::unique_ptr<QVariantAnimation> m_animation;
};

} // namespace vyn
