#pragma once

#include "layout/item_extents.h"
#include "layout/item_window.h"
#include "views/gesture_recognizer.h"
#include "views/proper_scroll_behavior.h"
#include "views/scroll_controller.h"
#include "views/scroll_view.h"
#include "widgets/widget/widget_view.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vyn {

/// The virtualised item engine of the collections: a list of items along one axis, seen through the
/// space the view gets, each item either of one fixed extent or of the length it measures. Only the
/// items in the window, and within the cache extent around it, have a view; a view whose item leaves
/// goes to a pool and is handed to the next item that comes in, so scrolling through any number of items
/// keeps as many views as the window shows. The items come from a delegate, which makes a view for an
/// item or fits a pooled one to it, and hears which items are shown after each build (the owner can
/// then let go of the models of the others).
///
/// Items of their own length are measured when they are first laid out; the items never laid out count
/// as the mean of those measured. As estimates become measurements the position is corrected, so the
/// first item in the window stays where it was while the lengths before it change.
///
/// Scrolling within the items already built moves their widgets and lays nothing out; reaching new
/// items builds the list again in the next frame. Where the scroll behaviour shows scroll bars (desktop
/// systems) the list shows one beside its items, in a strip of its own while they overflow.
class ItemListView final : public WidgetView, public IScrollPosition, public IKeepsFocusInView {
public:
    struct Delegate {
        /// How many items the list holds.
        std::function<int()> count;
        /// The view of the item at `index`: `recycled` (a pooled view, possibly null) fitted to the
        /// item, or a new view under `parent`. Null leaves the item empty.
        std::function<WidgetView*(int index, WidgetView* recycled, QWidget* parent)> viewFor;
        /// The items that have views in this build, [first, last): told before the views are fitted.
        std::function<void(const ItemRange& shown)> onShown;
    };

    struct Options {
        Axis axis = Axis::vertical;
        /// The length of every item; with `measured`, what an item counts as until one was measured.
        double itemExtent = 0;
        /// Each item takes the length it measures along the axis.
        bool measured = false;
        /// Each item is as long as the window (the pages of a pager).
        bool fillViewport = false;
        /// How far beyond each end of the window items are built (none: half the window).
        std::optional<double> cacheExtent;
        /// Not owned; none gives the list a controller of its own.
        ScrollController* controller = nullptr;
        ProperScrollBehavior behavior;
        /// A drag that ends between two items settles on one of them, and a turn of the wheel goes on
        /// to the next item (a pager's pages).
        bool snapToItems = false;
        /// The first item sits at the far end (bottom or right) and the items follow towards the near
        /// end; the list starts there.
        bool reversed = false;
        /// Pulling a vertical list past its first item runs this, with the indicator shown until it
        /// completes (also when the items fit).
        PullToRefresh::Refresh onRefresh;
        /// A sideways list moves by an ordinary turn of the wheel too, for a mouse without a sideways one.
        bool ordinaryWheelTurnsSideways = false;
    };

    ItemListView(Options options, Delegate delegate, QWidget* parent = nullptr);
    ~ItemListView() override;

    void setOptions(Options options);
    const Options& options() const { return m_options; }
    ScrollController& controller() const;

    /// Forgets which view shows which item (the items changed): every view goes back to the pool and
    /// the next build fits them again.
    void reload();

    /// The items with a view, as of the last build.
    const ItemRange& shown() const { return m_shown; }
    /// The view showing the item at `index`, or null.
    WidgetView* viewAt(int index) const;
    /// Where the item at `index` begins along the axis, and its length (measured or estimated).
    double offsetOf(int index) const;
    double extentOf(int index) const;
    /// The lengths measured so far (items of their own length).
    const ItemExtents& extents() const { return m_extents; }
    /// The scroll bar shown beside the items, or null.
    ScrollbarHostView* scrollbar() const;
    /// How many item views exist (shown and pooled), and how many were ever made.
    std::size_t viewCount() const { return m_live.size() + m_pool.size() + m_stale.size(); }
    int madeCount() const { return m_made; }
    const PullToRefresh& pullToRefresh() const { return m_pulls; }

    // IScrollPosition.
    const ScrollMetrics& metrics() const override { return m_metrics; }
    void setPixels(double pixels) override;

    // IKeepsFocusInView.
    void keepInView(QWidget* target) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ItemRange windowFor(double pixels) const;
    /// The items that lie at least partly within `from` to `to`.
    ItemRange itemsBetween(double from, double to) const;
    double contentExtent() const;
    /// The length of every item of a list of fixed extents.
    double fixedExtent() const;
    void updateMetrics(double viewport);
    void notifyMetrics(bool moved, bool resized);
    void moveItems();
    void release(int index);
    /// The view of the item at `index` this build: the one it has, else a stale or pooled one fitted to
    /// it, else a new one.
    WidgetView* fitView(int index);
    /// Lays out the items of the window, measuring them, until the window at the corrected position is
    /// covered; answers the nodes of the items laid out, by index.
    std::map<int, std::unique_ptr<RenderBox>> measureWindow(const Size& window);
    double onRemeasured(double wanted);

    Options m_options;
    Delegate m_delegate;
    std::unique_ptr<ScrollController> m_ownController;
    ScrollController* m_attached = nullptr;
    ScrollMetrics m_metrics;
    RenderItemStrip* m_strip = nullptr;
    ItemRange m_shown;
    int m_count = 0;
    Size m_window;
    ItemExtents m_extents;
    ScrollbarHostView* m_scrollbar = nullptr;
    // Where the last turn of the wheel sends items that snap.
    std::optional<double> m_wheelSettle;
    std::map<int, WidgetView*> m_live;
    std::vector<WidgetView*> m_pool;
    // Views of a reload, kept for the items they showed until the next build.
    std::map<int, WidgetView*> m_stale;
    int m_made = 0;
    PullToRefresh m_pulls{*this};
    GestureRecognizer m_drag;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
