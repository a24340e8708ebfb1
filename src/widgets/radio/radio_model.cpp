/*
 * Keeps a radio group's value and data in step with its options, which are matched by comparing
 * text. A tap enters through onCheck, which waits for the answer, rebuilds data and then runs
 * onChange. reconcile picks the first option when none carries the value, then rebuilds data in
 * the same way.
 */
#include "widgets/radio/radio_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

RadioModel::RadioModel(WidgetModel* parent, const QString& id)
    : ChoiceGroupModel(parent, id) {}

RadioModel::~RadioModel() = default;

WidgetModel::Ptr RadioModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<RadioModel>(QStringLiteral("radio.Model"), parent, element);
}

void RadioModel::deserialize(const XmlElement& element) {
    ChoiceGroupModel::deserialize(element);
    setAttribute(m_value, QStringLiteral("value"), Xml::get(element.node(), QStringLiteral("value")));
    readGroup(element);
}

Value RadioModel::value() const {
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void RadioModel::setValue(const Value& value) {
    // The first value just creates the slot and returns before data is touched.
    if (!m_value) {
        setTextValue(m_value, value);
        return;
    }
    m_value->set(value);
    Value chosen;
    const std::optional<QString> text = S::toStr(value);
    // The loop does not stop at a match, so of two options with the same value the later one
    // supplies data. Without a match, data is set to none.
    for (const auto& option : options())
        if (option->value() == text)
            chosen = option->data();
    setData(chosen);
}

double RadioModel::buttonSize() const {
    const std::optional<double> own = size();
    // A size of 0 is kept; -5 or no size gives 24.
    return own && *own >= 0 ? *own : kDefaultSize;
}

bool RadioModel::containsOption() const {
    return m_options.contains(S::toStr(value()));
}

// Unlike setValue, this stores a list: one row for each matching option that has data, and an
// empty list when there is none.
void RadioModel::setDataFromOptions() {
    const std::optional<QString> text = S::toStr(value());
    ValueList rows;
    for (const auto& option : options()) {
        const Value data = option->data();
        if (option->value() == text && !data.isNone())
            rows.push_back(data);
    }
    setData(Value::list(std::move(rows)));
}

void RadioModel::reconcile() {
    if (!containsOption()) {
        const std::optional<QString> first = options().empty() ? std::nullopt : options().front()->value();
        setValue(first ? Value(*first) : Value());
    }
    // This must follow setValue, which may have stored a single row; here it becomes a list.
    setDataFromOptions();
}

QCoro::Task<bool> RadioModel::onCheck(std::shared_ptr<OptionModel> option) {
    // Holds the model alive while the coroutine is suspended.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const std::optional<QString> chosen = option->value();
    const Value given = chosen ? Value(*chosen) : Value();
    // A refused answer ends here, with data unchanged and onChange not run.
    if (!co_await answer(given))
        co_return false;
    setDataFromOptions();
    co_return co_await onChange();
}

} // namespace vyn
