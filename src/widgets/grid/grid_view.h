#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "views/scroll_controller.h"
#include "views/tap_through.h"
#include "widgets/grid/grid_model.h"
#include "widgets/widget/widget_view.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;
class MeasuredView;
class ScrollShadow;
class TextModel;

/// How a grid lays its items out: how many to a line, how many lines, and each item's size.
struct GridLayout {
    int perLine = 1;
    int lines = 0;
    double itemWidth = 0;
    double itemHeight = 0;

    /// The layout of `count` items in `available` room along the grid's `horizontal` axis or not; the
    /// grid's own WIDTH and HEIGHT, and the first item's, when set.
    static GridLayout of(int count, bool horizontal, const Size& available, std::optional<double> gridWidth,
                         std::optional<double> gridHeight, std::optional<double> firstWidth,
                         std::optional<double> firstHeight);
};

/// Draws a grid: its items in lines along its axis, each line a row (or, sideways, a column) that shares
/// its length equally between its items, in the virtualised item list, so only the lines in or near the
/// window have views and items. Before it knows its items' size it measures one item offstage. It
/// listens on the page for the events that scroll the grid, bring an element in it into view and export
/// its rows.
class GridView final : public WidgetView {
public:
    GridView(std::shared_ptr<GridModel> model, QWidget* parent = nullptr);
    ~GridView() override;

    GridModel* grid() const { return m_grid.get(); }
    ScrollController& controller() { return m_controller; }
    ItemListView* lineList() const { return m_lines; }
    const GridLayout& layout() const { return m_layout; }

    void onModelChange(const QString& property, const Value& value) override;
    void onScroll(const EventPtr& event);
    void onScrollTo(const EventPtr& event);
    QCoro::Task<> onExport(EventPtr event);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::unique_ptr<RenderBox> buildMeasuring();
    WidgetView* lineView(int line, WidgetView* recycled, QWidget* parent);
    void registerEvents();
    void removeEvents();

    std::shared_ptr<GridModel> m_grid;
    ScrollController m_controller;
    int m_hoverListener = 0;
    ItemListView* m_lines = nullptr;
    MeasuredView* m_measuring = nullptr;
    std::shared_ptr<GridItemModel> m_measureItem;
    std::shared_ptr<TextModel> m_error;
    ScrollShadow* m_shadowLeading = nullptr;
    ScrollShadow* m_shadowTrailing = nullptr;
    GridLayout m_layout;
    double m_viewport = 0;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    EventSubscriptions m_events;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// An item of a grid: the views of its children centred, under a click cursor; a tap (that its own
/// controls leave) selects it. It draws its texts and plain boxes, and its line draws it when it holds
/// nothing else (its widget stays for the cursor and the taps).
class GridItemView final : public WidgetView, public ITapThroughTarget {
public:
    GridItemView(std::shared_ptr<GridItemModel> model, QWidget* parent = nullptr);
    void onTapThrough() override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    bool paintsLeaves() const override { return true; }
    bool paintsAsLeaf() const override;
    void paintLeaf(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
};

/// Registers the views of the grid and its items with the view factory.
void registerGridViews();

} // namespace vyn
