#pragma once

#include "widgets/box/box_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

/// A box that lays its children out in a column. It grows to the full width only when a visible drawn
/// child grows horizontally. The "expand" elements are columns that flex 1 unless they say otherwise.
class ColumnModel : public BoxModel, public IFlexModel {
public:
    using BoxModel::BoxModel;
    static std::shared_ptr<ColumnModel> fromXml(WidgetModel* parent, const XmlElement& element);

    std::optional<QString> layout() const override { return QStringLiteral("column"); }
    LayoutType layoutType() const override { return LayoutType::column; }
    bool expandHorizontally() const override;

    // IFlexModel.
    bool hasFlex() const override { return flex().has_value(); }
    void setFlex(const QString& flex) override { setFlexValue(Value(flex)); }
    using ConstraintModel::setFlex;
};

} // namespace vyn
