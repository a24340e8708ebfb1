/*
 * Builds two flat lists over the tree's child models, the root nodes and the leaves, and uses the
 * leaves to keep the selection. deserialize fills both lists, onFocus turns an event's key into a
 * node, and focusTreeNode rewrites the selected flag of every listed leaf. The lists hold raw
 * pointers, so dispose empties them before the base disposes the nodes.
 */
#include "widgets/treeview/tree_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/icon_observable.h"
#include "widgets/treeview/node/tree_node_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

TreeModel::TreeModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {}

TreeModel::~TreeModel() = default;

WidgetModel::Ptr TreeModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TreeModel>(QStringLiteral("TreeModel"), parent, element);
}

void TreeModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_icon, QStringLiteral("icon"), Xml::get(node, QStringLiteral("icon")));
    setAttribute(m_expandedicon, QStringLiteral("expandedicon"),
                 Xml::get(node, QStringLiteral("expandedicon")));
    // Emptied first, so a repeated deserialize does not list a node twice.
    m_roots.clear();
    m_leaves.clear();
    for (WidgetModel* child : findChildrenOfExactType(typeid(TreeNodeModel)))
        m_roots.push_back(static_cast<TreeNodeModel*>(child));
    for (TreeNodeModel* root : m_roots) {
        // Depth first, in document order, without recursing once per level of the template.
        std::vector<WidgetModel*> pending;
        // Pushes in reverse because the stack pops from the back: children A, B, C go on as C, B,
        // A, so A and everything below it are done before B.
        const auto pushChildren = [&pending](const WidgetModel* model) {
            if (!model->hasChildList())
                return;
            const auto& children = model->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(it->get());
        };
        // The walk starts at the root's children, so a childless root never becomes a leaf and
        // focusTreeNode leaves its flag alone.
        pushChildren(root);
        while (!pending.empty()) {
            WidgetModel* model = pending.back();
            pending.pop_back();
            // Elements other than nodes are walked too, so a node nested inside one is still
            // found. A node with children of whatever type is no leaf.
            if (model->hasChildList() && !model->children().empty())
                pushChildren(model);
            else if (isExactly<TreeNodeModel>(model))
                m_leaves.push_back(static_cast<TreeNodeModel*>(model));
        }
    }
    if (dataSourceId() && !m_roots.empty())
        m_roots.erase(m_roots.begin());
}

void TreeModel::dispose() {
    if (isDisposed())
        return;
    // The nodes are children: the base disposes them, once.
    m_roots.clear();
    m_leaves.clear();
    DecoratedWidgetModel::dispose();
}

Value TreeModel::icon() const {
    return m_icon ? m_icon->get() : Value();
}

Value TreeModel::expandedicon() const {
    return m_expandedicon ? m_expandedicon->get() : Value();
}

void TreeModel::focusTreeNode(const TreeNodeModel* node) {
    for (TreeNodeModel* leaf : m_leaves)
        leaf->setSelected(node && leaf->id() == node->id());
}

void TreeModel::onFocus(const EventPtr& event) {
    if (const auto key = event->parameter(QStringLiteral("key")); key && !key->isEmpty())
        if (auto* found =
                static_cast<TreeNodeModel*>(findDescendantOfExactType(&typeid(TreeNodeModel), *key))) {
            // A key that names a branch also counts as handled; since no leaf has its id, the
            // selection is cleared.
            event->setHandled();
            focusTreeNode(found);
        }
    // An event that another listener has already handled leaves the selection as it is when its
    // key finds nothing here.
    if (!event->handled())
        focusTreeNode(nullptr);
}

} // namespace vyn
