#include "widgets/widget/widget_view.h"

#include "helper/log.h"
#include "layout/plain_column.h"
#include "views/focus_order.h"
#include "views/frame_scheduler.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "widgets/widget/widget_model.h"

#include <QFocusEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vyn {

namespace {
/// The views whose models track their visibility (decided when a model is read, before its view is
/// made).
std::vector<WidgetView*>& trackedViews() {
    static std::vector<WidgetView*> views;
    return views;
}

bool tracksVisibility(const WidgetModel* model) {
    const auto* viewable = dynamic_cast<const ViewableWidgetModel*>(model);
    return viewable && viewable->tracksVisibility();
}
} // namespace

/// The top node of a view's render tree: builds the view's content through `runBuilder`.
class WidgetView::RootNode final : public RenderLayoutBoundary {
public:
    explicit RootNode(WidgetView& view)
        : m_view(view) {}

protected:
    void build(const BoxConstraints& constraints) override { m_view.runBuilder(constraints); }

private:
    WidgetView& m_view;
};

WidgetView::WidgetView(std::shared_ptr<WidgetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    // Geometry comes from the render tree; the widget is shown once a frame places it.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    m_root = std::make_unique<RootNode>(*this);
    listen(true);
    if (m_model) {
        m_model->initialize();
    }
    if (tracksVisibility(m_model.get())) {
        trackedViews().push_back(this);
    }
}

WidgetView::~WidgetView() {
    // The parent that drew this view paints its place without it (unless the parent goes too).
    if (m_paintedByParent && m_present) {
        const auto* parent = dynamic_cast<const WidgetView*>(parentWidget());
        if (!parent || !parent->m_deletingChildren)
            repaintInParent(geometry());
    }
    // The child views may still reach this view's model (a page's event manager) and their nodes lie in
    // its render tree: they go before either.
    deleteChildWidgets();
    leaveParent();
    std::erase(trackedViews(), this);
    listen(false);
    if (m_host) {
        m_host->release();
        m_host = nullptr;
    }
    m_root.reset();
}

void WidgetView::deleteChildWidgets() {
    m_deletingChildren = true;
    m_paintsLeaves = false;
    if (m_kept) {
        m_kept->paintOrder.clear();
        m_kept->children.clear();
    }
    // A child's destructor may delete a sibling it owns: each is checked before it goes.
    std::vector<QPointer<QWidget>> children;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.emplace_back(child);
    for (const QPointer<QWidget>& child : children)
        delete child.data();
}

void WidgetView::leaveParent() {
    auto* parent = dynamic_cast<WidgetView*>(parentWidget());
    if (!parent || !parent->m_kept)
        return;
    Kept& kept = *parent->m_kept;
    std::erase(kept.paintOrder, this);
    // Most views are kept under their model.
    if (const auto it = kept.children.find(model()); it != kept.children.end() && it->second == this)
        kept.children.erase(it);
    else
        std::erase_if(kept.children, [this](const auto& child) { return child.second == this; });
}

bool WidgetView::event(QEvent* event) {
    // A view that moves to another parent is neither painted nor kept by the one it leaves.
    if (event->type() == QEvent::ParentAboutToChange) {
        setPaintedByParent(false);
        leaveParent();
    } else if (event->type() == QEvent::ParentChange) {
        // A widget given another parent is hidden until shown again.
        m_present = !isHidden();
    }
    // A widget that paints nothing repaints nothing either: the parent that draws it does.
    if (m_paintedByParent) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            repaintInParent(geometry());
            break;
        case QEvent::Move:
            repaintInParent(QRect(static_cast<QMoveEvent*>(event)->oldPos(), size()));
            repaintInParent(geometry());
            break;
        case QEvent::Resize:
            repaintInParent(QRect(pos(), static_cast<QResizeEvent*>(event)->oldSize()));
            repaintInParent(geometry());
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void WidgetView::setPaintedByParent(bool painted) {
    if (painted == m_paintedByParent)
        return;
    m_paintedByParent = painted;
    // Qt sends no paint event to a widget whose updates are off; it still shows, places and answers.
    setUpdatesEnabled(!painted);
    if (painted)
        repaintInParent(geometry());
}

bool WidgetView::keepsWidgetUnshown() const {
    // A shown widget costs more than a hidden one (Qt readies accessibility for every widget it shows)
    // and a leaf's widget paints nothing: it stays unshown, unless the pointer would find something of
    // its own on it.
    return m_paintedByParent && focusPolicy() == Qt::NoFocus && !testAttribute(Qt::WA_SetCursor) &&
           toolTip().isEmpty();
}

void WidgetView::setPresent(bool present) {
    if (present != m_present) {
        m_present = present;
        // A widget kept unshown tells its parent nothing by showing or hiding.
        if (m_paintedByParent)
            repaintInParent(geometry());
    }
    QWidget::setVisible(present && !keepsWidgetUnshown());
}

void WidgetView::setVisible(bool visible) {
    setPresent(visible);
}

void WidgetView::focusInEvent(QFocusEvent* event) {
    m_showsFocus = focusedByKeyboard(*event, *this);
    update();
    QWidget::focusInEvent(event);
}

void WidgetView::focusOutEvent(QFocusEvent* event) {
    m_showsFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

bool WidgetView::isPresentTo(const QWidget& widget, const QWidget* ancestor) {
    const auto hidden = [](const QWidget* w) {
        const auto* view = dynamic_cast<const WidgetView*>(w);
        return view ? !view->isPresent() : w->isHidden();
    };
    const QWidget* w = &widget;
    while (!hidden(w) && !w->isWindow() && w->parentWidget() && w->parentWidget() != ancestor)
        w = w->parentWidget();
    if (hidden(w))
        return false;
    // Without an ancestor, as far as the window, which shows or not.
    return ancestor || !w->isWindow() ? true : w->isVisible();
}

void WidgetView::repaintInParent(const QRect& place) {
    QRect at = place;
    QWidget* parent = parentWidget();
    // A parent drawn by its own parent paints nothing itself: the nearest view that paints draws both.
    for (auto* view = dynamic_cast<WidgetView*>(parent); view && view->m_paintedByParent;
         view = dynamic_cast<WidgetView*>(parent)) {
        at.translate(view->pos());
        parent = view->parentWidget();
    }
    if (parent)
        parent->update(at);
}

void WidgetView::paintLeaf(QPainter&) {}

void WidgetView::paintLeaves(QPainter& painter, const QRegion& region) {
    if (!m_paintsLeaves)
        return;
    for (WidgetView* child : paintOrder()) {
        if (!child->m_paintedByParent || !child->m_present)
            continue;
        const QRect place = child->geometry();
        if (!region.intersects(place))
            continue;
        // What the widget's own paint would have been cut to: its rectangle and its mask.
        const QRegion mask = child->mask();
        const QRegion shown = mask.isEmpty() ? QRegion() : mask.translated(place.topLeft()) & place;
        if (!mask.isEmpty() && shown.isEmpty())
            continue;
        painter.save();
        if (mask.isEmpty())
            painter.setClipRect(place, Qt::IntersectClip);
        else
            painter.setClipRegion(shown, Qt::IntersectClip);
        painter.translate(place.topLeft());
        // As a painter of the child's own widget starts.
        painter.setPen(QPen(child->palette().brush(child->foregroundRole()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.setBackground(child->palette().brush(child->backgroundRole()));
        painter.setFont(child->font());
        painter.setLayoutDirection(child->layoutDirection());
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHint(QPainter::TextAntialiasing);
        child->paintLeaf(painter);
        // A leaf holding leaves draws them over itself, as its own paint would (those within what
        // is painted now).
        if (child->m_paintsLeaves)
            child->paintLeaves(painter, region.translated(-place.topLeft()) & child->rect());
        painter.restore();
    }
}

const std::vector<WidgetView*>& WidgetView::paintOrder() const {
    static const std::vector<WidgetView*> none;
    return m_kept ? m_kept->paintOrder : none;
}

void WidgetView::setPaintOrder(std::vector<WidgetView*> order) {
    if (m_kept || !order.empty())
        kept().paintOrder = std::move(order);
}

WidgetView::Kept& WidgetView::kept() {
    if (!m_kept)
        m_kept = std::make_unique<Kept>();
    return *m_kept;
}

void WidgetView::listen(bool on) {
    if (!m_model) {
        return;
    }
    if (on) {
        m_model->registerListener(this);
    } else {
        m_model->removeListener(this);
    }
}

void WidgetView::setModel(std::shared_ptr<WidgetModel> model) {
    if (model == m_model) {
        return;
    }
    listen(false);
    m_model = std::move(model);
    listen(true);
    std::erase(trackedViews(), this);
    if (tracksVisibility(m_model.get())) {
        trackedViews().push_back(this);
    }
    markNeedsBuild();
}

std::unique_ptr<RenderViewHost> WidgetView::mount() {
    if (m_host) {
        m_host->release();
        m_host = nullptr;
    }
    auto host = std::make_unique<RenderViewHost>(*this);
    m_host = host.get();
    return host;
}

void WidgetView::hostGone(RenderViewHost* host) {
    if (m_host == host) {
        m_host = nullptr;
    }
}

void WidgetView::markNeedsBuild() {
    if (m_building) {
        return;
    }
    m_needsBuild = true;
    m_root->markNeedsLayout();
    FrameScheduler::instance().requestMarkedLayout();
}

void WidgetView::markNeedsPaint() {
    m_needsUpdate = true;
    if (m_paintedByParent)
        repaintInParent(geometry());
    else
        update();
}

void WidgetView::onModelChange(const QString&, const Value&) {
    markNeedsBuild();
}

QObject* WidgetView::buildContext() const {
    return m_host ? const_cast<WidgetView*>(this) : nullptr;
}

WidgetView* WidgetView::childViewOf(const WidgetModel* model) const {
    if (!m_kept)
        return nullptr;
    const auto it = m_kept->children.find(static_cast<const void*>(model));
    return it == m_kept->children.end() ? nullptr : it->second;
}

WidgetView* WidgetView::onlyChildView(const WidgetModel* model) const {
    if (!model || !model->hasChildList())
        return nullptr;
    WidgetView* only = nullptr;
    for (const WidgetModel::Ptr& child : model->children()) {
        WidgetView* view = childViewOf(child.get());
        if (!view)
            continue;
        if (only)
            return nullptr;
        only = view;
    }
    return only;
}

std::optional<Rect> WidgetView::layoutRect() const {
    if (!m_host || !m_root->hasSize()) {
        return std::nullopt;
    }
    return Rect::fromSize(m_root->size(), m_root->globalOffset());
}

LayoutBoxChildData WidgetView::layoutChildData() const {
    return LayoutBoxChildData(dynamic_cast<const ILayoutModel*>(model()));
}

void WidgetView::paintShadow(QPainter&, const QPoint&) {}

void WidgetView::paintChildShadows(QPainter& painter) {
    if (!m_shadowsBelow)
        return;
    for (WidgetView* child : paintOrder()) {
        if (!child->m_present) {
            continue;
        }
        child->paintShadow(painter, child->pos());
        // A shadow further below that reaches past its own parent is clipped there; what lies outside
        // this child is painted here.
        if (child->m_shadowsBelow) {
            paintOverflowingShadows(painter, *child, child->pos(), child->geometry(), child->viewOpacity());
        }
    }
}

void WidgetView::paintOverflowingShadows(QPainter& painter, const WidgetView& view, const QPoint& origin,
                                         const QRect& covered, double opacity) {
    for (WidgetView* below : view.paintOrder()) {
        if (!below->m_present) {
            continue;
        }
        const QPoint at = origin + below->pos();
        if (const auto bounds = below->shadowBounds()) {
            const QRect cast = bounds->translated(at);
            if (!covered.contains(cast)) {
                painter.save();
                // `view` and the views between it and `below` fade what `below` casts.
                painter.setOpacity(painter.opacity() * opacity);
                painter.setClipRegion(QRegion(cast).subtracted(QRegion(covered)));
                below->paintShadow(painter, at);
                painter.restore();
            }
        }
        if (below->m_shadowsBelow) {
            paintOverflowingShadows(painter, *below, at, covered, opacity * below->viewOpacity());
        }
    }
}

void WidgetView::paintEvent(QPaintEvent*) {
    // Most views hold no child that casts a shadow: they paint nothing at all.
    if (!m_shadowsBelow) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChildShadows(painter);
}

std::unique_ptr<RenderBox> WidgetView::applyConstraints(std::unique_ptr<RenderBox> view,
                                                        const Constraints& c) {
    if (c.isEmpty()) {
        return view;
    }
    const double minWidth = c.minWidth().value_or(0);
    const double maxWidth = c.maxWidth().value_or(kInfinity);
    const double minHeight = c.minHeight().value_or(0);
    const double maxHeight = c.maxHeight().value_or(kInfinity);
    if (minWidth <= 0 && std::isinf(maxWidth) && minHeight <= 0 && std::isinf(maxHeight)) {
        return view;
    }
    return std::make_unique<RenderConstrainedBox>(BoxConstraints{minWidth, maxWidth, minHeight, maxHeight},
                                                  std::move(view));
}

std::unique_ptr<RenderBox> WidgetView::addMargins(std::unique_ptr<RenderBox> view, std::optional<double> top,
                                                  std::optional<double> right, std::optional<double> bottom,
                                                  std::optional<double> left) {
    if (!top && !bottom && !right && !left) {
        return view;
    }
    const EdgeInsets insets{left.value_or(0), top.value_or(0), right.value_or(0), bottom.value_or(0)};
    return std::make_unique<RenderPadding>(insets, std::move(view));
}

std::unique_ptr<RenderBox> WidgetView::offstage() {
    return std::make_unique<RenderOffstage>(true);
}

void WidgetView::onLayout(const BoxConstraints& constraints) {
    if (auto* constrained = dynamic_cast<ConstraintModel*>(model())) {
        constrained->setLayoutConstraints(constraints);
    }
    QPointer<WidgetView> self(this);
    FrameScheduler::instance().addPostFrameCallback([self] {
        if (!self) {
            return;
        }
        // The model publishes where its view ended up (viewwidth, viewx, ...).
        if (auto* viewable = dynamic_cast<ViewableWidgetModel*>(self->model())) {
            if (const auto rect = self->layoutRect()) {
                viewable->setViewGeometry(*rect);
            }
        }
        self->layoutCompleted();
    });
}

std::vector<WidgetView*> WidgetView::childViews(ViewableWidgetModel& model) {
    std::vector<WidgetView*> views;
    for (ViewableWidgetModel* child : model.inflate()) {
        if (WidgetView* view = childView(child->shared_from_this())) {
            views.push_back(view);
        }
    }
    return views;
}

std::unique_ptr<RenderBox> WidgetView::childrenNode(ViewableWidgetModel& model, Grouping grouping) {
    const std::vector<WidgetView*> views = childViews(model);
    if (views.empty())
        return nullptr;
    if (views.size() == 1)
        return views.front()->mount();
    std::unique_ptr<RenderContainerBox> group;
    if (grouping == Grouping::column)
        group = std::make_unique<RenderPlainColumn>(false);
    else
        group = std::make_unique<RenderPlainStack>();
    for (WidgetView* view : views)
        group->addChild(view->mount());
    return group;
}

void WidgetView::reportVisibility() {
    // A report may run an event string that builds or removes views: walk a copy and check each view
    // is still there.
    const std::vector<WidgetView*> views = trackedViews();
    for (WidgetView* view : views) {
        if (std::find(trackedViews().begin(), trackedViews().end(), view) == trackedViews().end()) {
            continue;
        }
        auto* viewable = dynamic_cast<ViewableWidgetModel*>(view->model());
        if (!viewable || !viewable->tracksVisibility() || !view->m_host) {
            continue;
        }
        const QSize size = view->size();
        VisibilityReport report;
        report.size = {double(size.width()), double(size.height())};
        QWidget* top = view->window();
        if (top && isPresentTo(*view, top) && !size.isEmpty()) {
            // What the widget shows is cut by every widget above it and by the window.
            QRect shown(view->mapTo(top, QPoint()), size);
            for (QWidget* above = view->parentWidget(); above && shown.isValid();
                 above = above->parentWidget()) {
                shown &= QRect(above->mapTo(top, QPoint()), above->size());
            }
            if (shown.isValid() && !shown.isEmpty()) {
                const QPoint origin = view->mapTo(top, QPoint());
                report.visibleFraction = double(shown.width()) * double(shown.height()) /
                                         (double(size.width()) * double(size.height()));
                report.visibleBounds = {double(shown.left() - origin.x()), double(shown.top() - origin.y()),
                                        double(shown.width()), double(shown.height())};
            }
        }
        viewable->onVisibilityChanged(report);
    }
}

std::unique_ptr<RenderBox> WidgetView::emptyBox() {
    return std::make_unique<RenderConstrainedBox>(BoxConstraints{});
}

WidgetView* WidgetView::childView(const std::shared_ptr<WidgetModel>& model) {
    return keptChildView(model, [&model](QWidget* parent) { return ViewFactory::create(model, parent); });
}

WidgetView* WidgetView::keptChildView(const std::shared_ptr<WidgetModel>& key,
                                      const std::function<WidgetView*(QWidget* parent)>& make) {
    WidgetView* view = keptView(static_cast<const WidgetModel*>(key.get()), make);
    // A model whose children changed without telling its own views (an edit that rebuilds only the
    // parent, such as removechildren) is built again with this one.
    if (view && !view->m_needsBuild && view->m_model &&
        view->m_builtChildRevision != view->m_model->childRevision())
        view->markNeedsBuild();
    return view;
}

WidgetView* WidgetView::keptView(const void* key, const std::function<WidgetView*(QWidget* parent)>& make) {
    if (!key)
        return nullptr;
    Kept& kept = this->kept();
    kept.used.insert(key);
    if (const auto it = kept.children.find(key); it != kept.children.end())
        return it->second;
    WidgetView* view = make ? make(this) : nullptr;
    if (view)
        kept.children[key] = view;
    return view;
}

std::unique_ptr<RenderBox> WidgetView::childNode(const std::shared_ptr<WidgetModel>& model) {
    WidgetView* view = childView(model);
    if (!view) {
        return nullptr;
    }
    return view->mount();
}

void WidgetView::runBuilder(const BoxConstraints& constraints) {
    if (!m_needsBuild && m_built && m_builtFor == constraints) {
        return;
    }
    if (m_kept)
        m_kept->used.clear();
    m_building = true;
    m_builtChildRevision = m_model ? m_model->childRevision() : 0;
    std::unique_ptr<RenderBox> content;
    try {
        content = build(constraints);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("View"));
        content.reset();
    }
    m_building = false;
    // Child views whose models were not asked for this time are gone from the page.
    if (m_kept) {
        auto& children = m_kept->children;
        for (auto it = children.begin(); it != children.end();) {
            if (m_kept->used.count(it->first) == 0) {
                WidgetView* gone = it->second;
                it = children.erase(it);
                delete gone;
            } else {
                ++it;
            }
        }
        m_kept->used.clear();
    }
    m_root->setChild(std::move(content));
    m_needsBuild = false;
    m_needsUpdate = true;
    m_builtFor = constraints;
    m_built = true;
    ++m_buildCount;
}

std::optional<QRectF> WidgetView::rectOf(const RenderBox* node) const {
    if (!node || !node->hasSize())
        return std::nullopt;
    // The node's offsets add up to its place in the view's own top node.
    Offset at;
    const RenderBox* box = node;
    while (box && box != rootNode()) {
        at = at + box->offset();
        box = box->parent();
    }
    if (!box)
        return std::nullopt;
    return QRectF(at.dx, at.dy, node->size().width, node->size().height);
}

} // namespace vyn
