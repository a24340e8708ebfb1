#pragma once

#include "views/scroll_controller.h"
#include "widgets/pager/pager_model.h"
#include "widgets/widget/widget_view.h"

#include <memory>

namespace vyn {

class BusyModel;
class BusyView;
class ItemListView;

/// Draws a pager: its pages side by side, one whole page in view, swiped or moved by the controller,
/// with a row of dots under them (one per page, the shown one larger) that moves to the tapped page.
/// Only the pages in or next to the view have views.
class PagerView final : public WidgetView, public IPagerControl {
public:
    static constexpr int kDotAnimationMs = 150;
    static constexpr int kPageStepMs = 150;

    PagerView(std::shared_ptr<PagerModel> model, QWidget* parent = nullptr);
    ~PagerView() override;

    PagerModel* pager() const;
    ScrollController& controller() { return m_controller; }
    ItemListView* pageList() const { return m_pages; }
    QWidget* dots() const { return m_dots; }

    // IPagerControl.
    void page(const Value& target) override;
    std::optional<double> currentPosition() const override;
    void jumpToPage(int position) override;
    /// The page (from 1) the last move went to.
    std::optional<qint64> lastTarget() const { return m_lastTarget; }

    void onModelChange(const QString& property, const Value& value) override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;

private:
    void followController();

    std::shared_ptr<PagerModel> m_pager;
    ScrollController m_controller;
    ItemListView* m_pages = nullptr;
    QWidget* m_dots = nullptr;
    std::shared_ptr<BusyModel> m_busyModel;
    BusyView* m_busy = nullptr;
    double m_extent = 0;
    bool m_laidOut = false;
    int m_listener = 0;
    std::optional<qint64> m_lastTarget;
};

/// Registers the pager's and its pages' views with the view factory.
void registerPagerViews();

} // namespace vyn
