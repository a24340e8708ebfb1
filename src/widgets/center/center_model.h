#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// The "center" element: a plain box (it centres nothing by itself; center, halign and valign act as on
/// any box).
class CenterModel : public BoxModel {
public:
    using BoxModel::BoxModel;
    /// The model, or null; a failure is logged at debug level only.
    static std::shared_ptr<CenterModel> fromXml(WidgetModel* parent, const XmlElement& element);
};

} // namespace vyn
