#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/tooltip/v2/src/position_manager.h"
#include "widgets/widget/widget_view.h"

#include <QColor>

#include <functional>

namespace vyn {

/// A tooltip's bubble: its colour behind the content, with the padding on every side and the corner
/// radii, at most 300 wide and as large as the content otherwise.
class BubbleView final : public WidgetView {
public:
    static constexpr double kMaxWidth = 300;

    struct Style {
        QColor color;
        double padding = 0;
        BorderRadius radius;
    };

    /// `content` is the tooltip whose drawn children fill the bubble.
    BubbleView(std::shared_ptr<ViewableWidgetModel> content, Style style, QWidget* parent = nullptr);

    const Style& style() const { return m_style; }
    /// Called once, after the first frame that laid the bubble out, with its size.
    void onMeasured(std::function<void(const QSizeF&)> measured) { m_measured = std::move(measured); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void layoutCompleted() override;

private:
    std::shared_ptr<ViewableWidgetModel> m_content;
    Style m_style;
    RenderBox* m_box = nullptr;
    std::function<void(const QSizeF&)> m_measured;
};

/// A tooltip's arrow for a placement, filled with the bubble's colour. The pointer passes through it.
class ArrowView final : public WidgetView {
public:
    ArrowView(TooltipPosition position, QColor color, QWidget* parent = nullptr);

    TooltipPosition position() const { return m_position; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TooltipPosition m_position;
    QColor m_color;
};

/// The dim barrier behind a modal tooltip: black at 38 % over a light theme, 54 % over a dark one. It
/// leaves out the trigger, which stays usable above it; a tap on it runs its action.
class BarrierView final : public WidgetView {
public:
    BarrierView(QRect hole, std::function<void()> onTap, QWidget* parent = nullptr);

    /// The barrier's colour for the current theme.
    static QColor dimColor();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childrenPlaced() override;

private:
    /// Lets the pointer through the hole to the trigger.
    void cutHole();

    QRect m_hole;
    GestureRecognizer m_taps;
};

} // namespace vyn
