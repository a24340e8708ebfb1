#include "widgets/header/header_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<HeaderModel> HeaderModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<HeaderModel>(ElementFactory::guarded(QStringLiteral("header.Model"), [&] {
        auto model = std::make_shared<HeaderModel>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    }));
}

std::optional<double> HeaderModel::height() const {
    if (const auto h = BoxModel::height())
        return h;
    if (const auto h = maxHeight())
        return h;
    if (const auto h = minHeight())
        return h;
    return 100.0;
}

std::optional<QString> HeaderModel::layout() const {
    return BoxModel::layout().value_or(QStringLiteral("stack"));
}

} // namespace vyn
