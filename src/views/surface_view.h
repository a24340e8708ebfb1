#pragma once

#include "views/gesture_recognizer.h"
#include "widgets/widget/widget_view.h"

#include <QColor>

#include <functional>
#include <optional>

namespace vyn {

/// A plain surface that stands for no model: it fills the place its parent gives it with a colour
/// (rounded or not, transparent by default), shows a cursor, and reports taps, pointer downs and drags
/// to callbacks. A surface that reports anything takes every press made on it (so nothing beneath it
/// sees them); one that reports nothing lets presses through to what lies beneath. Windows use it for
/// their barriers and resize handles, drawers for their tap targets, sheets and handles, the split view
/// for its divider.
class SurfaceView : public WidgetView {
public:
    explicit SurfaceView(QWidget* parent = nullptr);
    ~SurfaceView() override;

    void setFill(const QColor& color, double radius = 0);
    QColor fill() const { return m_fill; }

    /// The gestures the surface reports, fed with window coordinates and the events' own times.
    GestureRecognizer& gestures() { return m_gestures; }
    /// Whether presses stop here.
    bool takesPresses() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    double m_radius = 0;
    GestureRecognizer m_gestures;
};

} // namespace vyn
