#pragma once

#include "event/event.h"
#include "event/event_manager.h"
#include "widgets/tabview/tab_model.h"
#include "widgets/widget/widget_view.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace vyn {

/// Draws a tab view: the shown tab's page under the tab bar and the tab-list button (each optional); the
/// pages of hidden tabs keep their views and their state. It takes the page's `open`, `close`, `back`
/// and `refresh` events: an address opens in a tab instead of a new page, and `close` closes the tab
/// whose page raised it (the shown one when raised elsewhere on the page), after that page's form, when
/// it has unsaved answers, agreed.
class TabView final : public WidgetView {
public:
    static constexpr double kBarHeight = 32;
    static constexpr double kStripHeight = 38;
    static constexpr double kStripPadding = 6;
    /// The height of an entry of the tab list.
    static constexpr double kListEntryHeight = 48;

    TabView(std::shared_ptr<TabModel> model, QWidget* parent = nullptr);
    ~TabView() override;

    TabModel* tabs() const { return m_tab.get(); }
    /// The view of the tab page `page`, or null.
    WidgetView* pageView(const FrameworkModel* page) const;
    QWidget* tabBar() const { return m_bar; }
    QWidget* tabButton() const { return m_button; }

    // The page's events.
    void onOpen(const EventPtr& event);
    void onClose(const EventPtr& event);
    void onRefresh(const EventPtr& event);
    /// A `close` or `back` raised in the tab of `page`.
    void onTabClose(const std::shared_ptr<FrameworkModel>& page, const EventPtr& event);

    /// Closes the tab at `position` from its close button, then shows the one before.
    QCoro::Task<> closeFromButton(int position);
    /// An entry of the tab list: -1 closes the other tabs, a position shows that tab.
    QCoro::Task<> onButtonTap(int value);
    /// Whether the page may close: its forms with unsaved answers are asked.
    QCoro::Task<bool> mayClose(std::shared_ptr<FrameworkModel> page);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    /// The page on view: the shown tab's or, before a tab is chosen, the first tab's.
    FrameworkModel* pageOnView() const;
    QCoro::Task<> closeTabs(std::shared_ptr<FrameworkModel> first, int times);
    void syncPageViews();
    void listenToPages();
    void registerEvents();
    void removeEvents();

    std::shared_ptr<TabModel> m_tab;
    std::map<const FrameworkModel*, WidgetView*> m_pageViews;
    std::map<const FrameworkModel*, std::weak_ptr<FrameworkModel>> m_listened;
    QWidget* m_bar = nullptr;
    QWidget* m_button = nullptr;
    EventSubscriptions m_events;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Registers the tab view with the view factory.
void registerTabViews();

} // namespace vyn
