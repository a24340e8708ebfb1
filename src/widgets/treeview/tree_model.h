#pragma once

#include "event/event.h"
#include "widgets/decorated/decorated_widget_model.h"

#include <vector>

namespace vyn {

class IconObservable;
class TreeNodeModel;

/// The element TREEVIEW: a hierarchy of NODE elements shown as an indented list whose branches open and
/// close on a tap. Its leaves (the childless nodes below the root nodes) are selectable one at a time: a
/// tap on a leaf with an ONCLICK, or a `focusnode` event naming it, selects it, so a tree can serve as
/// the navigation menu of a tab view.
///
/// The nodes are its child models; the lists of root nodes and leaves only point at them.
class TreeModel final : public DecoratedWidgetModel {
public:
    TreeModel(WidgetModel* parent, const QString& id);
    ~TreeModel() override;

    /// The tree of `element`, or null after logging the failure under "TreeModel".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::vector<TreeNodeModel*>& rootNodes() const { return m_roots; }
    const std::vector<TreeNodeModel*>& leaves() const { return m_leaves; }
    Value icon() const;
    Value expandedicon() const;

    /// Selects the leaf that is `node` (by id) and deselects every other leaf; none deselects all.
    void focusTreeNode(const TreeNodeModel* node);
    /// The `focusnode` listener: selects the node the event's KEY names when the tree has it (and marks
    /// the event handled); otherwise deselects every leaf and leaves the event to others.
    void onFocus(const EventPtr& event);

private:
    std::vector<TreeNodeModel*> m_roots;
    std::vector<TreeNodeModel*> m_leaves;
    std::shared_ptr<IconObservable> m_icon;
    std::shared_ptr<IconObservable> m_expandedicon;
};

} // namespace vyn
