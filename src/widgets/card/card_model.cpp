/*
 * Supplies the defaults that set a card apart from a plain box, partly while its XML is read and
 * partly whenever a property is queried.
 */
#include "widgets/card/card_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<CardModel> CardModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<CardModel>(QStringLiteral("card.Model"), parent, element);
}

void CardModel::deserialize(const XmlElement& element) {
    // Only a missing attribute gets this default; any expand value in the XML, even "true", skips
    // it.
    if (!Xml::get(element.node(), QStringLiteral("expand")))
        setExpand(Value(false));
    BoxModel::deserialize(element);
}

std::optional<double> CardModel::elevation() const {
    // Never empty: an unset elevation reads as 1, a 0 from the base stays 0.
    return BoxModel::elevation().value_or(1);
}

std::optional<QString> CardModel::radius() const {
    return BoxModel::radius().value_or(QStringLiteral("4"));
}

std::optional<QString> CardModel::valign() const {
    return BoxModel::valign().value_or(QStringLiteral("start"));
}

} // namespace vyn
