/*
 * Holds the on/off answer and caption of a switch, read from XML into bindable slots. A flip
 * enters through onChange(), which compares it with value(), the stored flag or else the default,
 * passes the new answer to the base class and, if the value moved, runs the base class's change
 * handling.
 */
#include "widgets/switch/switch_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

SwitchModel::SwitchModel(WidgetModel* parent, const QString& id)
    : FormFieldModel(parent, id) {}

SwitchModel::~SwitchModel() = default;

WidgetModel::Ptr SwitchModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SwitchModel>(QStringLiteral("switch.Model"), parent, element);
}

void SwitchModel::deserialize(const XmlElement& element) {
    FormFieldModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_value, QStringLiteral("value"), Xml::get(node, QStringLiteral("value")));
    setAttribute(m_label, QStringLiteral("label"), Xml::get(node, QStringLiteral("label")));
}

Value SwitchModel::value() const {
    if (const std::optional<bool> on = slot::flag(m_value))
        return Value(*on);
    const std::optional<QString> fallback = defaultValue();
    if (!fallback)
        return Value(false);
    // Case and outer spaces don't matter: " Yes " counts as on, while "on" counts as off.
    const QString word = fallback->trimmed().toLower();
    return Value(word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes"));
}

void SwitchModel::setValue(const Value& value) {
    setProperty(m_value, QStringLiteral("value"), value);
}

std::optional<QString> SwitchModel::label() const {
    return slot::text(m_label);
}

void SwitchModel::setLabel(const Value& value) {
    setProperty(m_label, QStringLiteral("label"), value);
}

QCoro::Task<> SwitchModel::onChange(bool on) {
    // An unset editable() does not block the change; only an explicit false does.
    if (editable() == false)
        co_return;
    const bool previous = isOn();
    if (on == previous)
        co_return;
    // Keeps the model alive while the coroutine is suspended, as its frame otherwise holds only a
    // plain this.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    // Named: temporaries inside a co_await expression are not safe with this compiler.
    const Value given(on);
    co_await answer(given);
    // Asked again, since the answer may have left the value as it was.
    if (isOn() != previous)
        co_await FormFieldModel::onChange();
}

} // namespace vyn
