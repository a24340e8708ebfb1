#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// A box that stacks its children, ordered by depth: the highest depth is drawn on top.
class StackModel : public BoxModel {
public:
    using BoxModel::BoxModel;
    static std::shared_ptr<StackModel> fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    std::optional<QString> layout() const override { return QStringLiteral("stack"); }
    LayoutType layoutType() const override { return LayoutType::stack; }
    /// Sorts the children by depth again (a depth may have changed), then gives the drawn ones.
    std::vector<ViewableWidgetModel*> inflate() override;

    /// Orders `models` by depth, lowest first. A model without depth compares equal to every other, which
    /// is no strict weak order; so the order is made stable and well defined: a model without depth keeps
    /// its place, and the models with a depth are ordered (stably) within the runs between such models.
    static void sortByDepth(std::vector<WidgetModel::Ptr>& models);

private:
    void sortChildren();
};

} // namespace vyn
