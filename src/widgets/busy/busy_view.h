#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QTimer>

namespace vyn {

class BusyModel;
class OverlayView;

/// Draws a busy indicator: the element's children, then (when modal) a barrier the size of the screen
/// that dims and blocks what lies beneath, then an endlessly spinning ring, all centred over one
/// another. A hidden indicator draws nothing and takes no space. On a page, a modal indicator's
/// barrier and ring lie in the page's overlay, so that they cover the whole page, its header, footer
/// and windows included, and not only the box that holds the indicator.
class BusyView final : public WidgetView {
public:
    explicit BusyView(std::shared_ptr<BusyModel> model, QWidget* parent = nullptr);
    ~BusyView() override;

    /// Where the ring lies in this widget at the last frame, with its stroke and colour (none while
    /// hidden).
    std::optional<QRectF> ringRect() const;
    double ringStroke() const { return m_stroke; }
    QColor ringColor() const { return m_color; }
    /// Where the barrier lies (none without one).
    std::optional<QRectF> barrierRect() const;
    /// The barrier laid over the page, while there is one.
    WidgetView* pageBarrier() const;
    /// Paints the ring with `painter`, whose origin is this view's top-left.
    void paintRing(QPainter& painter) const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// An indicator that takes the clicks takes the keyboard too from the fields it covers.
    void layoutCompleted() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool blocks() const;
    /// Lays the barrier over the page, or takes it away, as the last build asked.
    void placePageBarrier();

    RenderBox* m_ring = nullptr;
    RenderBox* m_barrier = nullptr;
    bool m_blocking = false;
    double m_stroke = 0;
    QColor m_color;
    QColor m_barrierColor;
    QTimer m_spin;
    QElapsedTimer m_clock;
    bool m_wantsPageBarrier = false;
    QPointer<OverlayView> m_overlay;
    int m_pageBarrier = 0;
};

} // namespace vyn
