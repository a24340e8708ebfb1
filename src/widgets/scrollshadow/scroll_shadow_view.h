#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>

namespace vyn {

class ScrollController;
class ScrollShadowModel;

/// The shadow along one edge of a scrolled area, telling that content lies beyond it: the leading
/// ("top") shadow shows while content lies before the window, the trailing ("bottom") one while content
/// lies after it. The same two words name the left and right edges of a horizontal area. It follows
/// the area's controller and lets the pointer through.
class ScrollShadow final : public WidgetView {
public:
    /// How far a shadow reaches into the area.
    static constexpr double kDepth = 10;

    ScrollShadow(ScrollController& controller, QString position, Axis axis, QColor color,
                 QWidget* parent = nullptr);
    ~ScrollShadow() override;

    /// Content lies before the window / after it.
    bool leading() const { return m_leading; }
    bool trailing() const { return m_trailing; }
    /// Whether this shadow shows now.
    bool showing() const;
    /// Recomputes the flags from the controller.
    void updateShadowsVisibility();
    /// False for a browser on a phone or tablet, which draws no scroll shadows.
    static bool drawsOnThisPlatform();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ScrollController& m_controller;
    QString m_position;
    Axis m_axis;
    QColor m_color;
    bool m_leading = false;
    bool m_trailing = false;
    int m_moveListener = 0;
    int m_metricsListener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The grid's shadow overlay: four empty, transparent layers as large as the grid.
class ScrollShadowView final : public WidgetView {
public:
    explicit ScrollShadowView(std::shared_ptr<ScrollShadowModel> model, QWidget* parent = nullptr);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
};

} // namespace vyn
