#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// A box that lays its children out in a row. It grows to the full height only when a visible drawn
/// child grows vertically.
class RowModel : public BoxModel {
public:
    using BoxModel::BoxModel;
    static std::shared_ptr<RowModel> fromXml(WidgetModel* parent, const XmlElement& element);

    std::optional<QString> layout() const override { return QStringLiteral("row"); }
    LayoutType layoutType() const override { return LayoutType::row; }
    bool expandVertically() const override;
};

} // namespace vyn
