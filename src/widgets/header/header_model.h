#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// The page header: a box drawn at the page's full width above the body, 100 high and a stack unless
/// told otherwise.
class HeaderModel : public BoxModel {
public:
    using BoxModel::BoxModel;
    static std::shared_ptr<HeaderModel> fromXml(WidgetModel* parent, const XmlElement& element);

    /// The height, else the maximum height, else the minimum height (percentages left out), else 100.
    std::optional<double> height() const override;
    /// The box's layout word, else "stack".
    std::optional<QString> layout() const override;
};

} // namespace vyn
