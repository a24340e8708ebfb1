/*
 * Reads a breadcrumb element into a model: creation runs inside the factory's guard, and
 * deserializing lets the base class read its share before the bar's colour and opacity are set.
 */
#include "widgets/breadcrumb/breadcrumb_model.h"

#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

BreadcrumbModel::BreadcrumbModel(WidgetModel* parent)
    : DecoratedWidgetModel(parent) {}

BreadcrumbModel::~BreadcrumbModel() = default;

WidgetModel::Ptr BreadcrumbModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("breadcrumb.Model"), [&]() -> Ptr {
        auto model = std::make_shared<BreadcrumbModel>(parent);
        model->deserialize(element);
        return model;
    });
}

void BreadcrumbModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // A missing entry becomes an empty value and is still passed to the setter, so both setters
    // run on every read.
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setBackgroundcolor(read("backgroundcolor"));
    setOpacity(read("opacity"));
}

Value BreadcrumbModel::backgroundcolor() const {
    // The observable may not exist yet; an empty value then stands for no colour.
    return m_backgroundcolor ? m_backgroundcolor->get() : Value();
}

void BreadcrumbModel::setBackgroundcolor(const Value& value) {
    setProperty(m_backgroundcolor, QStringLiteral("backgroundcolor"), value);
}

} // namespace vyn
