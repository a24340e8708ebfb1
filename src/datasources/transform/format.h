#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

/// Leaves the rows as they are; templates that hold the element still load.
class Format final : public TransformModel {
public:
    using TransformModel::TransformModel;

    /// Builds and deserialises the transform; a failure is logged under "format.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    QCoro::Task<> apply(Data) override { co_return; }
};

} // namespace vyn
