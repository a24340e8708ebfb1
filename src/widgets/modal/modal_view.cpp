/*
 * Shows one in-page window as a framed box with a header and resize handles, or as a small tile
 * when it is minimized. Each build settles on one state (nothing, measuring, frame or tile) in
 * m_shown, and painting, placement and hit testing follow it. A window of unknown size is first
 * laid out without limits; the reported size then leads to a second build. Mouse input goes to a
 * header button, the tile or the gesture recognizer, whose drags change m_geometry and ask for a
 * rebuild. Closing, raising and parking go through the manager found above this widget.
 */
#include "widgets/modal/modal_view.h"

#include "layout/measure_object.h"
#include "layout/overlay_stack.h"
#include "layout/render_wrappers.h"
#include "layout/screen_size.h"
#include "observable/binding.h"
#include "observable/color.h"
#include "views/render_view_host.h"
#include "views/frame_scheduler.h"
#include "views/surface_view.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/framework/framework_model.h"
#include "widgets/modal/modal_manager_model.h"
#include "widgets/modal/modal_manager_view.h"

#include <QDebug>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace vyn {

namespace {

/// Draws the content of a minimized window scaled down into its tile, centred in `room` from the
/// content's origin; every change of the content shows there at once.
class TileScaleEffect final : public QGraphicsEffect {
public:
    // The room is in logical pixels and fixed for the life of the effect.
    TileScaleEffect(const QSizeF& room, QObject* parent)
        : QGraphicsEffect(parent)
        , m_room(room) {}

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        // The pixmap is measured in device pixels, so it is divided by its ratio before fitting.
        // Content of 800 x 600 at ratio 2 arrives as 1600 x 1200; in a room of 100 x 100 it
        // becomes 100 x 75 and is drawn 12.5 down from the top.
        const QSizeF fitted =
            (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).scaled(m_room, Qt::KeepAspectRatio);
        const QPointF at = QPointF(offset) + QPointF((m_room.width() - fitted.width()) / 2,
                                                     (m_room.height() - fitted.height()) / 2);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is in logical units but the source rectangle is in the pixmap's own pixels;
        // mixing them would crop the picture on a high-density screen.
        painter->drawPixmap(QRectF(at, fitted), pixmap, QRectF(pixmap.rect()));
        painter->restore();
    }

private:
    QSizeF m_room;
};

} // namespace

namespace {

using Edge = ModalGeometry::Edge;

// The handles in drawing order (later ones on top).
constexpr std::array<Edge, 8> kHandleOrder{Edge::left,        Edge::right,   Edge::top,
                                           Edge::bottom,      Edge::topLeft, Edge::bottomLeft,
                                           Edge::bottomRight, Edge::topRight};

// Between the header's buttons and after the last.
constexpr double kSpacer = 5;
constexpr double kGlyph = 16;
// Desktop windows have no system bar over the page.
constexpr double kTopPadding = 0;

Qt::CursorShape cursorOf(Edge edge) {
    switch (edge) {
    case Edge::left:
    case Edge::right:
        return Qt::SizeHorCursor;
    case Edge::top:
    case Edge::bottom:
        return Qt::SizeVerCursor;
    case Edge::topLeft:
    case Edge::bottomRight:
        return Qt::SizeFDiagCursor;
    case Edge::topRight:
    case Edge::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    // Reached only by a value outside the eight named edges, which all return above.
    return Qt::ArrowCursor;
}

QColor colorOf(const Value& value, const QColor& fallback) {
    if (const auto argb = Color::of(value))
        return QColor::fromRgba(*argb);
    return fallback;
}

} // namespace

ModalView::ModalView(std::shared_ptr<ModalModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {
    // Without tracking, Qt sends move events only while a button is held, and the header buttons
    // could not light up under the pointer.
    setMouseTracking(true);
    if (ModalModel* window = this->window()) {
        // The content size and place come from the model once; later changes there wait for the next
        // opening.
        m_geometry.current.width = window->width();
        m_geometry.current.height = window->height();
        m_geometry.current.left = window->x();
        m_geometry.current.top = window->y();
    }
    // These gestures serve presses on the frame that miss the header buttons. Starting a drag
    // raises the window, each update moves it by the step since the last one, and a double tap
    // undoes a changed size or place.
    GestureRecognizer::Handlers handlers;
    handlers.freeDrag = true;
    handlers.dragSlop = GestureRecognizer::kSurfaceDragSlop;
    handlers.onDragStart = [this](const GestureDrag&) { onBringToFront(); };
    handlers.onDragUpdate = [this](const GestureDrag& d) { onDrag(d.delta.x(), d.delta.y()); };
    handlers.onDragEnd = [this](const GestureDrag&) { onDragEnd(); };
    handlers.onDoubleTap = [this] { onRestoreTo(); };
    m_gestures.setHandlers(std::move(handlers));
}

ModalView::~ModalView() = default;

ModalModel* ModalView::window() const {
    return dynamic_cast<ModalModel*>(model());
}

// Looked up from the parent on each call, so it follows the view when it is moved to another
// parent. It can be null, and callers check for that.
ModalManagerModel* ModalView::manager() const {
    return ModalManagerModel::nearest(parentWidget());
}

// The "screen" is the top-level window the page lies in, not the monitor. The QWidget:: prefix is
// needed because window() in this class returns the model. A view that is its own top level falls
// back to ScreenSize.
Size ModalView::screen() const {
    if (const QWidget* top = QWidget::window(); top && top != this)
        return {double(top->width()), double(top->height())};
    return ScreenSize::get();
}

// Runs on each build past measuring, so it returns early when the window is the one already
// watched. After a move to another top-level window the old filter is removed first, or resizes
// there would still reach this view.
void ModalView::watchScreen() {
    QWidget* top = QWidget::window();
    if (top == this || top == m_screenWindow)
        return;
    if (m_screenWindow)
        m_screenWindow->removeEventFilter(this);
    m_screenWindow = top;
    top->installEventFilter(this);
}

bool ModalView::eventFilter(QObject* watched, QEvent* event) {
    // The window is laid out without limits, so nothing else tells it the screen has changed.
    if (watched == m_screenWindow && event->type() == QEvent::Resize)
        markNeedsBuild();
    return WidgetView::eventFilter(watched, event);
}

// Where the window belongs in a stack of the given size. A frame uses its own left and top, with 0
// for an unset one; a tile is placed by its slot and the stack's height. The other two states stay
// at the origin.
Offset ModalView::placement(const Size& stack) const {
    switch (m_shown) {
    case Shown::frame:
        return {m_geometry.current.left.value_or(0), m_geometry.current.top.value_or(0)};
    case Shown::tile:
        return ModalGeometry::tilePosition(m_slot.value_or(0), stack.height);
    case Shown::nothing:
    case Shown::measuring:
        break;
    }
    return {};
}

SurfaceView* ModalView::handle(Edge edge) const {
    return m_handles[size_t(edge)];
}

std::unique_ptr<RenderBox> ModalView::build(const BoxConstraints&) {
    // Cleared before any early return, so that a hidden, measured or minimized window does not go
    // on offering the slot or handles of an earlier build.
    m_slot.reset();
    m_handles.fill(nullptr);
    ModalModel* model = window();
    if (!model || !model->visible()) {
        m_shown = Shown::nothing;
        return offstage();
    }
    // Kept under the key's address, so the same content view, with its state, serves the
    // measuring, frame and tile builds.
    m_content = keptView<BoxView>(&m_contentKey, [this](QWidget* parent) {
        return new BoxView(std::static_pointer_cast<BoxModel>(sharedModel()), parent);
    });

    if (!m_geometry.sizeKnown()) {
        // Measured first: the content laid out without limits reports its size after the frame.
        m_shown = Shown::measuring;
        // The size is reported after the frame, when this view may already be gone; the guarded
        // pointer turns that late call into nothing.
        QPointer<ModalView> self(this);
        return std::make_unique<MeasureObject>(
            FrameScheduler::instance(),
            [self](const Size& size, const std::any&) {
                if (self)
                    self->onMeasured(size);
            },
            std::any{}, m_content->mount(), m_measured);
    }

    // Recorded before the frame is built, because the model's bordercolor() falls back to it, both
    // for the header and for others who ask the model.
    model->setThemeBorderColor(ViewTheme::color(QStringLiteral("surfacevariant")));
    watchScreen();
    const Size media = screen();
    const double available = media.height - kTopPadding;
    // Clamped before the choice between tile and frame, since both lay the content out at this
    // size.
    m_geometry.clamp(media.width, available);

    ModalManagerModel* owner = manager();
    if (m_minimized) {
        m_shown = Shown::tile;
        // Parking gives the tile its slot. Without a manager, or when none is given, the tile
        // takes slot 0.
        m_slot = owner ? owner->park(model) : std::optional<int>(0);
        if (!m_slot)
            m_slot = 0;
        setCursor(Qt::PointingHandCursor);
        return buildTile();
    }
    // Undoes the scaling and the mouse transparency of the tile before the content is used at full
    // size again.
    showContentInTile(false);
    m_geometry.place(media.width, available, kTopPadding);
    std::unique_ptr<RenderBox> frame = buildFrame();
    if (owner)
        owner->unpark(model);
    m_shown = Shown::frame;
    // Removes the hand cursor left by the tile. While a header button is hovered the hand stays,
    // because setHovered() would not set it again for the same button.
    if (!m_hovered)
        unsetCursor();
    return frame;
}

// Returns a box of the card's size in either case. When the content cannot be drawn live, the box
// is empty and paintTile() shows the snapshot instead.
std::unique_ptr<RenderBox> ModalView::buildTile() {
    const Size card = ModalGeometry::tileCardSize();
    if (!m_content || !showContentInTile(true))
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(card));
    // The content stays laid out at its own size, drawn scaled into the tile: it is live there.
    auto stack = std::make_unique<RenderOverlayStack>(card);
    // The content keeps its full layout size here, larger than the card if need be; only the
    // effect shrinks what is drawn. The offset matches paintTile(), whose card starts at 1 and is
    // inset by the padding.
    stack->addAt(std::make_unique<RenderConstrainedBox>(
                     BoxConstraints::tight({m_geometry.width(), m_geometry.height()}), m_content->mount()),
                 {1 + kTilePadding, 1 + kTilePadding, m_geometry.width(), m_geometry.height()});
    return stack;
}

// Switches the content between tile and normal drawing, and answers true only when it is drawn
// live in the tile. Repeated calls with the same value are harmless: an installed effect is
// reused.
bool ModalView::showContentInTile(bool tile) {
    if (!m_content)
        return false;
    auto* scaled = dynamic_cast<TileScaleEffect*>(m_content->graphicsEffect());
    if (!tile) {
        // Only the tile's own effect is taken off, so an effect belonging to the content survives.
        // Qt deletes the removed effect.
        if (scaled)
            m_content->setGraphicsEffect(nullptr);
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        return false;
    }
    // Content that draws through an effect of its own shows as it was when minimized.
    if (!scaled && m_content->graphicsEffect())
        return false;
    // The content widget takes ownership of the effect. Its room is the tile less the padding on
    // both sides, the same area paintTile() gives a snapshot.
    if (!scaled)
        m_content->setGraphicsEffect(
            new TileScaleEffect(QSizeF(ModalGeometry::kTileWidth - 2 * kTilePadding,
                                       ModalGeometry::kTileHeight - 2 * kTilePadding),
                                m_content));
    // A press on the tile restores the window: the content takes none.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Live content needs no snapshot, and an old one would be painted beneath it.
    m_snapshot = QPixmap();
    return true;
}

std::unique_ptr<RenderBox> ModalView::buildFrame() {
    ModalModel* model = window();
    const double w = m_geometry.width();
    const double h = m_geometry.height();
    const Size frame = m_geometry.frameSize();
    auto stack = std::make_unique<RenderOverlayStack>(frame);

    // Content that draws beyond its w x h box is cut off there, so it cannot spill over the margin
    // or the handles.
    auto clipped = std::make_unique<RenderClip>(
        BorderRadius{}, Clip::hardEdge,
        std::make_unique<RenderConstrainedBox>(BoxConstraints::tight({w, h}), m_content->mount()));
    stack->addAt(std::move(clipped),
                 {ModalGeometry::kMargin, ModalGeometry::kMargin + ModalGeometry::kHeaderHeight, w, h});

    if (model->resizeable()) {
        const double t = ModalGeometry::handleThickness(false);
        const double c = ModalGeometry::kCornerHandle;
        // Rectangles are in the frame's coordinates. The far sides are measured back from its full
        // size: with a frame 400 wide and a thickness of 4, the right handle starts at 396.
        const auto rectOf = [&](Edge edge) -> Rect {
            switch (edge) {
            case Edge::left:
                return {0, 0, t, h};
            case Edge::right:
                return {frame.width - t, 0, t, h};
            case Edge::top:
                return {0, 0, w, t};
            case Edge::bottom:
                return {0, frame.height - t, w, t};
            case Edge::topLeft:
                return {0, 0, c, c};
            case Edge::bottomLeft:
                return {0, frame.height - c, c, c};
            case Edge::bottomRight:
                return {frame.width - c, frame.height - c, c, c};
            case Edge::topRight:
                return {frame.width - c, 0, c, c};
            }
            return {};
        };
        // Added after the content so that the handles lie over it, with the corners last so that
        // they win where they overlap the sides.
        for (Edge edge : kHandleOrder) {
            const size_t i = size_t(edge);
            // One key per edge keeps the same handle view across builds. Each resize step asks for
            // a build, and a new view there would lose the drag in progress.
            auto* handle = keptView<SurfaceView>(&m_handleKeys[i], [this, edge](QWidget* parent) {
                auto* surface = new SurfaceView(parent);
                surface->setCursor(cursorOf(edge));
                GestureRecognizer::Handlers handlers;
                handlers.freeDrag = true;
                handlers.dragSlop = GestureRecognizer::kSurfaceDragSlop;
                // The handle is a view of its own with its own gestures, so it raises the window
                // itself on a press.
                handlers.onDown = [this](const QPointF&) { onBringToFront(); };
                handlers.onDragUpdate = [this, edge](const GestureDrag& d) {
                    onResize(edge, d.delta.x(), d.delta.y());
                };
                surface->gestures().setHandlers(std::move(handlers));
                return surface;
            });
            m_handles[i] = handle;
            stack->addAt(handle->mount(), rectOf(edge));
        }
    }
    return stack;
}

void ModalView::onModelChange(const QString& property, const Value& value) {
    WidgetView::onModelChange(property, value);
    const std::optional<Binding> binding = Binding::fromString(property);
    // Only the property part of the key matters, in any case; a key that cannot be parsed gives an
    // empty name and matches neither. Both properties concern the manager's view too, which holds
    // the barrier, so rebuilding this view alone would not do.
    const QString name = binding ? binding->property().toLower() : QString();
    if (name == QLatin1String("visible") || name == QLatin1String("modal"))
        if (ModalManagerModel* owner = manager())
            owner->refresh();
}

void ModalView::onMeasured(const Size& size) {
    // A page shown in the window shows its busy ring alone until it has loaded: that is not its size.
    // The loaded page is laid out anew and reported then, even at the ring's size.
    if (const ModalModel* model = window())
        if (const auto* page = dynamic_cast<const FrameworkModel*>(model->namedChild().get());
            page && !page->initialized()) {
            m_measured->reset();
            return;
        }
    // From here sizeKnown() should hold, and the build asked for next goes on to the frame or the
    // tile.
    m_geometry.measured(size);
    markNeedsBuild();
}

QRectF ModalView::headerRect() const {
    return {ModalGeometry::kMargin, ModalGeometry::kMargin, m_geometry.width(), ModalGeometry::kHeaderHeight};
}

std::optional<QRectF> ModalView::contentRect() const {
    if (m_shown != Shown::frame)
        return std::nullopt;
    return QRectF(ModalGeometry::kMargin, ModalGeometry::kMargin + ModalGeometry::kHeaderHeight,
                  m_geometry.width(), m_geometry.height());
}

// A window that is not closeable has no header buttons at all. A closeable modal one has just
// close, and a closeable one that is not modal has all three.
bool ModalView::buttonShown(Button button) const {
    const ModalModel* model = window();
    if (!model || !model->closeable())
        return false;
    return button == Button::close || !model->modal();
}

QRectF ModalView::buttonRect(Button button) const {
    const QRectF header = headerRect();
    const double side = ModalGeometry::kHeaderIconSize;
    // From the right end: a spacer, close, a spacer, maximize, a spacer, minimize.
    const int fromRight = button == Button::close ? 1 : button == Button::maximize ? 2 : 3;
    // Slots are fixed whichever buttons are shown. With a header ending at 400 and icons 20 wide,
    // close spans 375 to 395, maximize 350 to 370 and minimize 325 to 345.
    const double right = header.right() - fromRight * kSpacer - (fromRight - 1) * side;
    return {right - side, header.top() + (header.height() - side) / 2, side, side};
}

std::optional<ModalView::Button> ModalView::buttonAt(const QPointF& position) const {
    if (m_shown != Shown::frame)
        return std::nullopt;
    for (Button button : {Button::minimize, Button::maximize, Button::close})
        if (buttonShown(button) && buttonRect(button).contains(position))
            return button;
    return std::nullopt;
}

void ModalView::setHovered(std::optional<Button> button) {
    // Moves arrive in quick succession, so an unchanged button causes no repaint.
    if (button == m_hovered)
        return;
    m_hovered = button;
    // The tile has a hand cursor over its whole area, which must not be unset here.
    if (m_shown == Shown::frame) {
        if (button)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    update();
}

void ModalView::onClose() {
    ModalModel* model = window();
    if (!model || !model->closeable())
        return;
    if (ModalManagerModel* owner = manager())
        owner->remove(model);
}

void ModalView::onDismiss() {
    ModalModel* model = window();
    if (!model || !model->dismissable())
        return;
    if (ModalManagerModel* owner = manager())
        owner->remove(model);
}

// Depends on the closeable flag, as the header button does. The snapshot has to be taken before
// the rebuild, while the content still stands in the frame at its own size.
void ModalView::onMinimize() {
    ModalModel* model = window();
    if (!model || !model->closeable())
        return;
    // Content that cannot be drawn scaled in the tile shows there as it was.
    if (m_content && m_shown == Shown::frame && m_content->graphicsEffect())
        m_snapshot = m_content->grab();
    m_minimized = true;
    markNeedsBuild();
}

void ModalView::onRestore() {
    ModalModel* model = window();
    if (!model || !model->closeable())
        return;
    m_minimized = false;
    markNeedsBuild();
    onBringToFront();
}

void ModalView::onMaximizeWindow() {
    ModalModel* model = window();
    if (!model || !model->closeable())
        return;
    const Size media = screen();
    m_geometry.maximize(media.width, media.height - kTopPadding);
    markNeedsBuild();
}

// Serves the maximize button of a maximized window as well as the double tap, and brings a
// minimized window back to its frame.
void ModalView::onRestoreToLast() {
    m_minimized = false;
    m_geometry.restoreToLast();
    markNeedsBuild();
}

void ModalView::onRestoreToOriginal() {
    m_minimized = false;
    m_geometry.restoreToOriginal();
    markNeedsBuild();
}

// The geometry decides which earlier state a double tap returns to; with none to return to, the
// window stays as it is.
void ModalView::onRestoreTo() {
    switch (m_geometry.restoreTarget()) {
    case ModalGeometry::Restore::original:
        onRestoreToOriginal();
        break;
    case ModalGeometry::Restore::last:
        onRestoreToLast();
        break;
    case ModalGeometry::Restore::none:
        break;
    }
}

void ModalView::onBringToFront() {
    if (ModalManagerModel* owner = manager())
        owner->bringToFront(window());
}

void ModalView::onDrag(double dx, double dy) {
    ModalModel* model = window();
    if (!model || !model->draggable())
        return;
    m_geometry.drag(dx, dy, model->modal(), screen());
    markNeedsBuild();
    qDebug().noquote() << QStringLiteral("on drag %1,%2...")
                              .arg(m_geometry.current.left.value_or(0))
                              .arg(m_geometry.current.top.value_or(0));
}

void ModalView::onDragEnd() {
    qDebug().noquote() << QStringLiteral("on drag end ...");
    ModalModel* model = window();
    if (!model)
        return;
    // A true answer means the drag ends in minimizing. The build is asked for separately because
    // onMinimize() does nothing for a window that is not closeable.
    if (m_geometry.dragEnd(model->draggable(), model->modal(), screen())) {
        markNeedsBuild();
        onMinimize();
    }
}

void ModalView::onResize(Edge edge, double dx, double dy) {
    ModalModel* model = window();
    if (!model || !model->resizeable())
        return;
    // A step that the geometry does not accept causes no rebuild.
    if (m_geometry.resize(edge, dx, dy))
        markNeedsBuild();
}

void ModalView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_shown == Shown::frame) {
        // The content lies on a surface of the theme's colour, so that it does not mix with the page
        // under the window; a window with a colour of its own paints that over it.
        if (const auto content = contentRect())
            painter.fillRect(*content, ViewTheme::color(QStringLiteral("surface")));
        paintHeader(painter);
    } else if (m_shown == Shown::tile)
        paintTile(painter);
    // Ended before the base class paints, since Qt allows only one active painter on a widget at a
    // time.
    painter.end();
    WidgetView::paintEvent(event);
}

void ModalView::paintHeader(QPainter& painter) {
    const ModalModel* model = window();
    const QRectF header = headerRect();
    // One radius, the model's top right one, rounds both upper corners; zero or less is replaced
    // by 5. The lower corners stay square where the header meets the content.
    double radius = model->radiusTopRight();
    if (radius <= 0)
        radius = 5;
    painter.fillPath(BoxPainter::roundedPath(header, BorderRadius{radius, radius, 0, 0}),
                     colorOf(model->bordercolor(), Qt::white));
    for (Button button : {Button::minimize, Button::maximize, Button::close}) {
        if (!buttonShown(button))
            continue;
        const QColor ink = m_hovered == button ? ViewTheme::color(QStringLiteral("primary"))
                                               : ViewTheme::color(QStringLiteral("onsurfacevariant"));
        const QRectF box = buttonRect(button);
        // Centred in the button's box at a fixed size, so the clickable area can differ from the
        // drawn sign.
        const QRectF glyph(box.center() - QPointF(kGlyph / 2, kGlyph / 2), QSizeF(kGlyph, kGlyph));
        QPen pen(ink, 2);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (button) {
        case Button::minimize:
            // The 16 wide glyph less 2 at each end gives a line of 12, as wide as the maximize
            // square. The flat cap keeps the pen from lengthening it.
            painter.drawLine(QPointF(glyph.left() + 2, glyph.center().y()),
                             QPointF(glyph.right() - 2, glyph.center().y()));
            break;
        case Button::maximize: {
            // A 7:5 rectangle asks to restore a maximized window, a square to maximize.
            const QSizeF size = m_geometry.maximized() ? QSizeF(14, 10) : QSizeF(12, 12);
            painter.drawRect(QRectF(glyph.center() - QPointF(size.width() / 2, size.height() / 2), size));
            break;
        }
        case Button::close:
            painter.drawLine(glyph.topLeft() + QPointF(3, 3), glyph.bottomRight() - QPointF(3, 3));
            painter.drawLine(glyph.topRight() + QPointF(-3, 3), glyph.bottomLeft() + QPointF(3, -3));
            break;
        }
    }
}

void ModalView::paintTile(QPainter& painter) {
    const QRectF card(1, 1, ModalGeometry::kTileWidth, ModalGeometry::kTileHeight);
    const BorderRadius radius = BorderRadius::circular(4);
    QColor background = ViewTheme::color(QStringLiteral("secondary"));
    background.setAlphaF(0.5f);
    painter.fillPath(BoxPainter::roundedPath(card, radius), background);
    // A snapshot exists only for content with an effect of its own; otherwise the live content
    // view is drawn over this card.
    if (!m_snapshot.isNull()) {
        const QRectF room = card.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding);
        // Brought to logical pixels first, then fitted to the room with its proportions kept: 400
        // x 200 in a room of 100 x 80 becomes 100 x 50, centred.
        QSizeF fitted = QSizeF(m_snapshot.size()) / m_snapshot.devicePixelRatio();
        fitted.scale(room.size(), Qt::KeepAspectRatio);
        const QRectF target(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_snapshot, QRectF(m_snapshot.rect()));
    }
    // Drawn last so that the border stays whole over the background and the picture.
    BoxPainter::paintBorder(painter, card,
                            BoxBorder{EdgeInsets{2, 2, 2, 2}, ViewTheme::color(QStringLiteral("primary"))},
                            radius);
}

void ModalView::mousePressEvent(QMouseEvent* event) {
    // Other buttons, and presses while nothing or only the measuring pass is shown, are ignored so
    // that Qt offers them to the parent.
    if (event->button() != Qt::LeftButton || (m_shown != Shown::frame && m_shown != Shown::tile)) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_shown == Shown::tile) {
        // The press is only noted here; the window is restored on release, if that still falls on
        // the tile.
        m_tilePressed = true;
        return;
    }
    onBringToFront();
    m_pressed = buttonAt(event->position());
    // A press on a header button is kept from the gestures, so it cannot start a drag. Positions
    // are given in the top-level window's coordinates because this view moves during the drag, and
    // its own coordinates would move along with it.
    if (!m_pressed)
        m_gestures.press(mapTo(QWidget::window(), event->position()), true, qint64(event->timestamp()));
}

void ModalView::mouseMoveEvent(QMouseEvent* event) {
    // While a gesture is held the moves belong to it, and hover is left as it was.
    if (m_gestures.isPressed()) {
        m_gestures.move(mapTo(QWidget::window(), event->position()), qint64(event->timestamp()));
        return;
    }
    setHovered(buttonAt(event->position()));
    // Ignored after the hover update, so the parent can follow the pointer too.
    event->ignore();
}

void ModalView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The order mirrors the press: tile, header button, then gesture. Each press is answered by
    // just one of them.
    if (m_tilePressed) {
        m_tilePressed = false;
        if (rect().contains(event->position().toPoint()))
            onRestore();
        return;
    }
    if (m_pressed) {
        const Button pressed = *m_pressed;
        // Cleared before acting, because closing can take this window away and a later release
        // must not find an old button.
        m_pressed.reset();
        // Letting go anywhere but on the button that was pressed cancels the click.
        if (buttonAt(event->position()) != pressed)
            return;
        switch (pressed) {
        case Button::minimize:
            onMinimize();
            break;
        case Button::maximize:
            if (m_geometry.maximized())
                onRestoreToLast();
            else
                onMaximizeWindow();
            break;
        case Button::close:
            onClose();
            break;
        }
        return;
    }
    m_gestures.release(mapTo(QWidget::window(), event->position()), qint64(event->timestamp()));
}

void ModalView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click; the gestures tell the double tap from its time and place.
    mousePressEvent(event);
}

void ModalView::leaveEvent(QEvent* event) {
    // No move event follows once the pointer is outside, so the highlight has to be dropped here.
    setHovered(std::nullopt);
    WidgetView::leaveEvent(event);
}

} // namespace vyn

namespace vyn {

// Registers both halves: the element, so that markup can make the model, and the view class that
// shows such a model.
void registerModalViews() {
    registerModalElement();
    ViewFactory::registerView<ModalModel, ModalView>();
}

} // namespace vyn
