#pragma once

#include "layout/geometry.h"
#include "widgets/column/column_model.h"

namespace vyn {

/// Space around its children (a column), or a fixed amount of empty space without children. The amounts
/// are its margins, read from top, right, bottom, left, all, horizontal (hor) and vertical (ver).
class PaddingModel : public ColumnModel {
public:
    using ColumnModel::ColumnModel;
    static std::shared_ptr<PaddingModel> fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    /// The size of the empty box drawn without children: the margins side by side, a missing or negative
    /// one counting 0.
    Size emptySize() const;
};

} // namespace vyn
