/*
 * Holds a named value and runs an event string when a property changes. deserialize() fills the
 * attributes; a property change arrives in onPropertyChange(), which starts onChange() without
 * waiting for it. A constant uses the same path but has a setter that answers its first value.
 */
#include "widgets/variable/variable_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

VariableModel::VariableModel(WidgetModel* parent, const QString& id, bool constant)
    : WidgetModel(parent, id)
    , m_constant(constant) {}

WidgetModel::Ptr VariableModel::fromXml(WidgetModel* parent, const XmlElement& element, bool constant) {
    return ElementFactory::built<VariableModel>(QStringLiteral("variable.Model"), parent, element, constant);
}

void VariableModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // The value is set before `onchange` exists on the first read, so onChange() would find
    // nothing to run for it. Keep this order.
    setValue(Xml::get(node, QStringLiteral("value")));
    setOnchange(Xml::get(node, QStringLiteral("onchange")));
    setReturnas(Xml::get(node, QStringLiteral("return")));
}

std::optional<QString> VariableModel::value() const {
    if (!m_value)
        return std::nullopt;
    return S::toStr(m_value->get());
}

void VariableModel::setValue(const std::optional<QString>& text) {
    if (m_value) {
        m_value->set(text ? Value(*text) : Value());
        return;
    }
    const QString key = attributeKey(QStringLiteral("value"));
    // Without a text or a binding no observable is created, and value() answers nullopt.
    if (!text && !isBound(key))
        return;
    AttributeSpec spec;
    if (m_constant) {
        const Value created = text ? Value(*text) : Value();
        // The setter ignores what it is given: a constant created with "5" answers "5" when "7" is
        // assigned.
        spec.setter = [created](const Value&) { return created; };
    }
    m_value = StringObservable::create(key, text ? Value(*text) : Value(), observableOptions(spec));
}

void VariableModel::setOnchange(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.lazy = true;
    spec.listen = false;
    setAttribute(m_onchange, QStringLiteral("onchange"), text, spec);
}

void VariableModel::setReturnas(const std::optional<QString>& text) {
    // Stored in lower case without outer blanks, " Text " as "text"; a missing attribute leaves
    // the earlier setting.
    if (text)
        m_returnas = text->trimmed().toLower();
}

void VariableModel::onPropertyChange(Observable&) {
    onChange();
}

QCoro::Task<bool> VariableModel::onChange() {
    if (!m_onchange || S::isNullOrEmpty(m_onchange->get()))
        co_return true;
    // Both copies keep the variable and its event string alive while the event is awaited.
    const Ptr self = weak_from_this().lock();
    const std::shared_ptr<Observable> onchange = m_onchange;
    // The attribute is lazy and does not listen, so a bound text is notified by hand just before
    // it runs.
    if (!onchange->bindings().isEmpty())
        onchange->onObservableChange(nullptr);
    const bool answer = co_await WidgetRuntime::instance().executeEvent(*this, onchange);
    co_return answer;
}

} // namespace vyn
