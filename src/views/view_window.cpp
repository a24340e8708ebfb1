#include "views/view_window.h"

#include "views/frame_scheduler.h"
#include "views/render_view_host.h"
#include "widgets/box/box_view.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyn {

/// Places the widgets of the views where the laid-out tree put them. Walks the tree in paint order;
/// each view's widget goes to its node's rectangle relative to the enclosing view's widget (edges
/// rounded to whole pixels, so neighbours neither overlap nor leave gaps), siblings are restacked when
/// their paint order changed, views built again are repainted, and child views the tree left out are
/// hidden. The clips of the tree (a box's outline, a layout its children overflow) cut the widgets of
/// the views inside them.
class GeometryPass final : public ViewPaintContext {
public:
    static constexpr int kCastReach = 48;

    /// `layouts` counts the layouts run so far: a subtree walked since the last one is still in place.
    GeometryPass(qint64 frame, qint64 layouts)
        : m_frame(frame)
        , m_layouts(layouts) {}

    void paintBox(const RenderBox&, const Offset&) override {}

    void pushClip(const Rect& rect, const BorderRadius& radius, Clip clip) override {
        ClipArea area;
        // Inside a view that is moved, its clips move with it.
        area.own = QRectF(rect.left + m_shift.x(), rect.top + m_shift.y(), rect.width, rect.height);
        if (clip == Clip::none) {
            area.own = QRectF(-kUnbounded / 2, -kUnbounded / 2, kUnbounded, kUnbounded);
        } else if (!radius.isZero()) {
            area.radius = radius;
            area.ownRounded = true;
        }
        area.bounds = area.own;
        area.rounded = area.ownRounded;
        if (!m_clips.empty()) {
            const ClipArea& outer = m_clips.back();
            area.rounded = area.rounded || outer.rounded;
            area.bounds &= outer.bounds;
        }
        // The outlines are traced when a view inside needs them: most clipped boxes hold no view.
        m_clips.push_back(std::move(area));
    }

    void popClip() override {
        if (!m_clips.empty())
            m_clips.pop_back();
    }

    void pushOpacity(double) override {}
    void popOpacity() override {}

    bool enterView(WidgetView& view, const Offset& offset, const Size& size) override {
        const int x0 = int(std::lround(offset.dx)) + m_shift.x();
        const int y0 = int(std::lround(offset.dy)) + m_shift.y();
        const int x1 = int(std::lround(offset.dx + size.width)) + m_shift.x();
        const int y1 = int(std::lround(offset.dy + size.height)) + m_shift.y();
        const QRect laid(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        // Where the widget goes in the window: where it was laid out, unless its drawing is moved.
        QRect placed = laid;
        auto* moving = dynamic_cast<MovedDrawing*>(&view);
        QPoint moved;
        bool turned = false;
        bool holds = false;
        if (!m_stack.empty() && moving) {
            // What it draws about the origin the layout gave it: its own place, and the drawing it holds.
            const std::optional<QTransform> held = moving->heldDrawing();
            QRect covered(QPoint(), laid.size());
            if (held) {
                covered = MovedDrawing::drawingBounds(*held, laid.size());
                holds = true;
            }
            if (const std::optional<QTransform> drawing = moving->drawingTransform()) {
                if (drawing->type() <= QTransform::TxTranslate) {
                    moved = QPoint(int(std::lround(drawing->dx())), int(std::lround(drawing->dy())));
                } else {
                    covered = MovedDrawing::drawingBounds(*drawing, covered, laid.size());
                    turned = true;
                }
            }
            placed = covered.translated(laid.topLeft() + moved);
        }
        const QPoint parentOrigin = m_stack.empty() ? QPoint() : m_stack.back().bounds.topLeft();
        const QRect rect = placed.translated(-parentOrigin);
        // A view wholly outside the clips around it, with the reach of what it casts, shows nothing of
        // itself nor of the views inside it (their widgets lie within its own). When nothing was laid
        // out since its subtree was last placed (the window only scrolled), it is placed and cut away,
        // and what lies inside it is left as it is until it comes back into sight.
        const bool away = !m_stack.empty() && view.m_placedLayout == m_layouts && outOfSight(placed);
        if (view.geometry() != rect) {
            // What a view casts on its parent (a shadow) reaches a little past its edges.
            if (view.isPresent()) {
                repaintCast(view, view.geometry());
                repaintCast(view, rect);
            }
            view.setGeometry(rect);
        }
        view.m_seenFrame = m_frame;
        if (moving)
            moving->m_layoutOrigin = laid.topLeft() + moved - placed.topLeft();
        if (away) {
            addToOrder(view);
            if (m_clips.size() > m_stack.back().clipDepth)
                setMask(view, kCutAway);
            return false;
        }
        if (view.m_needsUpdate) {
            // What it casts on the views around it (a shadow, or one it no longer has) changed with it.
            repaintCast(view, rect);
            view.m_needsUpdate = false;
        }
        // Inside a widget cut away entirely nothing shows: the views there keep the cut they had until
        // it comes back into sight (a page's rows below the window need no cut of their own).
        bool cutAway = false;
        if (!m_stack.empty()) {
            addToOrder(view);
            cutAway = m_stack.back().cutAway ||
                      cutToClip(view, placed.topLeft(), m_stack.back().clipDepth,
                                turned || holds ? std::optional(laid.size()) : std::nullopt);
        }
        view.m_placedLayout = m_layouts;
        m_shift += moved;
        m_stack.push_back({&view, placed, {}, m_clips.size(), moved, turned, cutAway});
        return true;
    }

    void leaveView(WidgetView& view) override {
        Entry entry = std::move(m_stack.back());
        m_stack.pop_back();
        m_shift -= entry.moved;
        // A turned view draws a picture of itself and what lies inside it, placed just now.
        if (entry.turned)
            view.update();
        if (entry.order != view.paintOrder()) {
            // Each raise walks the siblings: views made in paint order are stacked so already.
            if (!stackedInOrder(view, entry.order)) {
                for (WidgetView* child : entry.order) {
                    child->raise();
                }
            }
            view.setPaintOrder(std::move(entry.order));
        }
        if (view.m_kept) {
            for (auto& [model, child] : view.m_kept->children) {
                if (child->m_seenFrame != m_frame && child->isPresent()) {
                    child->hide();
                }
            }
        }
        assignLeaves(view);
        // Shown after the views inside it: those are shown with it then, and only the view whose parent
        // already shows asks that parent for a layout (each such request scans the posted events). A
        // view in its parent's paint order is shown by the parent, which first decides whether it draws
        // the view (whose widget then stays unshown).
        if (!m_stack.empty() && view.parentWidget() == m_stack.back().view) {
            if (!view.m_present) {
                view.m_present = true;
                if (view.m_paintedByParent)
                    view.repaintInParent(view.geometry());
            }
        } else {
            view.setPresent(true);
        }
        view.childrenPlaced();
        // Whether a shadow below may reach outside this view, which its parent then paints.
        view.m_shadowsBelow =
            std::any_of(view.paintOrder().begin(), view.paintOrder().end(), [](const WidgetView* child) {
                return child->m_shadowsBelow || child->shadowBounds().has_value();
            });
    }

private:
    /// Whether `order` is the top of `view`'s stacking, bottom first (raising each would change nothing).
    static bool stackedInOrder(const WidgetView& view, const std::vector<WidgetView*>& order) {
        const QObjectList& children = view.children();
        if (qsizetype(order.size()) > children.size())
            return false;
        auto it = children.cend() - qsizetype(order.size());
        for (WidgetView* child : order) {
            if (*it++ != static_cast<QObject*>(child))
                return false;
        }
        return true;
    }

    /// Lets the child views of `view` that take no input be drawn by its paint, where nothing it does
    /// not draw lies beneath them (a widget of its own, or a child view painted by its own widget).
    static void assignLeaves(WidgetView& view) {
        const bool draws = view.paintsLeaves();
        bool any = false;
        // What lies beneath the next child, as one rectangle (a column or a row keeps it away from the
        // children that follow).
        QRect beneath;
        if (draws) {
            for (QObject* object : view.children()) {
                if (object->isWidgetType() && !dynamic_cast<WidgetView*>(object)) {
                    auto* widget = static_cast<QWidget*>(object);
                    if (!widget->isHidden())
                        beneath |= widget->geometry();
                }
            }
        }
        for (WidgetView* child : view.paintOrder()) {
            const QRect place = child->geometry();
            const bool leaf = draws && child->isPresent() && child->paintsAsLeaf() &&
                              !child->graphicsEffect() && holdsOnlyLeaves(*child) &&
                              !beneath.intersects(place);
            child->setPaintedByParent(leaf);
            if (child->isPresent())
                child->setPresent(true);
            if (leaf)
                any = true;
            else if (child->isPresent())
                beneath |= place;
        }
        view.m_paintsLeaves = any;
    }

    /// Whether every widget inside `widget` is a hidden view or one it draws: a view drawn by its parent
    /// draws the leaves inside it in the same paint (they were assigned before it).
    static bool holdsOnlyLeaves(const QWidget& widget) {
        const QObjectList& children = widget.children();
        return std::all_of(children.begin(), children.end(), [](const QObject* o) {
            if (!o->isWidgetType())
                return true;
            const auto* view = dynamic_cast<const WidgetView*>(o);
            return view && (!view->isPresent() || view->isPaintedByParent());
        });
    }

    /// Lists `view` in the paint order of the view around it, which paints what it casts. Only a child
    /// widget is listed: a paint order holds nothing its view does not own.
    void addToOrder(WidgetView& view) {
        Entry& around = m_stack.back();
        if (view.parentWidget() == around.view)
            around.order.push_back(&view);
    }

    /// Repaints `area` (in the coordinates of `view`'s parent) and the reach of what a view casts around
    /// it, wherever that falls in the window: shadows are painted by the views above the one that casts
    /// them, not only by its parent. A view that casts nothing, nor did when it was last placed, shows
    /// only within the widgets around it: the rest of the window is left as it is (a row moving out of
    /// a list's sight does not repaint the header above it).
    static void repaintCast(WidgetView& view, const QRect& area) {
        QWidget* parent = view.parentWidget();
        if (!parent) {
            view.update();
            return;
        }
        QWidget* top = parent->window();
        if (mayCast(view)) {
            const QRect reach = area.adjusted(-kCastReach, -kCastReach, kCastReach, kCastReach);
            top->update(QRect(parent->mapTo(top, reach.topLeft()), reach.size()));
            return;
        }
        // The widgets around it cut it.
        QRect shown = area;
        for (QWidget* around = parent; around != top && !shown.isEmpty(); around = around->parentWidget())
            shown = (shown & around->rect()).translated(around->pos());
        shown &= top->rect();
        if (!shown.isEmpty())
            top->update(shown);
    }

    /// Whether `view` casts something outside its widget now or may have when it was last placed: a
    /// shadow of its own, one of a view inside it that reaches outside (as the last frame found), or a
    /// box built again since, whose shadow may be gone.
    static bool mayCast(const WidgetView& view) {
        if (view.m_shadowsBelow || view.shadowBounds())
            return true;
        return view.m_needsUpdate && dynamic_cast<const BoxView*>(&view);
    }

    /// Whether `placed` (in the window) lies, with the reach of what it casts, wholly outside the clips.
    bool outOfSight(const QRect& placed) const {
        if (m_clips.empty())
            return false;
        const QRectF reach = QRectF(placed).adjusted(-kCastReach, -kCastReach, kCastReach, kCastReach);
        return !m_clips.back().bounds.intersects(reach);
    }

    /// Cuts `view`'s widget (whose origin in the window is `origin`) to the clips pushed since its
    /// parent widget's view was entered (`clipDepth` clips were there then); clips pushed before cut the
    /// parent, which cuts this widget with it. A widget inside the clips shows whole. A turned view is
    /// cut further to where its drawing lies (`laid` is its size as laid out), so that around that the
    /// pointer reaches what lies beneath; a view that holds a moved drawing, to its own place and that
    /// drawing. Answers whether the widget was cut away entirely.
    bool cutToClip(WidgetView& view, const QPoint& origin, size_t clipDepth,
                   std::optional<QSize> laid = std::nullopt) {
        const QRect rect = view.geometry();
        std::optional<QRegion> region;
        if (m_clips.size() > clipDepth) {
            const ClipArea& clip = traced(m_clips.size() - 1);
            const QRectF placed(QPointF(origin), QSizeF(rect.size()));
            const bool inside = clip.rounded ? clip.outline->contains(placed) : clip.bounds.contains(placed);
            if (!inside) {
                region = clip.rounded
                             ? QRegion(clip.touched->translated(-QPointF(origin)).toFillPolygon().toPolygon())
                             : QRegion(clip.bounds.translated(-QPointF(origin)).toAlignedRect());
                *region &= QRect(QPoint(), rect.size());
            }
        }
        auto* moving = dynamic_cast<MovedDrawing*>(&view);
        if (laid && moving) {
            // A pixel more on every side keeps the smoothed edges.
            const QPolygonF outline(QRectF(QPointF(-1, -1), QSizeF(*laid) + QSizeF(2, 2)));
            // What it draws: the drawing it holds with its own place, else its own drawing; turned with
            // its own turn (a move is its widget's).
            const std::optional<QTransform> drawing = moving->drawingTransform();
            const bool turned = drawing && drawing->type() > QTransform::TxTranslate;
            const QPointF at(moving->m_layoutOrigin);
            const auto drawn = [&](const QPolygonF& part) {
                return QRegion((turned ? drawing->map(part) : part).translated(at).toPolygon());
            };
            QRegion shape;
            if (const std::optional<QTransform> held = moving->heldDrawing()) {
                const QRect own(QPoint(), *laid);
                shape = drawn(held->map(outline)) |
                        (turned ? drawn(QPolygonF(QRectF(own))) : own.translated(moving->m_layoutOrigin));
            } else {
                shape = drawn(outline);
            }
            region = region ? *region & shape : shape;
        }
        if (!region) {
            setMask(view, QRegion());
            return false;
        }
        setMask(view, region->isEmpty() ? kCutAway : *region);
        return region->isEmpty();
    }

    /// Gives `view` the mask `region`, none when it is empty.
    static void setMask(WidgetView& view, const QRegion& region) {
        const QRegion current = view.mask();
        if (region.isEmpty()) {
            if (current.isEmpty())
                return;
            view.clearMask();
        } else if (current != region) {
            view.setMask(region);
        } else {
            return;
        }
        // The parent draws the view cut to its mask.
        if (view.m_paintedByParent && view.isPresent())
            view.repaintInParent(view.geometry());
    }

    /// An empty mask would show the whole widget: a widget cut away entirely keeps a region that lies
    /// outside it.
    static inline const QRegion kCutAway{-1, -1, 1, 1};
    static constexpr double kUnbounded = 1e9;

    /// How far outside a rounded outline the views inside it paint: a pixel the outline touches has its
    /// centre within half a diagonal of it, and the outline's curves are drawn as chords.
    static constexpr double kEdgeReach = 1.5;

    struct ClipArea {
        /// The clip's own rectangle, and its corners when they are rounded.
        QRectF own;
        BorderRadius radius;
        bool ownRounded = false;
        /// The rectangle of this clip and those around it.
        QRectF bounds;
        /// Whether a clip on the way has rounded corners.
        bool rounded = false;
        /// With `rounded`, once traced: the outline of this clip and those around it, and that outline
        /// widened to the pixels it touches.
        std::optional<QPainterPath> outline;
        std::optional<QPainterPath> touched;

        QPainterPath path() const {
            if (outline)
                return *outline;
            QPainterPath p;
            p.addRect(bounds);
            return p;
        }
        QPainterPath touchedPath() const { return touched ? *touched : path(); }
    };

    /// The clip at `index` with its outlines traced (those of the clips around it first).
    const ClipArea& traced(size_t index) {
        ClipArea& area = m_clips[index];
        if (!area.rounded || area.outline)
            return area;
        std::optional<QPainterPath> outline;
        std::optional<QPainterPath> touched;
        if (area.ownRounded) {
            outline = BoxPainter::roundedPath(area.own, area.radius);
            // Every pixel the outline touches: the views inside paint them whole, and the box that
            // clips them smooths its edge over them (BoxView's corner cover).
            // Only the curves widen: a straight edge keeps the views inside within the box.
            const BorderRadius& r = area.radius;
            const BorderRadius wider{r.topLeft + kEdgeReach, r.topRight + kEdgeReach,
                                     r.bottomLeft + kEdgeReach, r.bottomRight + kEdgeReach};
            QPainterPath box;
            box.addRect(area.own);
            touched = BoxPainter::roundedPath(
                          area.own.adjusted(-kEdgeReach, -kEdgeReach, kEdgeReach, kEdgeReach), wider)
                          .intersected(box);
        }
        if (index > 0 && (area.ownRounded || m_clips[index - 1].rounded)) {
            const ClipArea& outer = traced(index - 1);
            QPainterPath ownOutline;
            if (outline)
                ownOutline = *outline;
            else
                ownOutline.addRect(area.own);
            const QPainterPath ownTouched = touched ? *touched : ownOutline;
            touched = ownTouched.intersected(outer.touchedPath());
            outline = ownOutline.intersected(outer.path());
        }
        area.outline = std::move(outline);
        area.touched = std::move(touched);
        return area;
    }

    struct Entry {
        WidgetView* view = nullptr;
        /// Where the view's widget lies in the window.
        QRect bounds;
        std::vector<WidgetView*> order;
        /// How many clips were pushed when the view was entered.
        size_t clipDepth = 0;
        /// How far the view moves its drawing and everything in it.
        QPoint moved;
        /// Whether it draws itself turned (the views inside it are drawn with it, within its widget).
        bool turned = false;
        /// Whether its widget, or one around it, is cut away entirely.
        bool cutAway = false;
    };
    qint64 m_frame;
    qint64 m_layouts;
    std::vector<Entry> m_stack;
    /// How far the views being walked are moved, in all.
    QPoint m_shift;
    std::vector<ClipArea> m_clips;
};

qint64 ViewWindow::s_layouts = 0;

ViewWindow::ViewWindow(QWidget* parent)
    : QWidget(parent) {
    FrameScheduler::instance().addWindow(this);
}

ViewWindow::~ViewWindow() {
    FrameScheduler::instance().removeWindow(this);
    m_host.reset();
}

void ViewWindow::setRootView(WidgetView* view) {
    if (view == m_view) {
        return;
    }
    m_host.reset();
    if (m_view) {
        delete m_view;
    }
    m_view = view;
    if (m_view) {
        m_view->setParent(this);
        m_host = m_view->mount();
    }
    m_laidOutSize = {-1, -1};
    FrameScheduler::instance().requestLayout();
}

bool ViewWindow::runFrame(bool force, bool geometry) {
    if (!m_host) {
        return false;
    }
    const Size size{double(width()), double(height())};
    if (!force && !m_host->needsLayout() && size == m_laidOutSize) {
        if (!geometry || !m_host->hasSize()) {
            return false;
        }
        GeometryPass pass(FrameScheduler::instance().frameNumber(), s_layouts);
        m_host->paint(pass, Offset{});
        return true;
    }
    // Asked for everything, everything is laid out; otherwise what was marked, and what that changes.
    if (force)
        m_host->layout(BoxConstraints::tight(size));
    else
        m_host->relayout(BoxConstraints::tight(size));
    m_laidOutSize = size;
    ++s_layouts;
    GeometryPass pass(FrameScheduler::instance().frameNumber(), s_layouts);
    m_host->paint(pass, Offset{});
    return true;
}

void ViewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The frame lays the tree out again when the size differs from the one it was laid out at; the
    // resize a window gets when first shown, at the size it already had, lays nothing out again.
    FrameScheduler::instance().scheduleFrame();
}

} // namespace vyn
