/*
 * Keeps the state of an input element: its attributes, read from XML or set by code, and a
 * controller with the edited text and selection. The controller belongs to the model rather than
 * to a view, so text and caret outlast the views that show them; it is made on first demand and
 * dropped on dispose. The model's value and the controller's text are two separate things: setting
 * one here does not change the other, and the view carries changes between them.
 */
#include "widgets/input/input_model.h"

#include "widgets/field/slot_values.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "helper/xml_writer.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// ---- Controller

void TextEditingController::setValue(const EditingValue& value) {
    // An equal text and selection ends here. This also stops the circle of a listener that writes
    // the same value back: the second write changes nothing and calls nobody.
    if (value == m_value)
        return;
    m_value = value;
    // Over a copy: a listener may remove itself.
    const std::map<int, Listener> listeners = m_listeners;
    // The loop walks the copy but asks the live map before each call. A listener removed by an
    // earlier one in the same round is therefore skipped, and one added during the round is not
    // called in it.
    for (const auto& [id, listener] : listeners)
        if (m_listeners.count(id))
            listener();
}

void TextEditingController::setText(const QString& text) {
    setValue(EditingValue::caretAt(text, int(text.size())));
}

// Ids start at 1, count up and are not reused, so removing a listener with an old id cannot hit a
// newer one; an id that is no longer in the map is ignored.
int TextEditingController::addListener(Listener listener) {
    const int id = m_next++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void TextEditingController::removeListener(int id) {
    m_listeners.erase(id);
}

// ---- Model

InputModel::InputModel(WidgetModel* parent, const QString& id, const Options& options)
    : DecoratedInputModel(parent, id) {
    if (!options.icon.isNone())
        setIcon(options.icon);
    if (options.hint)
        setHint(Value(*options.hint));
    if (options.value)
        setValue(Value(*options.value));
    if (options.keyboardtype)
        setKeyboardtype(Value(*options.keyboardtype));
    if (options.keyboardinput)
        setKeyboardinput(Value(*options.keyboardinput));
}

InputModel::~InputModel() = default;

WidgetModel::Ptr InputModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<InputModel>(QStringLiteral("input.Model"), parent, element);
}

void InputModel::deserialize(const XmlElement& element) {
    DecoratedInputModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto text = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    const auto value = [&](const char* name) { return slot::attribute(node, name); };
    // The XML attribute is named "type" but fills the format. It has to be set before the next
    // line, which reads it back to decide where the value comes from.
    setFormat(value("type"));
    // The whole format is compared in exact case, as in postsXml, so "XML" takes the ordinary
    // attribute path below.
    if (format() == QLatin1String("xml")) {
        pugi::xml_node valueNode = Xml::getChildElement(node, QStringLiteral("VALUE"));
        if (!valueNode)
            valueNode = Xml::getChildElement(node, QStringLiteral("value"));
        // The exact names "VALUE" and "value" are tried first; only then is the first child
        // element taken whose name matches in another case, such as "Value".
        if (!valueNode) {
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element &&
                    QString::fromUtf8(child.name()).compare(QLatin1String("value"), Qt::CaseInsensitive) ==
                        0) {
                    valueNode = child;
                    break;
                }
        }
        if (valueNode) {
            const QString inner = XmlWriter::innerXml(valueNode);
            if (Xml::tryParse(inner))
                setValue(Value(inner)); // taken as it is: braces inside the markup are no bindings
            else
                setAttribute(m_value, QStringLiteral("value"), std::optional(inner));
        }
    } else if (const std::optional<QString> given = text("value")) {
        setAttribute(m_value, QStringLiteral("value"), given);
    } else {
        // Without the attribute the value is set to none, so reading an element again does not
        // leave an earlier value behind.
        setValue(Value());
    }
    const std::optional<QString> hint = text("hint");
    // A missing hint is passed on as an empty text, not as none.
    setHint(Value(hint.value_or(QStringLiteral(""))));
    setSize(value("size"));
    setWeight(value("weight"));
    setStyle(value("style"));
    setLines(value("lines"));
    setLength(value("length"));
    setObscure(value("obscure"));
    setClear(value("clear"));
    setMaxlines(value("maxlines"));
    setExpand(value("expand"));
    setError(value("error"));
    setErrortext(value("errortext"));
    setOnfocuslost(text("onfocuslost"));
    setIcon(value("icon"));
    setKeyboardtype(value("keyboardtype"));
    setKeyboardinput(value("keyboardinput"));
    setAllow(value("allow"));
    setDeny(value("deny"));
    // The case is read as plain text and turned into an enum member, so unlike the format or the
    // mask it is not kept in an observable.
    setCapitalization(text("case"));
    setDense(value("dense"));
    setBorder(value("border"));
    setRadius(value("radius"));
    setBordercolor(value("bordercolor"));
    setBorderwidth(value("borderwidth"));
    setTextcolor(value("textcolor"));
    setMask(value("mask"));
    setTouchedValue(value("touched"));
}

void InputModel::dispose() {
    // Its listeners go with the controller, and controller() is null from here until
    // ensureController makes a new one. A view that outlives this call has to check for null
    // before it removes its listener, as the destructor of InputView does.
    m_controller.reset();
    DecoratedInputModel::dispose();
}

TextEditingController& InputModel::ensureController() {
    if (!m_controller)
        m_controller = std::make_unique<TextEditingController>();
    return *m_controller;
}

// ---- Value and state

Value InputModel::value() const {
    // No text gives a none value, which is kept apart from an empty text: the view's commit treats
    // the two as different.
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void InputModel::setValue(const Value& value) {
    setTextValue(m_value, value);
}

bool InputModel::touched() const {
    return slot::flag(m_touched).value_or(false);
}

void InputModel::setTouched(bool touched) {
    setTouchedValue(Value(touched));
}

void InputModel::setTouchedValue(const Value& value) {
    setProperty(m_touched, QStringLiteral("touched"), value);
}

bool InputModel::secret() const {
    // The format type is already lower-cased, so "Password" counts too; a password stays secret
    // even while its view shows the text.
    return obscure().value_or(false) || formatType() == QLatin1String("password");
}

bool InputModel::postsXml() const {
    return format() == QLatin1String("xml");
}

// ---- Attributes

std::optional<QString> InputModel::format() const {
    return slot::text(m_format);
}

void InputModel::setFormat(const Value& value) {
    setProperty(m_format, QStringLiteral("format"), value);
}

std::optional<QString> InputModel::formatType() const {
    const std::optional<QString> text = format();
    if (!text)
        return std::nullopt;
    // A format "Credit, x" gives "credit". An empty format gives an empty text here, not none.
    return text->section(QLatin1Char(','), 0, 0).trimmed().toLower();
}

std::optional<QString> InputModel::mask() const {
    return slot::text(m_mask);
}

void InputModel::setMask(const Value& value) {
    setProperty(m_mask, QStringLiteral("mask"), value);
}

std::optional<QString> InputModel::allow() const {
    return slot::text(m_allow);
}

void InputModel::setAllow(const Value& value) {
    setProperty(m_allow, QStringLiteral("allow"), value);
}

std::optional<QString> InputModel::deny() const {
    return slot::text(m_deny);
}

void InputModel::setDeny(const Value& value) {
    setProperty(m_deny, QStringLiteral("deny"), value);
}

void InputModel::setCapitalization(const std::optional<QString>& text) {
    static const std::pair<const char*, CapitalizationTypes> kMembers[] = {
        {"mixed", CapitalizationTypes::mixed},         {"camel", CapitalizationTypes::camel},
        {"upper", CapitalizationTypes::upper},         {"lower", CapitalizationTypes::lower},
        {"sentences", CapitalizationTypes::sentences}, {"words", CapitalizationTypes::words}};
    // Emptied first, so a missing or unknown name does not keep the member set before. Names are
    // compared in exact case: "upper" matches, "Upper" does not.
    m_capitalization.reset();
    if (!text)
        return;
    for (const auto& [name, member] : kMembers)
        if (*text == QLatin1String(name))
            m_capitalization = member;
}

std::optional<QString> InputModel::keyboardtype() const {
    return slot::text(m_keyboardtype);
}

void InputModel::setKeyboardtype(const Value& value) {
    AttributeSpec quiet;
    quiet.listen = false;
    setProperty(m_keyboardtype, QStringLiteral("keyboardtype"), value, quiet);
}

std::optional<QString> InputModel::keyboardinput() const {
    return slot::text(m_keyboardinput);
}

void InputModel::setKeyboardinput(const Value& value) {
    AttributeSpec quiet;
    quiet.listen = false;
    setProperty(m_keyboardinput, QStringLiteral("keyboardinput"), value, quiet);
}

std::optional<bool> InputModel::obscure() const {
    return slot::flag(m_obscure);
}

void InputModel::setObscure(const Value& value) {
    setProperty(m_obscure, QStringLiteral("obscure"), value);
}

bool InputModel::clear() const {
    return slot::flag(m_clear).value_or(false);
}

void InputModel::setClear(const Value& value) {
    setProperty(m_clear, QStringLiteral("clear"), value);
}

std::optional<qint64> InputModel::length() const {
    return slot::integer(m_length);
}

void InputModel::setLength(const Value& value) {
    setProperty(m_length, QStringLiteral("length"), value);
}

std::optional<qint64> InputModel::lines() const {
    return slot::integer(m_lines);
}

void InputModel::setLines(const Value& value) {
    setProperty(m_lines, QStringLiteral("lines"), value);
}

std::optional<qint64> InputModel::maxlines() const {
    return slot::integer(m_maxlines);
}

void InputModel::setMaxlines(const Value& value) {
    setProperty(m_maxlines, QStringLiteral("maxlines"), value);
}

void InputModel::commitPending() {
    // Without a view there is no committer and nothing happens. The committer stays set after its
    // view is gone, so it has to check for itself whether the view still exists.
    if (m_committer)
        m_committer();
}

} // namespace vyn
