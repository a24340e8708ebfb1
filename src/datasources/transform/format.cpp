#include "datasources/transform/format.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

WidgetModel::Ptr Format::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("format.Model"), [&]() -> Ptr {
        auto model = std::make_shared<Format>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    });
}

} // namespace vyn
