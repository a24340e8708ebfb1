#pragma once

#include "views/gesture_recognizer.h"
#include "views/scroll_controller.h"
#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QStringList>

#include <optional>

namespace vyn {

class BreadcrumbModel;
class ScrollView;
struct PageConfiguration;

/// The names of a breadcrumb's trail in one row: each after a separator ("/", none before the first),
/// underlined while the pointer is over it. A tap on the name at position k of n pages goes back
/// n − k − 1 pages, or reloads the top page when that is 0.
class BreadcrumbTrailView final : public WidgetView {
public:
    static constexpr double kNameSize = 13;
    static constexpr double kSeparatorSize = 14;

    explicit BreadcrumbTrailView(QWidget* parent = nullptr);

    void setTrail(QStringList names, QColor color);
    const QStringList& names() const { return m_names; }
    /// Where the name at `index` lies in this view, with its separator before it.
    QRectF crumbRect(int index) const;
    /// The name under the pointer, or -1.
    int hovered() const { return m_hovered; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Crumb {
        double left = 0;
        double separatorLeft = 0;
        double nameLeft = 0;
        double width = 0;
    };
    void layoutCrumbs();
    int crumbAt(const QPointF& position) const;
    void onTap(int index);

    QStringList m_names;
    QColor m_color;
    std::vector<Crumb> m_crumbs;
    double m_width = 0;
    int m_hovered = -1;
    int m_pressed = -1;
    GestureRecognizer m_taps;
};

/// Draws a breadcrumb: the trail read from the page stack at every build, in a horizontal scrolled
/// area of the bar's width (the screen's unless a smaller one is set) and height (25 unless set), on
/// the bar's colour at its opacity. The area shows no scroll bar, which would cover the names of so low
/// a bar: a trail longer than the bar scrolls sideways under the wheel.
class BreadcrumbView final : public WidgetView {
public:
    explicit BreadcrumbView(std::shared_ptr<BreadcrumbModel> model, QWidget* parent = nullptr);
    ~BreadcrumbView() override;

    BreadcrumbModel* breadcrumb() const;
    BreadcrumbTrailView* trail() const { return m_trail; }
    ScrollController& controller() { return m_controller; }
    /// The colour the bar is filled with (none: transparent).
    std::optional<QColor> background() const { return m_background; }

    /// A page's short name in the trail: its title, else its url, lower-cased, after the last "/" and
    /// before the first ".xml".
    static QString crumbName(const PageConfiguration& configuration);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ScrollController m_controller;
    ScrollView* m_scroll = nullptr;
    BreadcrumbTrailView* m_trail = nullptr;
    RenderBox* m_barNode = nullptr;
    std::optional<QColor> m_background;
    int m_hoverListener = 0;
};

} // namespace vyn
