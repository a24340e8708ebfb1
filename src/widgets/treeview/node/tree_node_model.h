#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <QCoroTask>

namespace vyn {

class BooleanObservable;
class IconObservable;
class StringObservable;
class TreeModel;

/// A node of a tree (element NODE): a label with an icon, its child nodes one level further in, and
/// other child elements that take the label's place. A branch opens and closes; a leaf with an ONCLICK
/// can be selected.
class TreeNodeModel final : public DecoratedWidgetModel {
public:
    TreeNodeModel(WidgetModel* parent, const QString& id);
    ~TreeNodeModel() override;

    /// The node of `element`, or null after logging the failure under "menu.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The nearest tree around the node, or null.
    TreeModel* tree() const { return m_tree; }
    /// Own, else the tree's.
    Value icon() const;
    Value expandedicon() const;
    /// "No Label" when unset.
    QString label() const;
    bool expanded() const;
    void setExpanded(bool expanded);
    bool selected() const;
    void setSelected(bool selected);
    bool hasOnclick() const;
    /// Runs ONCLICK; true without one.
    QCoro::Task<bool> onClick();

    /// The child nodes, in order.
    std::vector<TreeNodeModel*> childNodes() const;

private:
    TreeModel* m_tree = nullptr;
    std::shared_ptr<IconObservable> m_icon;
    std::shared_ptr<IconObservable> m_expandedicon;
    std::shared_ptr<StringObservable> m_label;
    std::shared_ptr<BooleanObservable> m_expanded;
    std::shared_ptr<BooleanObservable> m_selected;
    std::shared_ptr<StringObservable> m_onclick;
};

} // namespace vyn
