#include "widgets/options/option_input_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"

namespace vyn {

namespace {

/// "true", "1", "yes" switch on, "false", "0", "no" switch off, anything else changes nothing.
std::optional<bool> addemptyFlag(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("0") || word == QLatin1String("no"))
        return false;
    return std::nullopt;
}

} // namespace

OptionInputModel::OptionInputModel(WidgetModel* parent, const QString& id)
    : DecoratedInputModel(parent, id) {
    setBusy(false);
}

OptionInputModel::~OptionInputModel() = default;

void OptionInputModel::deserialize(const XmlElement& element) {
    DecoratedInputModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    setAttribute(m_value, QStringLiteral("value"), value);
    if (!m_value)
        setTextValue(m_value, Value());
    readOwn(node);
    std::optional<QString> matchtype = Xml::get(node, QStringLiteral("matchtype"));
    if (!matchtype)
        matchtype = Xml::get(node, QStringLiteral("searchtype"));
    setAttribute(m_matchtype, QStringLiteral("matchtype"), matchtype);
    setHasDefaulted(!value.has_value());
    if (const std::optional<bool> addempty = addemptyFlag(Xml::get(node, QStringLiteral("addempty"))))
        m_addempty = *addempty;
    m_options.readStatic(*this);
    m_optionsRead = true;
    reconcile();
}

void OptionInputModel::dispose() {
    m_options.clear();
    DecoratedInputModel::dispose();
}

Value OptionInputModel::value() const {
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void OptionInputModel::setValue(const Value& value) {
    setTextValue(m_value, value);
    if (m_optionsRead)
        reconcile();
}

std::optional<QString> OptionInputModel::matchtype() const {
    return slot::text(m_matchtype);
}

void OptionInputModel::setMatchtype(const Value& value) {
    setProperty(m_matchtype, QStringLiteral("matchtype"), value);
}

bool OptionInputModel::containsOption() const {
    return m_options.contains(S::toStr(value()));
}

void OptionInputModel::reconcile() {
    // Setting the first option's value runs this again; a default that matches no option would start
    // it over and over, since the getter keeps answering the default.
    if (m_reconciling)
        return;
    m_reconciling = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_reconciling};

    const auto& all = options();
    if (!containsOption()) {
        const std::optional<QString> first = all.empty() ? std::nullopt : all.front()->value();
        const bool bound = !S::isNullOrEmpty(Value(dataSourceId().value_or(QString())));
        // A value the user gave (or that a restore made dirty) is never replaced by a reload.
        const bool own = touched() || dirty();
        if ((!bound || !all.empty()) && !own && S::toStr(value()) != first)
            setValue(first ? Value(*first) : Value());
    }
    const std::optional<QString> current = S::toStr(value());
    Value exposed;
    for (std::size_t i = 0; i < all.size(); ++i) {
        OptionModel::prefetchValues(all, i);
        const auto& option = all[i];
        if (!option->hasValue(current))
            continue;
        m_carriedValue = current;
        m_carriedText = option->displayText();
        exposed = option->data();
        // The text the option shows: for an option made from a row, its label with the row read in.
        if (option->labelText())
            setLabel(Value(option->displayText()));
    }
    setData(exposed);
}

QCoro::Task<bool> OptionInputModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    setBusy(false);
    if (!m_options.hasPrototype())
        co_return true;
    const std::optional<QString> empty =
        m_addempty ? std::optional(id() + QStringLiteral("-0")) : std::nullopt;
    m_options.rebuild(*this, source ? &rows : nullptr, empty, QString());
    reconcile();
    notifyListeners(QStringLiteral("options"), Value());
    co_return true;
}

void OptionInputModel::onDataSourceException() {
    // The options of the last good result stay, and so does the value: a failed reload must not take
    // away what the user could choose from, or what they chose.
    setBusy(false);
}

std::optional<QString> OptionInputModel::heldText() const {
    const std::optional<QString> current = S::toStr(value());
    if (S::isNullOrEmpty(Value(current.value_or(QString()))))
        return std::nullopt;
    return current == m_carriedValue ? m_carriedText : *current;
}

QCoro::Task<bool> OptionInputModel::choose(std::shared_ptr<OptionModel> option) {
    if (!option)
        co_return false;
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const std::optional<QString> chosen = option->value();
    const Value given = chosen ? Value(*chosen) : Value(QString());
    if (!co_await answer(given))
        co_return false;
    co_return co_await onChange();
}

} // namespace vyn
