/*
 * Builds the page footer model from its element and gives it a height that falls back to 50.
 */
#include "widgets/footer/footer_model.h"

#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<FooterModel> FooterModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<FooterModel>(QStringLiteral("footer.Model"), parent, element);
}

std::optional<double> FooterModel::height() const {
    return barHeight(50.0);
}

} // namespace vyn
