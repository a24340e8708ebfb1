#pragma once

#include "widgets/field/form_field_model.h"

namespace vyn {

/// The element FIELD: a value that takes part in its form (validated, stored, posted) without being
/// drawn.
class FieldModel final : public FormFieldModel {
public:
    using FormFieldModel::FormFieldModel;
    ~FieldModel() override;

    /// The model of `element`, or null after logging the failure under "field.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    Value value() const override;
    void setValue(const Value& value) override;

private:
    std::shared_ptr<StringObservable> m_value;
};

} // namespace vyn
