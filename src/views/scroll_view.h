#pragma once

#include "views/gesture_recognizer.h"
#include "views/proper_scroll_behavior.h"
#include "views/scroll_controller.h"
#include "widgets/widget/widget_view.h"

#include <QCoroTask>
#include <QEasingCurve>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;
class QWheelEvent;

namespace vyn {

class RenderScrollViewport;
class ScrollView;

/// A scrolled area that brings into view what the keyboard gives the focus inside it: Tab moves the
/// focus on whether or not the next field shows.
class IKeepsFocusInView {
public:
    virtual ~IKeepsFocusInView() = default;
    /// Brings `target`, an element inside this area, into view when the area does not show it whole.
    virtual void keepInView(QWidget* target) = 0;

    /// How far the content moves towards the area's start, on the screen along `axis`, for `placed` to
    /// show whole in `window` (both in the area's coordinates): an element before the window comes to
    /// rest at its far edge, one after it at its near edge, so that what lies further in the direction
    /// of travel shows too; one longer than the window shows from its start. 0 when it shows whole.
    static double shiftToShow(const QRectF& placed, const QRectF& window, Axis axis);
    /// How long that move takes (it eases out).
    static constexpr int kMoveMs = 100;
};

/// Has every focus that Tab or Backtab moves brought into view by the areas around it that keep it in
/// view (the element that holds the focused widget, whole). Installed once.
void watchKeyboardFocus();

/// Has the areas around `target` that keep the focus in view bring it into view.
void keepInViewOfAreas(QWidget* target);

/// Where a turn of the mouse wheel takes an area at `metrics` (a notch moves it `ScrollView::kWheelStep`),
/// or none when the turn moves nothing, at the end in that direction included: the turn then goes on to
/// the area around. A `reversed` area moves the other way. With `ordinaryTurnsSideways`, an area that
/// scrolls sideways takes an ordinary turn, one with nothing sideways in it, as a turn along its axis.
std::optional<double> wheelTarget(const QWheelEvent& event, const ScrollMetrics& metrics,
                                  bool reversed = false, bool ordinaryTurnsSideways = false);

/// The toolkit's scroll bar over the edge of a scrolled area (a scroll view or a list of items), bound to
/// its position: always shown while the content is longer than the area, paging on a click beside the
/// thumb. While the content fits it shows nothing and lets the pointer through.
class ScrollbarHostView final : public WidgetView {
public:
    ScrollbarHostView(IScrollPosition& scrollable, QWidget* parent);
    ~ScrollbarHostView() override;

    QScrollBar* bar() const { return m_bar; }
    /// Follows the area's metrics.
    void sync();
    static double thickness();
    /// `child` with the bar of `scrollable` laid over its far edge across the axis when `show`; `bar` is
    /// made the first time (a child of `owner`) and hidden while not shown. With `overflows` (asked after
    /// the child's layout) the bar takes a strip of its own beside the child while the content overflows.
    static std::unique_ptr<RenderBox> over(std::unique_ptr<RenderBox> child, bool show,
                                           IScrollPosition& scrollable, ScrollbarHostView*& bar,
                                           QWidget* owner, std::function<bool()> overflows = {});

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    IScrollPosition& m_scrollable;
    QScrollBar* m_bar = nullptr;
    bool m_syncing = false;
};

/// The ring shown while a scrolled area is pulled past its start, and spinning while it refreshes.
class RefreshIndicatorView final : public WidgetView {
public:
    explicit RefreshIndicatorView(QWidget* parent);

    /// How far the area is pulled (0: not pulled) and whether it is refreshing.
    void setState(double pull, double armedAt, bool refreshing);
    bool isShowing() const { return m_pull > 0 || m_refreshing; }
    /// Where the ring lies in this view (none while it is not showing).
    std::optional<QRectF> ringRect() const;

    static constexpr double kDisplacement = 40;
    static constexpr double kStrokeWidth = 2.5;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void spin();

    double m_pull = 0;
    double m_armedAt = 1;
    bool m_refreshing = false;
    int m_spin = 0;
    std::unique_ptr<TimerHandle> m_spinTimer;
};

/// Pulling a vertical scrolled area past its start: the pull follows the drag, a pull of `kArmShare` of
/// the area's height refreshes when it is let go, and the indicator laid over the content shows the
/// pull and turns until the refresh completes. The area owns it and hands it its drags.
class PullToRefresh {
public:
    using Refresh = std::function<QCoro::Task<>()>;

    /// A pull this share of the area's height long refreshes when released.
    static constexpr double kArmShare = 0.25;

    /// A refresh that runs `model.onPull()` while the model lives.
    template <typename Model> static Refresh runningOnPull(Model& model) {
        const std::weak_ptr<Model> weak = std::static_pointer_cast<Model>(model.weak_from_this().lock());
        return [weak]() -> QCoro::Task<> {
            if (const std::shared_ptr<Model> alive = weak.lock())
                co_await alive->onPull();
        };
    }

    explicit PullToRefresh(QWidget& area);
    ~PullToRefresh();
    PullToRefresh(const PullToRefresh&) = delete;
    PullToRefresh& operator=(const PullToRefresh&) = delete;

    /// What a refresh runs; none, or a horizontal area, cannot be pulled.
    void setRefresh(Refresh refresh, Axis axis);
    bool isOn() const { return bool(m_refresh); }
    /// `content` with the indicator laid over it while pulling is on.
    std::unique_ptr<RenderBox> wrap(std::unique_ptr<RenderBox> content);
    /// Takes a drag step (positive: the content follows the pointer down) when the area is at its start
    /// or already pulled; answers whether it took it. `viewport` is the area's height.
    bool drag(double delta, bool atStart, double viewport);
    /// The drag ended: a pull long enough refreshes.
    void release();

    RefreshIndicatorView* indicator() const { return m_indicator; }
    bool isRefreshing() const { return m_refreshing; }
    double pull() const { return m_pull; }

private:
    void start();
    void show();

    QWidget& m_area;
    Refresh m_refresh;
    RefreshIndicatorView* m_indicator = nullptr;
    double m_pull = 0;
    double m_armedAt = 1;
    bool m_refreshing = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// A scrolled area along one axis, with no model of its own: its content comes from a builder, is laid
/// out with no limit along the axis and is seen through a window of the space the area gets. It moves
/// by the mouse wheel, by dragging with the pointers its scroll behaviour lets drag (and by the
/// controller), shows the toolkit's scroll bar where the behaviour or its options say, and can be
/// pulled past its start to refresh. Scrolling lays nothing out: the content's widgets move.
class ScrollView final : public WidgetView, public IScrollPosition, public IKeepsFocusInView {
public:
    /// Builds the content; `nodeOf` gives the views of the models it shows.
    using ContentBuilder = std::function<std::unique_ptr<RenderBox>(ScrollView& self, const BoxConstraints&)>;
    using Refresh = PullToRefresh::Refresh;

    struct Options {
        Axis axis = Axis::vertical;
        /// Not owned; none gives the area a controller of its own.
        ScrollController* controller = nullptr;
        ProperScrollBehavior behavior;
        /// Shows the scroll bar on every platform, whatever the behaviour says.
        bool scrollbar = false;
        /// A wheel that turns only one way (the ordinary mouse's) moves a sideways area too.
        bool ordinaryWheelTurnsSideways = false;
        /// The bar lies over the content's far edge, where the owner keeps room for it, instead of
        /// taking a strip of its own beside the content while the content overflows.
        bool barOverContent = false;
        /// Pulling the content past its start (vertical areas) runs this and shows the indicator until
        /// it completes; the content can then be pulled even when it fits.
        Refresh onRefresh;
    };

    static constexpr double kWheelStep = 60;

    ScrollView(Options options, ContentBuilder content, QWidget* parent = nullptr);
    ~ScrollView() override;

    void setOptions(Options options);
    const Options& options() const { return m_options; }
    Axis axis() const { return m_options.axis; }
    ScrollController& controller() const;

    /// The node that shows `model`'s view here (null when it has no view); for the content builder.
    std::unique_ptr<RenderBox> nodeOf(const std::shared_ptr<WidgetModel>& model);
    /// Puts a view made elsewhere (owned by this area) into the content; for the content builder.
    std::unique_ptr<RenderBox> nodeOf(WidgetView& view);

    // IScrollPosition.
    const ScrollMetrics& metrics() const override { return m_metrics; }
    void setPixels(double pixels) override;

    // IKeepsFocusInView.
    void keepInView(QWidget* target) override;

    /// Where the window onto the content lies in this widget (none before the first frame).
    std::optional<QRectF> viewportRect() const;
    ScrollbarHostView* scrollbar() const;
    const PullToRefresh& pullToRefresh() const { return m_pulls; }
    RefreshIndicatorView* refreshIndicator() const { return m_pulls.indicator(); }
    bool isRefreshing() const { return m_pulls.isRefreshing(); }
    double pullDistance() const { return m_pulls.pull(); }

    /// Brings `target` into view in every scrolled area around it, from the innermost out, so that
    /// its leading edge comes to rest `alignment` of the way into each area, over `durationMs`.
    /// Answers whether any area was found.
    static bool reveal(QWidget* target, double alignment, int durationMs, const QEasingCurve& curve);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onViewportLayout(RenderScrollViewport& viewport);
    void moveContent();
    void afterMove();
    void dragBy(double delta);
    std::unique_ptr<RenderBox> withScrollbar(std::unique_ptr<RenderBox> child);
    bool revealIn(QWidget* target, double alignment, int durationMs, const QEasingCurve& curve);

    Options m_options;
    ContentBuilder m_content;
    std::unique_ptr<ScrollController> m_ownController;
    ScrollController* m_attached = nullptr;
    ScrollMetrics m_metrics;
    RenderScrollViewport* m_viewport = nullptr;
    // The content's views and the nodes that show them, as of the last build.
    std::vector<std::pair<WidgetView*, RenderBox*>> m_contentViews;
    ScrollbarHostView* m_scrollbar = nullptr;
    PullToRefresh m_pulls{*this};
    GestureRecognizer m_drag;
    bool m_notifyPending = false;
    bool m_movedByLayout = false;
    bool m_resizedByLayout = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
