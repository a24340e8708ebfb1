/*
 * Connects the model class names used by the element factory with the fromXml functions that build
 * the models.
 */
#include "widgets/text/text_elements.h"

#include "widgets/icon/icon_model.h"
#include "widgets/span/span_model.h"
#include "widgets/text/text_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// Each builder forwards the parent and the XML element; the ElementArgs parameter is part of the
// builder's signature but is left unnamed because none of the three uses it.
void registerTextElements() {
    ElementFactory::registerClass<TextModel>(
        QStringLiteral("TextModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return TextModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<SpanModel>(
        QStringLiteral("SpanModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return SpanModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<IconModel>(
        QStringLiteral("IconModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return IconModel::fromXml(parent, element);
        });
}

} // namespace vyn
