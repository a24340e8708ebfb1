#pragma once

#include "widgets/box/box_model.h"

namespace vyn {

/// The page footer: a box drawn at the page's full width below the body, 50 high unless told otherwise.
class FooterModel : public BoxModel {
public:
    using BoxModel::BoxModel;
    static std::shared_ptr<FooterModel> fromXml(WidgetModel* parent, const XmlElement& element);

    /// The height, else the maximum height, else the minimum height (percentages left out), else 50.
    std::optional<double> height() const override;
};

} // namespace vyn
