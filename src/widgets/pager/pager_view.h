#pragma once

#include "views/scroll_controller.h"
#include "widgets/box/box_view.h"
#include "widgets/pager/pager_model.h"

#include <memory>

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;

/// Draws a pager as the box it is (its decoration, border, padding, size limits and margins) holding its
/// pages side by side, one whole page in view, swiped or moved by the controller, with a row of dots
/// over their foot (one per page, the shown one larger) that moves to the tapped page. Only the pages in
/// or next to the view have views. Setting `currentpage` moves it too.
class PagerView final : public BoxView, public IPagerControl {
public:
    static constexpr int kDotAnimationMs = 150;
    static constexpr int kPageStepMs = 150;

    PagerView(std::shared_ptr<PagerModel> model, QWidget* parent = nullptr);
    ~PagerView() override;

    PagerModel* pager() const;
    ScrollController& controller() { return m_controller; }
    ItemListView* pageList() const { return m_pages; }
    WidgetView* dots() const { return m_dots; }
    /// The width of one page (0 before the first layout).
    double pageExtent() const { return m_extent; }

    // IPagerControl.
    void page(const Value& target) override;
    std::optional<double> currentPosition() const override;
    void jumpToPage(int position) override;
    /// The page (from 1) the last move went to.
    std::optional<qint64> lastTarget() const { return m_lastTarget; }

    void onModelChange(const QString& property, const Value& value) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    void followController();
    void followExtent();

    std::shared_ptr<PagerModel> m_pager;
    ScrollController m_controller;
    ItemListView* m_pages = nullptr;
    WidgetView* m_dots = nullptr;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    double m_extent = 0;
    // The page shown, from 0, as of the last move of the controller.
    double m_position = 0;
    bool m_laidOut = false;
    int m_listener = 0;
    int m_metricsListener = 0;
    int m_hoverListener = 0;
    std::optional<qint64> m_lastTarget;
    // The page, from 0, that pages built from new rows show once the list has taken them up.
    std::optional<int> m_pageAfterReload;
};

/// Registers the pager's and its pages' views with the view factory.
void registerPagerViews();

} // namespace vyn
