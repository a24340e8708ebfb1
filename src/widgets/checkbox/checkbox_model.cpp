/*
 * Keeps the checked values of a check box group in one list observable and falls back to the
 * default text while that list is missing or empty. A click enters through onCheck, which changes
 * the list in answerValue, rebuilds the data rows from the checked options and then awaits
 * onChange. The readers go through value(), so they must handle both shapes it can return: a list,
 * or a single text from the default. The observable is made late, by the first value element or
 * the first value set.
 */
#include "widgets/checkbox/checkbox_model.h"

#include "helper/xml.h"
#include "observable/observables/list_observable.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>

namespace vyn {

namespace {

// Whole items are compared, so "1" is not found in a list that holds only "12".
bool checkboxHolds(const ValueList& items, const Value& value) {
    return std::find(items.begin(), items.end(), value) != items.end();
}

} // namespace

CheckboxModel::CheckboxModel(WidgetModel* parent, const QString& id)
    : ChoiceGroupModel(parent, id) {}

CheckboxModel::~CheckboxModel() = default;

WidgetModel::Ptr CheckboxModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<CheckboxModel>(QStringLiteral("checkbox.Model"), parent, element);
}

// Collects the value child elements into the list before readGroup runs, so value() already covers
// all of them from then on.
void CheckboxModel::deserialize(const XmlElement& element) {
    ChoiceGroupModel::deserialize(element);
    for (pugi::xml_node child = element.node().first_child(); child; child = child.next_sibling()) {
        // Text nodes and comments are skipped, and the element name matches in any case.
        if (child.type() != pugi::node_element ||
            QString::fromUtf8(child.name()).compare(QLatin1String("value"), Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<QString> text = Xml::getText(child);
        if (!text || text->isEmpty())
            continue;
        // The first text creates the observable, and later ones are appended unless present: 1, 2,
        // 1 ends as the list 1, 2.
        if (!m_value) {
            m_value = ListObservable::create(attributeKey(QStringLiteral("value")),
                                             Value::list({Value(*text)}), observableOptions({}));
            continue;
        }
        Value current = m_value->get();
        if (current.isList() && checkboxHolds(current.asList(), Value(*text)))
            continue;
        ValueList items = current.isList() ? current.asList() : ValueList{};
        items.push_back(Value(*text));
        m_value->set(Value::list(std::move(items)));
    }
    readGroup(element);
}

// An empty list counts as nothing checked. With default "3", checking 1 gives the list 1, and
// unchecking it again brings back "3".
Value CheckboxModel::value() const {
    if (m_value) {
        const Value list = m_value->get();
        if (list.isList() && !list.asList().empty())
            return list;
    }
    const std::optional<QString> fallback = defaultValue();
    return fallback ? Value(*fallback) : Value();
}

void CheckboxModel::setValue(const Value& value) {
    if (m_value) {
        m_value->set(value);
        return;
    }
    // Without a list there is nothing to empty, so none creates no observable.
    if (value.isNone())
        return;
    // Made empty and then set, so a text (a form clearing back to a default such as "a,b") is split
    // at commas as it is once the list exists, and the view hears of it.
    m_value =
        ListObservable::create(attributeKey(QStringLiteral("value")), Value::list(), observableOptions({}));
    m_value->set(value);
}

// Empty entries are dropped, and a result without entries becomes none, so callers never get an
// empty list.
std::optional<QStringList> CheckboxModel::values() const {
    const Value v = value();
    QStringList out;
    if (v.isList()) {
        for (const Value& item : v.asList())
            if (!S::isNullOrEmpty(item))
                out.append(S::toStr(item).value_or(QString()));
    } else if (!S::isNullOrEmpty(v)) {
        out.append(S::toStr(v).value_or(QString()));
    }
    return out.isEmpty() ? std::nullopt : std::optional(out);
}

// The default text counts as an answer because value() returns it: with default "3" and no box
// checked this is true.
bool CheckboxModel::answered() const {
    const Value v = value();
    if (v.isNone())
        return false;
    if (v.isList())
        return !v.asList().empty() && !S::isNullOrEmpty(v.asList().front());
    const QString text = S::toStr(v).value_or(QString());
    return !text.isEmpty() && !S::isNullOrEmpty(Value(text.left(1)));
}

// An option without a value never shows checked.
bool CheckboxModel::isChecked(const OptionModel& option) const {
    const std::optional<QString> own = option.value();
    if (!own)
        return false;
    const Value v = value();
    if (v.isList())
        return checkboxHolds(v.asList(), Value(*own));
    // The default text lists values between commas: "12,3" checks 12 and 3, not 1 or 2.
    const QStringList parts = S::toStr(v).value_or(QString()).split(QLatin1Char(','));
    return std::any_of(parts.begin(), parts.end(),
                       [&](const QString& part) { return part.trimmed() == *own; });
}

// Rows follow the order of the options, not the order of checking, and options checked through the
// default text count too. Checked options without data add no row.
void CheckboxModel::setDataFromOptions() {
    ValueList rows;
    for (const auto& option : options()) {
        const Value data = option->data();
        if (isChecked(*option) && !data.isNone())
            rows.push_back(data);
    }
    setData(Value::list(std::move(rows)));
}

// answerValue calls this only where the list changes, so a click without effect leaves the stamp
// and the dirty flag as they were.
void CheckboxModel::stampChange() {
    setAnswerStamp(AnswerStamp::now());
    setDirty(true);
}

// The touched flag is set before the early returns, so even an answer that changes nothing counts
// as a touch.
bool CheckboxModel::answerValue(const Value& value, bool remove) {
    setTouched(true);
    const Value list = this->value();
    if (remove) {
        // value() gives a list only when m_value exists and is not empty, so past this check
        // m_value can be used without a test.
        if (value.isNone() || !list.isList() || !checkboxHolds(list.asList(), value))
            return true;
        stampChange();
        ValueList items = list.asList();
        items.erase(std::remove(items.begin(), items.end(), value), items.end());
        m_value->set(Value::list(std::move(items)));
        return true;
    }
    // New values go to the end, which keeps the order of checking.
    if (list.isList()) {
        if (value.isNone() || checkboxHolds(list.asList(), value))
            return true;
        ValueList items = list.asList();
        items.push_back(value);
        m_value->set(Value::list(std::move(items)));
    } else {
        if (value.isNone())
            return true;
        // The first checked box replaces the default text.
        if (m_value)
            m_value->set(Value::list({value}));
        else
            setValue(Value::list({value}));
    }
    stampChange();
    return true;
}

// The state before the click serves as the remove flag: a checked box is unchecked and the
// reverse. The rows are rebuilt before onChange so that its handlers see the new data.
QCoro::Task<bool> CheckboxModel::onCheck(std::shared_ptr<OptionModel> option, bool checked) {
    // Holds the model for as long as the coroutine is suspended. It needs a model already owned by
    // a shared pointer, otherwise shared_from_this throws.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const std::optional<QString> own = option->value();
    if (!answerValue(own ? Value(*own) : Value(), checked))
        co_return false;
    setDataFromOptions();
    co_return co_await onChange();
}

} // namespace vyn
