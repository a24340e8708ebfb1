#include "widgets/html/html_model.h"

#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

HtmlModel::~HtmlModel() = default;

WidgetModel::Ptr HtmlModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HtmlModel>(QStringLiteral("html.Model"), parent, element);
}

void HtmlModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    if (!value)
        value = Xml::getText(node);
    // Without a value the observable exists only for a binding that reads it.
    if (value || isBound(attributeKey(QStringLiteral("value"))))
        m_value = StringObservable::create(attributeKey(QStringLiteral("value")), Value(value),
                                           observableOptions({}));
}

std::optional<QString> HtmlModel::value() const {
    return slotText(m_value);
}

void HtmlModel::setValue(const Value& value) {
    setProperty(m_value, QStringLiteral("value"), value);
}

} // namespace vyn
