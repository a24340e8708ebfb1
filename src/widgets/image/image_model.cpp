/*
 * Fills an image element's properties from its XML attributes and gives them back as plain values.
 * The setters pass a field and its attribute name to setProperty, and the getters read the field
 * through a slot helper for its type. Names such as the fit stay text here.
 */
#include "widgets/image/image_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

ImageModel::~ImageModel() = default;

WidgetModel::Ptr ImageModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ImageModel>(QStringLiteral("image.Model"), parent, element);
}

void ImageModel::deserialize(const XmlElement& element) {
    // The base class reads its own attributes before those of the image.
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setUrl(Value(Xml::get(node, QStringLiteral("url"))));
    setDefaultUrl(Value(Xml::get(node, QStringLiteral("default"))));
    setRotation(Value(Xml::get(node, QStringLiteral("rotation"))));
    // Opacity has no field in this class; its setter is inherited.
    setOpacity(Value(Xml::get(node, QStringLiteral("opacity"))));
    setFit(Value(Xml::get(node, QStringLiteral("fit"))));
    setFilter(Value(Xml::get(node, QStringLiteral("filter"))));
    setFlip(Value(Xml::get(node, QStringLiteral("flip"))));
    setInteractive(Value(Xml::get(node, QStringLiteral("interactive"))));
}

std::optional<QString> ImageModel::url() const {
    return slotText(m_url);
}

std::optional<QString> ImageModel::defaultUrl() const {
    return slotText(m_default);
}

std::optional<double> ImageModel::rotation() const {
    // An unset rotation stays distinct from a rotation of 0.
    return slotReal(m_rotation);
}

std::optional<QString> ImageModel::fit() const {
    // The raw name; ImageSources::fitOf gives it a meaning and takes an unknown one as cover.
    return slotText(m_fit);
}

std::optional<QString> ImageModel::filter() const {
    return slotText(m_filter);
}

std::optional<QString> ImageModel::flip() const {
    return slotText(m_flip);
}

bool ImageModel::interactive() const {
    // Unlike the other getters this one settles the unset case itself, as false.
    return slotBool(m_interactive).value_or(false);
}

void ImageModel::setUrl(const Value& value) {
    setProperty(m_url, QStringLiteral("url"), value);
}

void ImageModel::setDefaultUrl(const Value& value) {
    // The property carries the attribute's name, which is shorter than the method's.
    setProperty(m_default, QStringLiteral("default"), value);
}

void ImageModel::setRotation(const Value& value) {
    setProperty(m_rotation, QStringLiteral("rotation"), value);
}

void ImageModel::setFit(const Value& value) {
    setProperty(m_fit, QStringLiteral("fit"), value);
}

void ImageModel::setFilter(const Value& value) {
    setProperty(m_filter, QStringLiteral("filter"), value);
}

void ImageModel::setFlip(const Value& value) {
    setProperty(m_flip, QStringLiteral("flip"), value);
}

void ImageModel::setInteractive(const Value& value) {
    setProperty(m_interactive, QStringLiteral("interactive"), value);
}

} // namespace vyn
