#pragma once

#include "event/event_manager.h"
#include "widgets/treeview/node/tree_node_model.h"
#include "widgets/treeview/tree_model.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>

namespace vyn {

class ScrollView;

/// Draws a tree: its root nodes in a scrolling column. It listens on the page for `focusnode` events,
/// which select the leaf they name.
class TreeView final : public WidgetView {
public:
    TreeView(std::shared_ptr<TreeModel> model, QWidget* parent = nullptr);
    ~TreeView() override;

    TreeModel* tree() const { return m_tree.get(); }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    std::shared_ptr<TreeModel> m_tree;
    ScrollView* m_scroll = nullptr;
    EventSubscriptions m_events;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Draws a node: its header (its content children, or its icon and label), and below it, indented,
/// its child nodes while it is open. A tap on a branch's header opens or closes it; on a leaf with an
/// ONCLICK, selects it and runs the event string. A leaf without one is dimmed.
class TreeNodeView final : public WidgetView {
public:
    static constexpr double kIndent = 17;
    static constexpr double kIconSize = 24;

    TreeNodeView(std::shared_ptr<TreeNodeModel> model, QWidget* parent = nullptr);

    TreeNodeModel* node() const;
    /// Where the header lies in the view (none before a layout).
    std::optional<QRectF> headerRect() const;
    /// What the header shows when it has no content: the icon drawn (none: none), whether it is the
    /// dash of a selected leaf, and the label's colour role.
    struct Header {
        Value icon;
        bool dash = false;
        double padLeft = 0;
        double padTop = 0;
        double padRight = 0;
        double padBottom = 0;
        double iconSize = kIconSize;
        QString labelRole;
    };
    Header header() const;
    bool dimmed() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RenderBox* m_headerNode = nullptr;
    bool m_drawsHeader = false;
    bool m_pressed = false;
};

/// Registers the views of the tree and its nodes with the view factory.
void registerTreeViews();

} // namespace vyn
