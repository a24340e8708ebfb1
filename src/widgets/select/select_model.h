#pragma once

#include "widgets/options/option_input_model.h"

namespace vyn {

/// The element SELECT: a drop-down field that shows the chosen option's label and answers its value.
class SelectModel final : public OptionInputModel {
public:
    using OptionInputModel::OptionInputModel;
    ~SelectModel() override;

    /// The model of `element`, or null after logging the failure under "select.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
};

} // namespace vyn
