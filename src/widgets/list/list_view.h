#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "layout/item_window.h"
#include "views/scroll_controller.h"
#include "views/tap_through.h"
#include "widgets/box/box_view.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;
class ListItemModel;
class ListModel;
class ScrollView;

/// Draws a list: its items along its axis in the virtualised item list, each as long as it measures, so
/// only the items in or near the window have views and models; or, collapsed, every item as an expansion
/// panel under a header with its title, one open at a time. It listens on the page for the events that
/// scroll the list and bring an element in it into view.
class ListLayoutView final : public WidgetView {
public:
    ListLayoutView(std::shared_ptr<ListModel> model, QWidget* parent = nullptr);
    ~ListLayoutView() override;

    ListModel* list() const { return m_list.get(); }
    ScrollController& controller() { return m_controller; }
    ItemListView* itemList() const { return m_items; }
    /// The open panel of a collapsed list, or none.
    std::optional<int> openPanel() const { return m_openPanel; }
    /// Opens `panel` (none closes the open one): the panel opening and the one closing move over
    /// `kPanelAnimationMs`.
    void setOpenPanel(std::optional<int> panel);
    /// How far the panels move, 0 to 1 (1 when they rest).
    double panelProgress() const { return m_panelProgress; }

    static constexpr int kPanelAnimationMs = 200;

    void onModelChange(const QString& property, const Value& value) override;
    void onScroll(const EventPtr& event);
    void onScrollTo(const EventPtr& event);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::unique_ptr<RenderBox> buildPanels();
    std::unique_ptr<RenderBox> buildItems();
    WidgetView* itemView(int index, WidgetView* recycled, QWidget* parent);
    /// The length of the open panels' bodies, as of the last layout of `count` panels.
    double panelBodies(int count) const;
    /// The panels whose headers have widgets: those of the window and a window's length around it.
    ItemRange headerWindow(int count) const;
    /// Whether the headers of `made` cover every panel in the window now.
    bool headersCover(const ItemRange& made) const;
    /// How far the panels reach along the list: what they show once laid out, else what the list takes.
    double panelsViewport() const;
    void registerEvents();
    void removeEvents();

    std::shared_ptr<ListModel> m_list;
    ScrollController m_controller;
    int m_hoverListener = 0;
    ItemListView* m_items = nullptr;
    ScrollView* m_panels = nullptr;
    /// The header widgets made so far, by panel (null for those never near the window).
    std::vector<WidgetView*> m_headers;
    ItemRange m_headerWindow;
    double m_viewport = 0;
    std::optional<int> m_openPanel;
    std::optional<int> m_closingPanel;
    double m_panelProgress = 1;
    std::unique_ptr<QVariantAnimation> m_panelAnimation;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    EventSubscriptions m_events;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// An item of a list: its box, under a click cursor; a tap on it (that its own controls leave) selects
/// the item and runs its ONCLICK.
class ListItemView final : public BoxView, public ITapThroughTarget {
public:
    ListItemView(std::shared_ptr<ListItemModel> model, QWidget* parent = nullptr);
    void onTapThrough() override;
};

/// Registers the views of the list and its items with the view factory.
void registerListViews();

} // namespace vyn
