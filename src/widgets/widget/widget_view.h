#pragma once

#include "layout/box_data.h"
#include "layout/constraints.h"
#include "layout/render_context.h"
#include "layout/render_wrappers.h"
#include "widgets/widget/model_listener.h"

#include <QPainterPath>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vyn {

class RenderViewHost;
class ViewableWidgetModel;
class WidgetModel;

/// A view that shows a model.
class IWidgetView {
public:
    virtual ~IWidgetView() = default;
    /// The model shown, or null.
    virtual WidgetModel* model() const = 0;
};

/// The base of every view of a model: a widget without a layout of its own whose place and size come
/// from the render tree. Its top render node is a layout-builder boundary that calls `build` with the
/// incoming constraints whenever the view was marked for a build or the constraints changed; the content
/// built there is kept until then. The view listens to its model (every change marks it for a build,
/// views that need less override `onModelChange`), initialises the model's data sources when it is
/// created, and keeps one child view per child model across builds (a child view whose model is still
/// asked for keeps its widget and its state; the others are deleted after the build).
class WidgetView : public QWidget, public IWidgetView, public IModelListener, public IRenderContext {
public:
    explicit WidgetView(std::shared_ptr<WidgetModel> model, QWidget* parent = nullptr);
    ~WidgetView() override;

    WidgetModel* model() const override { return m_model.get(); }
    const std::shared_ptr<WidgetModel>& sharedModel() const { return m_model; }
    /// Shows another model: the view stops listening to the previous one and listens to the new one
    /// (which is not initialised again) and is built anew. The same model changes nothing.
    void setModel(std::shared_ptr<WidgetModel> model);

    /// A new host for this view, to put into the parent's render tree; the view leaves its previous
    /// host, which then shows nothing.
    std::unique_ptr<RenderViewHost> mount();
    /// Whether the view has a place in a render tree.
    bool isMounted() const { return m_host != nullptr; }
    RenderLayoutBoundary* rootNode() const { return m_root.get(); }
    /// Where `node` of this view's render tree lies in the view's widget (none when it is not laid out
    /// there).
    std::optional<QRectF> rectOf(const RenderBox* node) const;
    const RenderBox* renderObject() const override { return m_root.get(); }

    /// The next frame builds this view again and lays the tree out.
    void markNeedsBuild();
    bool needsBuild() const { return m_needsBuild; }
    /// The next paint reads the model again; nothing is built or laid out (for properties that change
    /// only how the view looks).
    void markNeedsPaint();
    /// How many times `build` ran.
    int buildCount() const { return m_buildCount; }

    void onModelChange(const QString& property, const Value& value) override;
    QObject* buildContext() const override;

    /// The child view kept for `model`, or null.
    WidgetView* childViewOf(const WidgetModel* model) const;
    /// The child view kept for the one child of `model` that has one; null with none or several.
    WidgetView* onlyChildView(const WidgetModel* model) const;
    /// This view's place in its window at the last frame, in logical pixels (none before it).
    std::optional<Rect> layoutRect() const;
    /// What a box renderer that lays this view out carries on it: the model whose size rules apply
    /// (and, for a positioned view in a stack, its distances).
    virtual LayoutBoxChildData layoutChildData() const;
    /// Paints what this view casts on its parent (a shadow) with this widget's top-left at `origin` of
    /// the parent's painter; nothing by default. The parent calls it before its children paint.
    virtual void paintShadow(QPainter& painter, const QPoint& origin);
    /// Where the shadow painted by `paintShadow` lies, in this widget's coordinates (none without one).
    virtual std::optional<QRect> shadowBounds() const { return std::nullopt; }
    /// How opaque the view draws itself (0 to 1); what it casts on its parent fades with it.
    virtual double viewOpacity() const { return 1; }
    /// Whether the view is drawn by its parent's paint (see `paintLeaf`) rather than by its own widget,
    /// which then paints nothing (the widget stays for its place, its state and accessibility).
    bool isPaintedByParent() const { return m_paintedByParent; }
    /// Whether the view is shown: its widget shows, or its parent draws it while its widget is kept
    /// unshown (a leaf needs no shown widget, see `keepsWidgetUnshown`). Ask this, not the widget's own
    /// visibility, whether a view is on the page.
    bool isPresent() const { return m_present; }
    /// As `QWidget::isVisibleTo`, with every view on the way from `widget` to `ancestor` asked
    /// `isPresent` instead of its widget.
    static bool isPresentTo(const QWidget& widget, const QWidget* ancestor);
    /// Whether the view shows that it holds the focus: the keyboard moved the focus here (Tab), rather
    /// than the window coming to the front or the toolkit handing it on in Tab's order when the focused
    /// widget went (a dialog that closes, a field hidden). Views that take the focus paint it.
    bool showsFocus() const { return m_showsFocus; }
    /// Showing or hiding the view shows or hides it on the page (a leaf drawn by its parent keeps its
    /// widget unshown all the same).
    void setVisible(bool visible) override;

    /// Constraints with no minimum above 0 and no finite maximum leave `view` as it is; otherwise it is
    /// kept within the record's minimum and maximum width and height (fixed sizes take no part).
    static std::unique_ptr<RenderBox> applyConstraints(std::unique_ptr<RenderBox> view, const Constraints& c);
    /// Space around `view`; no side given leaves it as it is, a missing side counts as 0.
    static std::unique_ptr<RenderBox> addMargins(std::unique_ptr<RenderBox> view, std::optional<double> top,
                                                 std::optional<double> right, std::optional<double> bottom,
                                                 std::optional<double> left);
    /// Reports to every model that tracks its visibility how much of its view the windows show now
    /// (the frame driver calls it after each frame).
    static void reportVisibility();

    /// The empty off-stage placeholder of a hidden model.
    static std::unique_ptr<RenderBox> offstage();
    /// An empty container: it takes the smallest size it is allowed.
    static std::unique_ptr<RenderBox> emptyBox();

protected:
    /// The view's content for the incoming constraints.
    virtual std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) = 0;
    /// Runs after the frame in which `onLayout` was called, while the view still exists.
    virtual void layoutCompleted() {}
    /// Runs each time the frame has placed, shown, hidden and restacked the child views' widgets.
    virtual void childrenPlaced() {}
    /// Hands the incoming constraints to the model and asks for `layoutCompleted` after the frame.
    void onLayout(const BoxConstraints& constraints);
    /// Paints the shadows of the child views, in paint order, and the parts of the shadows further
    /// below that reach outside the child view that holds them; views that paint call it after their
    /// own background.
    void paintChildShadows(QPainter& painter);
    /// Whether the view may be drawn by its parent's paint: it takes no input, holds no widget and
    /// paints all it shows with `paintLeaf`. Each frame tells whether the parent draws it.
    virtual bool paintsAsLeaf() const { return false; }
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    /// Paints what the view shows, in its own coordinates, with its parent's painter set up as a
    /// painter of the view's own widget would be. Called for leaves only.
    virtual void paintLeaf(QPainter& painter);
    /// Whether this view draws the leaves among its child views (it calls `paintLeaves` in its paint).
    virtual bool paintsLeaves() const { return false; }
    /// Paints the child views drawn by this view, in paint order, each cut to its widget's place and
    /// mask; views that draw leaves call it after their own background and the shadows.
    void paintLeaves(QPainter& painter, const QRegion& region);
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    /// Deletes the widgets inside this view now, while the view's model and render tree still live
    /// (the base destructor does it too, but only after the members of the derived view are gone). A
    /// view whose children reach into its members or its model calls it first in its destructor.
    void deleteChildWidgets();

    /// The view of a child model: the one kept from earlier builds, else a new one from the view
    /// registry (null when no view is registered for its class). Call it from `build`.
    WidgetView* childView(const std::shared_ptr<WidgetModel>& model);
    /// The child view kept for `key`, else a new one that `make` gives (with this view as its parent),
    /// kept under `key` from then on. Call it from `build`.
    WidgetView* keptChildView(const std::shared_ptr<WidgetModel>& key,
                              const std::function<WidgetView*(QWidget* parent)>& make);
    /// The render node that shows the child model's view at this point of the tree (null when there
    /// is no view).
    std::unique_ptr<RenderBox> childNode(const std::shared_ptr<WidgetModel>& model);
    /// The views of `model`'s drawn children (its `inflate`), in order; children without a view are
    /// left out. Call it from `build`.
    std::vector<WidgetView*> childViews(ViewableWidgetModel& model);
    /// A child view that stands for no child model (a barrier, a handle, a divider), kept across builds
    /// under `key` like the views of child models: `make` makes it, with this view as its parent, the
    /// first time; it is deleted after a build that did not ask for it. Call it from `build`.
    WidgetView* keptView(const void* key, const std::function<WidgetView*(QWidget* parent)>& make);
    template <class V, class Make> V* keptView(const void* key, Make make) {
        return static_cast<V*>(
            keptView(key, std::function<WidgetView*(QWidget*)>(
                              [&](QWidget* parent) -> WidgetView* { return make(parent); })));
    }
    /// How `childrenNode` lays out several child views.
    enum class Grouping { column, stack };
    /// The views of `model`'s drawn children: one as it is; several in a column that takes only the
    /// height it needs, or over one another; null without any. Call it from `build`.
    std::unique_ptr<RenderBox> childrenNode(ViewableWidgetModel& model, Grouping grouping = Grouping::column);

private:
    friend class RenderViewHost;
    friend class ViewWindow;
    friend class GeometryPass;

    class RootNode;

    void runBuilder(const BoxConstraints& constraints);
    /// Paints the shadows below `view` (whose origin is `origin` in this widget) that reach outside
    /// `covered`, the child of this view that holds them.
    void paintOverflowingShadows(QPainter& painter, const WidgetView& view, const QPoint& origin,
                                 const QRect& covered, double opacity);
    void hostGone(RenderViewHost* host);
    /// Lets this view's parent draw it (its widget paints nothing then), or lets the widget paint again.
    void setPaintedByParent(bool painted);
    /// Whether the widget of this view stays unshown while the view is present: its parent draws it
    /// and nothing of it answers the pointer (no cursor, tooltip or focus of its own).
    bool keepsWidgetUnshown() const;
    /// Makes the view present or not, its widget shown to match (see `keepsWidgetUnshown`).
    void setPresent(bool present);
    /// Repaints the place of this view in its parent, which draws it.
    void repaintInParent(const QRect& place);
    /// Takes this view out of its parent view's paint order and kept children (it is deleted or moves
    /// to another parent).
    void leaveParent();
    void listen(bool on);

    std::shared_ptr<WidgetModel> m_model;
    /// The view's top node: it calls `build` (see `runBuilder`).
    std::unique_ptr<RenderLayoutBoundary> m_root;
    RenderViewHost* m_host = nullptr;
    /// The child views this view keeps, and their paint order.
    struct Kept final {
        // Keyed by the child's model, or by the key of a view kept without one.
        std::unordered_map<const void*, WidgetView*> children;
        /// The keys asked for by the build running now.
        std::unordered_set<const void*> used;
        // Filled by the frame's geometry pass, with child widgets of this view only.
        std::vector<WidgetView*> paintOrder;
    };
    /// The kept children and their paint order (empty without any).
    const std::vector<WidgetView*>& paintOrder() const;
    void setPaintOrder(std::vector<WidgetView*> order);
    /// Made when the view first keeps a child: most views of a page are leaves.
    Kept& kept();
    std::unique_ptr<Kept> m_kept;
    /// The constraints of the last build (see `m_built`).
    BoxConstraints m_builtFor;
    /// The model's child revision when the view was last built.
    quint64 m_builtChildRevision = 0;
    qint64 m_seenFrame = -1;
    /// The layout after which the geometry pass last placed this view's subtree.
    qint64 m_placedLayout = -1;
    int m_buildCount = 0;
    // Flags packed together: a page holds a view per element.
    bool m_needsBuild : 1 = true;
    bool m_building : 1 = false;
    bool m_needsUpdate : 1 = true;
    /// Whether the view was built (for `m_builtFor`).
    bool m_built : 1 = false;
    bool m_shadowsBelow : 1 = false;
    bool m_paintedByParent : 1 = false;
    /// Whether the view is shown on the page (its widget may be kept unshown).
    bool m_present : 1 = false;
    /// Whether a child view is drawn by this view's paint.
    bool m_paintsLeaves : 1 = false;
    bool m_deletingChildren : 1 = false;
    bool m_showsFocus : 1 = false;
};

} // namespace vyn
