/*
 * Reads a tooltip's text and background colour from its element and keeps them as observables. The
 * text may come from one of three attributes, tried in a fixed order by deserialize, and all of
 * them end in the same label slot.
 */
#include "widgets/tooltip/v1/label_tooltip_model.h"

#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

LabelTooltipModel::~LabelTooltipModel() = default;

WidgetModel::Ptr LabelTooltipModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<LabelTooltipModel>(QStringLiteral("tooltip.Model"), parent, element);
}

void LabelTooltipModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setLabel(Xml::get(node, QStringLiteral("label")));
    // The order is label, text, value, and the first that gives the slot a value wins. The test
    // looks at the slot's current value and not at whether the attribute is present.
    if (!m_label || m_label->get().isNone())
        setLabel(Xml::get(node, QStringLiteral("text")));
    if (!m_label || m_label->get().isNone())
        setLabel(Xml::get(node, QStringLiteral("value")));
    const std::optional<QString> background = Xml::get(node, QStringLiteral("backgroundcolor"));
    // A missing attribute is passed on as a Value of none, which leaves the choice of colour to
    // the view.
    setBackgroundcolor(background ? Value(*background) : Value());
}

std::optional<QString> LabelTooltipModel::label() const {
    return slotText(m_label);
}

Value LabelTooltipModel::backgroundcolor() const {
    return m_backgroundcolor ? m_backgroundcolor->get() : Value();
}

void LabelTooltipModel::setLabel(const std::optional<QString>& text) {
    setAttribute(m_label, QStringLiteral("label"), text);
}

void LabelTooltipModel::setBackgroundcolor(const Value& value) {
    setProperty(m_backgroundcolor, QStringLiteral("backgroundcolor"), value);
}

} // namespace vyn
