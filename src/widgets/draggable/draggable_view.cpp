/*
 * Lets the user pick up an element and carry a picture of it over the page. The gesture handlers
 * drive one cycle: startDrag puts a DragPictureView into the overlay, followPointer moves it, and
 * endDrag removes it and offers the model to the drop zone under the pointer. The flag m_dragging
 * ties these steps to build, which leaves the element's place empty for as long as it is set.
 */
#include "widgets/draggable/draggable_view.h"

#include "layout/render_leaf.h"
#include "views/overlay_view.h"
#include "widgets/box/box_view.h"
#include "widgets/draggable/draggable_model.h"
#include "widgets/droppable/droppable_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vyn {

// The view has no model, only the picture, and lets mouse events through to what lies beneath it.
DragPictureView::DragPictureView(QPixmap picture, QWidget* parent)
    : WidgetView(nullptr, parent)
    , m_picture(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPoint DragPictureView::cardOffset() const {
    // A long card's tilt reaches past the margin at its ends: the margin grows by that reach.
    const QSizeF size = m_picture.deviceIndependentSize();
    // The tilt is negative, so the sine is taken without its sign: only the size of the reach
    // counts.
    const double sin = std::abs(std::sin(kTilt));
    const double cos = std::cos(kTilt);
    const double reachX = (size.width() * cos + size.height() * sin - size.width()) / 2;
    const double reachY = (size.width() * sin + size.height() * cos - size.height()) / 2;
    // The reach can be negative for a card far wider than it is tall, hence the floor at zero. A
    // 1000 by 100 picture reaches about 2.3 sideways and 34.8 up and down, which gives an offset
    // of (43, 75).
    return {kMargin + int(std::ceil(std::max(0.0, reachX))), kMargin + int(std::ceil(std::max(0.0, reachY)))};
}

std::unique_ptr<RenderBox> DragPictureView::build(const BoxConstraints&) {
    const QSizeF size = m_picture.deviceIndependentSize();
    const QPoint offset = cardOffset();
    // The offset counts on both sides: a 1000 by 100 picture with offset (43, 75) needs 1086 by
    // 250. The given constraints play no part.
    return std::make_unique<RenderLeaf>(Size{size.width() + 2 * offset.x(), size.height() + 2 * offset.y()});
}

void DragPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = m_picture.deviceIndependentSize();
    const QRectF card(cardOffset(), size);
    // Turned about the card's centre.
    painter.translate(card.center());
    // QPainter turns in degrees while kTilt is in radians, which makes about -4 degrees here.
    painter.rotate(kTilt * 180.0 / M_PI);
    painter.translate(-card.center());
    BoxShadow shadow;
    shadow.color = QColor(0, 0, 0, 60);
    shadow.offset = QPointF(0, kElevation / 2);
    shadow.blurRadius = kElevation;
    // Drawn before the picture, so that the picture covers the shadow's middle, and under the same
    // rotation, so that both tilt together.
    BoxPainter::paintShadow(painter, card, {}, shadow);
    painter.drawPixmap(card.topLeft(), m_picture);
}

DraggableView::DraggableView(std::shared_ptr<DraggableModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    GestureRecognizer::Handlers handlers;
    handlers.horizontalDrag = true;
    handlers.verticalDrag = true;
    handlers.onDragStart = [this](const GestureDrag& details) { startDrag(details.position); };
    handlers.onDragUpdate = [this](const GestureDrag& details) { followPointer(details.position); };
    handlers.onDragEnd = [this](const GestureDrag& details) { endDrag(details.position); };
    m_drag.setHandlers(std::move(handlers));
    m_drag.attach(this, [](const QMouseEvent& event) { return event.button() == Qt::LeftButton; });
    setCursor(Qt::OpenHandCursor);
}

// The view can be destroyed in the middle of a drag, and would then leave the mouse grabbed and
// its picture in the overlay. The overlay may have gone first, in which case the QPointer is null.
DraggableView::~DraggableView() {
    if (m_dragging)
        releaseMouse();
    if (m_overlay)
        m_overlay->remove(m_entry);
}

DraggableModel* DraggableView::draggable() const {
    return dynamic_cast<DraggableModel*>(model());
}

DragPictureView* DraggableView::picture() const {
    return m_overlay ? dynamic_cast<DragPictureView*>(m_overlay->entryView(m_entry)) : nullptr;
}

void DraggableView::startDrag(const QPointF& global) {
    m_overlay = OverlayView::of(this);
    if (!m_overlay)
        return;
    // The picture keeps the element's offset from the pointer.
    m_grabOffset = global - QPointF(mapToGlobal(QPoint(0, 0)));
    OverlayView::Entry entry;
    // The snapshot is taken before m_dragging is set and the rebuild requested, while the
    // element's content is still in place.
    entry.view = new DragPictureView(grab());
    entry.loose = true;
    entry.passThrough = true;
    m_entry = m_overlay->insert(std::move(entry));
    // Must be set before followPointer below, which does nothing without it.
    m_dragging = true;
    // The element's place empties while it is away: the pointer stays with this view all the same.
    grabMouse();
    followPointer(global);
    setCursor(Qt::ClosedHandCursor);
    markNeedsBuild();
    // The returned task is not waited for, so the drag goes on whatever the event string yields.
    if (DraggableModel* model = draggable())
        model->onDrag();
}

void DraggableView::followPointer(const QPointF& global) {
    if (!m_dragging || !m_overlay)
        return;
    const DragPictureView* shown = picture();
    // Takes off both the grab offset and the picture's margin, so the card itself keeps its place
    // under the pointer. With the pointer at (200, 100), a grab offset of (10, 5) and a card
    // offset of (43, 75), the view goes to (147, 20) and the card to (190, 95).
    const QPointF topLeft = QPointF(m_overlay->mapFromGlobal(global.toPoint())) - m_grabOffset -
                            QPointF(shown ? shown->cardOffset() : QPoint());
    m_overlay->move(m_entry, [topLeft](const Size& box) -> Rect {
        return {topLeft.x(), topLeft.y(), box.width, box.height};
    });
}

void DraggableView::endDrag(const QPointF& global) {
    if (!m_dragging)
        return;
    // The zone is looked up first, while the overlay entry still exists. The drag is then fully
    // wound up before accept runs, so the drop's event string finds the element back in its place
    // and the mouse released.
    DroppableView* zone = DroppableView::at(this, global.toPoint(), m_overlay);
    if (m_overlay)
        m_overlay->remove(m_entry);
    m_entry = 0;
    m_dragging = false;
    releaseMouse();
    setCursor(Qt::OpenHandCursor);
    markNeedsBuild();
    // The static cast holds because the constructor takes nothing but a DraggableModel.
    const auto dragged = std::static_pointer_cast<DraggableModel>(sharedModel());
    if (zone && dragged && zone->willAccept(dragged.get()))
        zone->accept(dragged);
}

std::unique_ptr<RenderBox> DraggableView::build(const BoxConstraints& constraints) {
    DraggableModel* model = draggable();
    // Visibility is checked first, so a hidden element goes offstage even during a drag.
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    // Its place stays empty while the picture is away.
    if (m_dragging)
        return emptyBox();
    std::unique_ptr<RenderBox> content = childrenNode(*model, Grouping::stack);
    return content ? std::move(content) : emptyBox();
}

} // namespace vyn
