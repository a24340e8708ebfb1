#pragma once

#include "views/gesture_recognizer.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QPixmap>
#include <QPointF>
#include <QPointer>

namespace vyn {

class DraggableModel;
class DroppableView;
class OverlayView;

/// The picture of a dragged element under the pointer: a copy of the element tilted slightly
/// counter-clockwise, lifted by a shadow. The pointer passes through it.
class DragPictureView final : public WidgetView {
public:
    /// The tilt, in radians.
    static constexpr double kTilt = -0.07;
    static constexpr double kElevation = 20;
    /// Room around the picture for its shadow, and for the tilt of a small picture.
    static constexpr int kMargin = 40;

    explicit DragPictureView(QPixmap picture, QWidget* parent = nullptr);
    const QPixmap& picture() const { return m_picture; }
    /// Where the untilted picture lies in the view: far enough in that the tilted one is not cut.
    QPoint cardOffset() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

/// Draws a drag element's children, over one another, under the grab cursor, and drags them: while the
/// pointer drags, the picture follows it in the page's overlay and the element's place stays empty;
/// released over a drop element that accepts the element's id, the drop runs there; anywhere else the
/// element just comes back. A single child that a transition moves or turns is not cut to its place.
class DraggableView final : public WidgetView, public DrawingHolder {
public:
    explicit DraggableView(std::shared_ptr<DraggableModel> model, QWidget* parent = nullptr);
    ~DraggableView() override;

    DraggableModel* draggable() const;
    bool isDragging() const { return m_dragging; }
    /// The picture under the pointer while dragging, or null.
    DragPictureView* picture() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    const WidgetView* heldView() const override { return onlyChildView(model()); }

private:
    void startDrag(const QPointF& global);
    void followPointer(const QPointF& global);
    void endDrag(const QPointF& global);

    GestureRecognizer m_drag;
    bool m_dragging = false;
    QPointF m_grabOffset;
    QPointer<OverlayView> m_overlay;
    int m_entry = 0;
};

} // namespace vyn
