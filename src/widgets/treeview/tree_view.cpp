/*
 * Draws the tree and its nodes and turns taps into model changes. TreeView fills a scrolling
 * column with the views of the root nodes, and each TreeNodeView builds its header and, while
 * open, the views of its child nodes, so the nesting of views follows the models. build records
 * the header's box and whether the node paints its own icon and label; paintEvent and the mouse
 * handlers rely on that record. header() supplies the measurements to both build and paintEvent,
 * which keeps the reserved space and the drawing in step.
 */
#include "widgets/treeview/tree_view.h"

#include "event/event_manager.h"
#include "layout/plain_column.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "views/scroll_view.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace vyn {

namespace {

const QString kTreeOnFocus = QStringLiteral("onFocus");
constexpr double kTreeLabelSize = 14;

// build measures the label with this font and paintEvent draws with it; if the two differed, the
// label could outgrow its box.
QFont treeLabelFont() {
    QFont font;
    font.setPixelSize(int(kTreeLabelSize));
    font.setWeight(QFont::Normal);
    return font;
}

std::unique_ptr<RenderBox> treeStart(std::unique_ptr<RenderBox> child) {
    return std::make_unique<RenderAlign>(Alignment::topLeft(), std::nullopt, 1.0, std::move(child));
}

} // namespace

// ---- The tree

TreeView::TreeView(std::shared_ptr<TreeModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_tree(std::move(model)) {
    if (m_events.attach(m_tree.get())) {
        // The view holds the only strong reference to the flag, so the weak one expires with it
        // and a late call returns before touching m_tree.
        const std::weak_ptr<bool> alive = m_alive;
        m_events.add(EventTypes::focusnode, {this, kTreeOnFocus}, [this, alive](const EventPtr& event) {
            if (!alive.expired())
                m_tree->onFocus(event);
        });
    }
}

TreeView::~TreeView() {
    *m_alive = false;
    // Unsubscribes before anything is torn down, so no focus event is delivered to a
    // half-destroyed view.
    m_events.clear();
    // Deleted while m_tree still exists, because the scroll view's builder reads it through the
    // captured this.
    delete m_scroll;
}

std::unique_ptr<RenderBox> TreeView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    if (!m_tree->visible())
        return emptyBox();
    // Created at the first visible build and kept from then on. The builder reads the root list
    // each time it runs, so it holds no copy that could go stale.
    if (!m_scroll)
        m_scroll = new ScrollView(
            {},
            [this](ScrollView& self, const BoxConstraints&) -> std::unique_ptr<RenderBox> {
                auto column = std::make_unique<RenderPlainColumn>(false);
                for (TreeNodeModel* root : m_tree->rootNodes())
                    if (auto node = self.nodeOf(root->shared_from_this()))
                        column->addChild(treeStart(std::move(node)));
                return column;
            },
            this);
    // Has the kept scroll view run its builder again, so that it picks up the current root nodes.
    m_scroll->markNeedsBuild();
    return addMargins(applyConstraints(m_scroll->mount(), m_tree->constraints()), m_tree->marginTop(),
                      m_tree->marginRight(), m_tree->marginBottom(), m_tree->marginLeft());
}

// ---- A node

TreeNodeView::TreeNodeView(std::shared_ptr<TreeNodeModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

TreeNodeModel* TreeNodeView::node() const {
    return dynamic_cast<TreeNodeModel*>(model());
}

std::optional<QRectF> TreeNodeView::headerRect() const {
    return m_headerNode ? rectOf(m_headerNode) : std::nullopt;
}

// Content children count here as well as nodes: a node with any child is not dimmed, even without
// an ONCLICK.
bool TreeNodeView::dimmed() const {
    const TreeNodeModel* n = node();
    return n && !n->hasOnclick() && !(n->hasChildList() && !n->children().empty());
}

// Needs a model, since node() is dereferenced unchecked; build and paintEvent test for null before
// they call it.
TreeNodeView::Header TreeNodeView::header() const {
    Header out;
    const TreeNodeModel& n = *node();
    const bool hasChildren = n.hasChildList() && !n.children().empty();
    out.labelRole = n.selected() ? QStringLiteral("primary") : QStringLiteral("onbackground");
    if (n.expanded()) {
        // The expanded icon wins, even on a childless node; the plain icon stands in only on a
        // node with children. With neither, 24 units of right padding take the place of a 24 unit
        // icon, so the label starts at the same x.
        if (!n.expandedicon().isNone())
            out.icon = n.expandedicon();
        else if (!n.icon().isNone() && hasChildren)
            out.icon = n.icon();
        else
            out = {Value(), false, 0, 10, 24, 10, 0, out.labelRole};
        return out;
    }
    if (!n.icon().isNone() && hasChildren) {
        out.icon = n.icon();
        return out;
    }
    // A collapsed leaf never shows its icon: a dash while selected, else an empty space.
    // The dash is the program's own glyph: it shows whether or not a page asked for the icon table.
    static const Value kDash = IconTable::builtIn("horizontal_rule");
    // Both forms put the label at 24 units and make the header 20 high before the font is
    // considered: the dash takes 8 + 12 + 4 across and 4 + 12 + 4 down, the blank 8 + 16 and 10 +
    // 10. Selecting a leaf therefore does not shift its label.
    if (n.selected())
        return {kDash, true, 8, 4, 4, 4, 12, out.labelRole};
    return {Value(), false, 8, 10, 16, 10, 0, out.labelRole};
}

std::unique_ptr<RenderBox> TreeNodeView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    // The pointer does not own its box, which belongs to the render tree handed to the caller. It
    // is cleared before the early return so that a hidden node keeps no pointer into the previous
    // tree.
    m_headerNode = nullptr;
    TreeNodeModel* n = node();
    if (!n || !n->visible())
        return emptyBox();
    std::vector<std::shared_ptr<TreeNodeModel>> nodes;
    std::vector<WidgetModel::Ptr> content;
    if (n->hasChildList())
        for (const WidgetModel::Ptr& child : n->children()) {
            if (WidgetModel::isExactly<TreeNodeModel>(child.get()))
                nodes.push_back(std::static_pointer_cast<TreeNodeModel>(child));
            else
                content.push_back(child);
        }
    auto column = std::make_unique<RenderPlainColumn>(false);
    std::vector<std::unique_ptr<RenderBox>> shown;
    for (const WidgetModel::Ptr& child : content)
        if (auto node = childNode(child))
            shown.push_back(std::move(node));
    // Decided by the boxes obtained, not by the content models: when no content child yields a
    // box, the icon and label come back.
    m_drawsHeader = shown.empty();
    if (m_drawsHeader) {
        const Header h = header();
        const double icon = h.icon.isNone() ? 0 : h.iconSize;
        const QFontMetricsF metrics(treeLabelFont());
        // For a selected, collapsed leaf the lead is 8 + 12 + 4 = 24; the width adds the label's
        // advance and 4 spare units, and the height is the larger of 20 and the font's line
        // height.
        const double lead = h.padLeft + icon + h.padRight;
        const double width = lead + metrics.horizontalAdvance(n->label()) + 4;
        const double height = std::max(h.padTop + icon + h.padBottom, metrics.height());
        auto leaf = std::make_unique<RenderLeaf>(Size{width, height});
        m_headerNode = leaf.get();
        column->addChild(treeStart(std::move(leaf)));
    } else if (shown.size() == 1) {
        m_headerNode = shown.front().get();
        column->addChild(treeStart(std::move(shown.front())));
    } else {
        // The content children side by side make the node's header row.
        auto row = std::make_unique<RenderPlainRow>();
        for (auto& node : shown)
            row->addChild(std::move(node));
        m_headerNode = row.get();
        column->addChild(treeStart(std::move(row)));
    }
    // Child node views are requested only while the node is open, so a closed branch adds no boxes
    // for what lies below it.
    if (!nodes.empty() && n->expanded()) {
        auto children = std::make_unique<RenderPlainColumn>(false);
        for (const auto& child : nodes)
            if (auto node = childNode(child))
                children->addChild(treeStart(std::move(node)));
        column->addChild(std::make_unique<RenderPadding>(EdgeInsets{kIndent, 0, 0, 0}, std::move(children)));
    }
    // The same branch-or-ONCLICK test as in mousePressEvent, so the hand cursor goes with nodes
    // that react to a tap.
    const bool taps = !nodes.empty() || n->hasOnclick();
    setCursor(taps ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return column;
}

void TreeNodeView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const auto area = headerRect();
    TreeNodeModel* n = node();
    // With content in the header there is nothing to paint here, as the content children have
    // their own views.
    if (!m_drawsHeader || !area || !n)
        return;
    const Header h = header();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (dimmed())
        painter.setOpacity(0.5);
    double x = area->left() + h.padLeft;
    if (const auto icon = Icon::of(h.icon)) {
        // The dash keeps the primary colour; only a real icon takes the node's own colour when
        // that parses.
        QColor color = h.dash ? ViewTheme::color(QStringLiteral("primary"))
                              : ViewTheme::color(QStringLiteral("onprimarycontainer"));
        if (!h.dash)
            if (const auto argb = Color::of(n->color()))
                color = QColor::fromRgba(*argb);
        QFont font(Icon::fontFamily());
        font.setPixelSize(int(h.iconSize));
        painter.setFont(font);
        painter.setPen(color);
        const char32_t codePoint = icon->codePoint();
        painter.drawText(QRectF(x, area->center().y() - h.iconSize / 2, h.iconSize, h.iconSize),
                         Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
        x += h.iconSize;
    }
    // x has now passed the same paddings and icon width that build summed into the lead, so the
    // label fits the reserved box.
    x += h.padRight;
    painter.setFont(treeLabelFont());
    painter.setPen(ViewTheme::color(h.labelRole));
    painter.drawText(QRectF(x, area->top(), area->right() - x, area->height()),
                     Qt::AlignVCenter | Qt::AlignLeft, n->label());
}

void TreeNodeView::mousePressEvent(QMouseEvent* event) {
    const auto area = headerRect();
    TreeNodeModel* n = node();
    const bool branch = n && !n->childNodes().empty();
    // When the node paints its own header, the press must fall inside it; with content as the
    // header, a press anywhere in the view counts. A press not taken is left unaccepted, and Qt
    // then offers it to the parent widget.
    m_pressed = event->button() == Qt::LeftButton && n && (branch || n->hasOnclick()) &&
                (!area || area->contains(event->position()) || !m_drawsHeader);
    event->setAccepted(m_pressed);
}

void TreeNodeView::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange comes first so that the pressed state is cleared even when the release lies
    // outside the view and the tap is dropped.
    if (!std::exchange(m_pressed, false) || !rect().contains(event->position().toPoint()))
        return;
    TreeNodeModel* n = node();
    if (!n || n->isDisposed())
        return;
    // Opening and closing takes precedence: a branch that also has an ONCLICK only toggles, and
    // its event string is not run.
    if (!n->childNodes().empty()) {
        n->setExpanded(!n->expanded());
        return;
    }
    if (!n->hasOnclick())
        return;
    // Selection moves before the event string starts, so it does not wait for the event to finish
    // or depend on its result.
    if (TreeModel* tree = n->tree())
        tree->focusTreeNode(n);
    // The model is passed as a parameter because the coroutine frame keeps its own copy, which
    // holds the node alive while the event is suspended. A capture would be lost with the
    // temporary lambda at the end of this statement.
    [](std::shared_ptr<WidgetModel> owner) -> QCoro::Task<> {
        co_await static_cast<TreeNodeModel&>(*owner).onClick();
    }(n->shared_from_this());
}

void registerTreeViews() {
    ViewFactory::registerView<TreeModel, TreeView>();
    ViewFactory::registerView<TreeNodeModel, TreeNodeView>();
}

} // namespace vyn
