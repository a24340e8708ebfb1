/*
 * Builds the page header as a box and supplies the height and layout word its element leaves out.
 */
#include "widgets/header/header_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<HeaderModel> HeaderModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<HeaderModel>(QStringLiteral("header.Model"), parent, element);
}

std::optional<double> HeaderModel::height() const {
    return barHeight(100.0);
}

std::optional<QString> HeaderModel::layout() const {
    // The fallback means the answer is never empty, though its type allows it.
    return BoxModel::layout().value_or(QStringLiteral("stack"));
}

} // namespace vyn
