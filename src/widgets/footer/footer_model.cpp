#include "widgets/footer/footer_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<FooterModel> FooterModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<FooterModel>(ElementFactory::guarded(QStringLiteral("footer.Model"), [&] {
        auto model = std::make_shared<FooterModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    }));
}

std::optional<double> FooterModel::height() const {
    if (const auto h = BoxModel::height())
        return h;
    if (const auto h = maxHeight())
        return h;
    if (const auto h = minHeight())
        return h;
    return 50.0;
}

} // namespace vyn
