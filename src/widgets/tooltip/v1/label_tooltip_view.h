#pragma once

#include "helper/clock.h"
#include "views/gesture_recognizer.h"
#include "widgets/framework/page_navigator.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QFont>
#include <QPointer>

#include <memory>

namespace vyn {

class LabelTooltipModel;
class OverlayView;

/// The bubble of a label tooltip: its text, as plain text, in a box rounded by up to 22 on every
/// corner. The pointer passes through it.
class LabelBubbleView final : public WidgetView {
public:
    static constexpr int kRadius = 22;
    static constexpr double kHorizontalPadding = 8;
    static constexpr double kVerticalPadding = 4;
    static constexpr double kMinHeight = 24;

    LabelBubbleView(QString text, QFont font, QColor background, QColor color, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    /// The bubble's size for its text, wrapped within `maxWidth`.
    QSizeF sizeWithin(double maxWidth) const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_background;
    QColor m_color;
};

/// Draws a label tooltip's children (several in a column) and, when the pointer rests on them or a
/// long press holds them, shows the label in a bubble in the page's overlay, centred below them (above
/// when there is no room below). The label is shown as it is written: markup in it is text. The bubble
/// goes when the pointer leaves, after a while, or on any page change. With a label that is empty,
/// blank or "null" the children show alone. A single child that a transition moves or turns is not cut
/// to its place.
class LabelTooltipView final : public WidgetView, public INavigatorObserver, public DrawingHolder {
public:
    /// How far below or above the middle of the children the bubble lies.
    static constexpr double kVerticalOffset = 24;
    /// How long a bubble stays while the pointer rests.
    static constexpr int kShowMs = 10000;

    explicit LabelTooltipView(std::shared_ptr<LabelTooltipModel> model, QWidget* parent = nullptr);
    ~LabelTooltipView() override;

    LabelTooltipModel* labelTooltip() const;
    /// The label a bubble would show now (empty without one).
    const QString& label() const { return m_label; }
    /// The bubble shown, or null.
    LabelBubbleView* bubble() const;
    void showBubble();
    void hideBubble();

    // INavigatorObserver.
    void onNavigatorPush(const std::optional<ValueMap>&) override {}
    ValueMap onNavigatorPop() override { return {}; }
    void onNavigatorChange() override { hideBubble(); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    const WidgetView* heldView() const override { return onlyChildView(model()); }
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    GestureRecognizer m_longPress;
    QString m_label;
    QPointer<OverlayView> m_overlay;
    int m_entry = 0;
    std::unique_ptr<TimerHandle> m_autoHide;
};

} // namespace vyn
