#pragma once

#include "helper/clock.h"
#include "views/gesture_recognizer.h"
#include "widgets/framework/page_navigator.h"
#include "widgets/tooltip/v2/src/position_manager.h"
#include "widgets/tooltip/v2/tooltip_model.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace vyn {

class OverlayView;

/// Wraps the view of an element that carries an overlay tooltip (its trigger) and shows the bubble in
/// the page's overlay: on a tap, a long press or the pointer over the trigger, as the tooltip's open
/// method says (the pointer when the device has a mouse, else a long press). The bubble is measured
/// once, invisibly, after the first frame; the placement is computed at each opening. Any page change
/// hides it. Only one auto-hide time-out runs: each opening starts it anew and each hide stops it. It
/// holds the moved drawing of its trigger (a turned picture, a moved child) without cutting it.
class TooltipView final : public WidgetView,
                          public INavigatorObserver,
                          public ITooltipController,
                          public DrawingHolder {
public:
    static constexpr double kArrowWidth = 16;
    static constexpr double kArrowHeight = 10;
    /// How long the bubble stays after the pointer leaves, without a time-out.
    static constexpr int kHoverExitMs = 250;

    /// Takes `trigger` (the host's view) as its child.
    TooltipView(std::shared_ptr<TooltipModel> model, WidgetView* trigger, QWidget* parent = nullptr);
    ~TooltipView() override;

    TooltipModel* tooltip() const;
    WidgetView* trigger() const { return m_trigger; }
    OpenMethods opener() const { return m_opener; }
    TooltipPosition position() const { return m_position; }
    /// The measured bubble (0 by 0 until measured).
    const ElementBox& bubbleBox() const { return m_bubbleBox; }
    bool measured() const { return m_measured; }
    /// The placement of the bubble shown (none while hidden).
    const std::optional<ToolTipElementsDisplay>& shownAt() const { return m_shownAt; }
    /// The views of the bubble shown, and of its arrow and barrier when it has them (null otherwise).
    WidgetView* bubbleView() const;
    WidgetView* arrowView() const;
    WidgetView* barrierView() const;

    LayoutBoxChildData layoutChildData() const override;

    // ITooltipController.
    bool isShown() const override { return !m_entries.empty(); }
    void showOverlay() override;
    void hideOverlay() override;

    // INavigatorObserver.
    void onNavigatorPush(const std::optional<ValueMap>&) override {}
    ValueMap onNavigatorPop() override { return {}; }
    void onNavigatorChange() override { hideOverlay(); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    const WidgetView* heldView() const override { return m_trigger; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void loadHiddenOverlay();
    void toggle();

    WidgetView* m_trigger;
    TooltipPosition m_position;
    OpenMethods m_opener;
    ElementBox m_bubbleBox;
    bool m_measured = false;
    QPointer<OverlayView> m_overlay;
    int m_measuring = 0;
    // The overlay entries of the shown bubble: barrier, bubble and arrow, as it has them.
    std::vector<int> m_entries;
    int m_bubbleEntry = 0;
    int m_arrowEntry = 0;
    int m_barrierEntry = 0;
    std::optional<ToolTipElementsDisplay> m_shownAt;
    std::unique_ptr<TimerHandle> m_hoverTimer;
    std::unique_ptr<TimerHandle> m_autoHide;
    GestureRecognizer m_gestures;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
