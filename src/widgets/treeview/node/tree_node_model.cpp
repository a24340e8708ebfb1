/*
 * Keeps the state of one tree node in observables filled from its element, and answers the node
 * view's questions about it. deserialize creates the expanded and selected observables even when
 * their attributes are absent, so the setters write to them without a check and must not be called
 * before it. Icons fall back to those of the surrounding tree, which deserialize looks up once.
 * Child nodes are searched for at each call, not stored.
 */
#include "widgets/treeview/node/tree_node_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/icon_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/treeview/tree_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

TreeNodeModel::TreeNodeModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {}

TreeNodeModel::~TreeNodeModel() = default;

WidgetModel::Ptr TreeNodeModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TreeNodeModel>(QStringLiteral("menu.Model"), parent, element);
}

void TreeNodeModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    // The static_cast is sound because the search matches the exact type. Without a tree around
    // the node the pointer is null, and the icon fallbacks then give an empty value.
    m_tree = static_cast<TreeModel*>(findAncestorOfExactType(&typeid(TreeModel)));
    setAttribute(m_icon, QStringLiteral("icon"), read("icon"));
    setAttribute(m_expandedicon, QStringLiteral("expandedicon"), read("expandedicon"));
    setAttribute(m_label, QStringLiteral("label"), read("label"));
    const Observable::Options options = observableOptions({});
    // A second deserialize keeps the observable it finds, so a node that was opened stays open
    // whatever the attribute says. The selected flag below follows the same rule.
    if (!m_expanded)
        m_expanded =
            BooleanObservable::create(attributeKey(QStringLiteral("expanded")),
                                      Value(read("expanded").value_or(QStringLiteral("false"))), options);
    AttributeSpec lazy;
    lazy.lazy = true;
    setAttribute(m_onclick, QStringLiteral("onclick"), read("onclick"), lazy);
    if (!m_selected)
        m_selected =
            BooleanObservable::create(attributeKey(QStringLiteral("selected")),
                                      Value(read("selected").value_or(QStringLiteral("false"))), options);
}

// An icon observable that exists but holds no value counts as unset, so the tree's icon still
// shows through.
Value TreeNodeModel::icon() const {
    if (m_icon && !m_icon->get().isNone())
        return m_icon->get();
    return m_tree ? m_tree->icon() : Value();
}

Value TreeNodeModel::expandedicon() const {
    if (m_expandedicon && !m_expandedicon->get().isNone())
        return m_expandedicon->get();
    return m_tree ? m_tree->expandedicon() : Value();
}

QString TreeNodeModel::label() const {
    return slot::text(m_label).value_or(QStringLiteral("No Label"));
}

bool TreeNodeModel::expanded() const {
    return slot::flag(m_expanded).value_or(false);
}

void TreeNodeModel::setExpanded(bool expanded) {
    m_expanded->set(Value(expanded));
}

bool TreeNodeModel::selected() const {
    return slot::flag(m_selected).value_or(false);
}

void TreeNodeModel::setSelected(bool selected) {
    m_selected->set(Value(selected));
}

// Tested on the current value, so an ONCLICK that exists but is empty counts as none.
bool TreeNodeModel::hasOnclick() const {
    return m_onclick && !S::isNullOrEmpty(m_onclick->get());
}

QCoro::Task<bool> TreeNodeModel::onClick() {
    if (!hasOnclick())
        co_return true;
    co_return co_await WidgetRuntime::runEvent(*this, m_onclick);
}

// The pointers do not own the nodes and must not outlive them.
std::vector<TreeNodeModel*> TreeNodeModel::childNodes() const {
    std::vector<TreeNodeModel*> out;
    for (WidgetModel* child : findChildrenOfExactType(typeid(TreeNodeModel)))
        out.push_back(static_cast<TreeNodeModel*>(child));
    return out;
}

} // namespace vyn
