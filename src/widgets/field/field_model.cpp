/*
 * Gives a form a value that is not drawn, kept in one text slot through the text helpers of
 * FormFieldModel.
 */
#include "widgets/field/field_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

FieldModel::~FieldModel() = default;

WidgetModel::Ptr FieldModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<FieldModel>(QStringLiteral("field.Model"), parent, element);
}

void FieldModel::deserialize(const XmlElement& element) {
    FormFieldModel::deserialize(element);
    // The markup's value may bind; values set later are taken as they are.
    if (const std::optional<QString> text = Xml::get(element.node(), QStringLiteral("value")))
        setAttribute(m_value, QStringLiteral("value"), text);
    else
        setTextValue(m_value, Value());
}

// Reading can write: textValue() stores the default in an empty slot while the field is untouched.
Value FieldModel::value() const {
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void FieldModel::setValue(const Value& value) {
    setTextValue(m_value, value);
}

} // namespace vyn
