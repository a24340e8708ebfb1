/*
 * Holds the typography attributes shared by text-like elements, one observable slot per attribute.
 * Values come in through the setters, called by readTextStyle for the XML attributes or directly
 * by other code, and each setter passes its slot and attribute name to setProperty. The getters
 * read the slots back through the text_attr helpers, which turn an empty slot or a value of
 * another kind into none, and some getters then put a default in its place. Nothing is cached, so
 * a getter reflects what its observable holds at the time of the call.
 */
#include "widgets/text/styled_text_model.h"

#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"

namespace vyn {

namespace text_attr {

// An empty slot means the attribute has had no value yet. That case and a value that is not a
// number both give none, so callers cannot tell them apart.
std::optional<double> real(const std::shared_ptr<DoubleObservable>& slot) {
    if (!slot)
        return std::nullopt;
    // Read once, so that the kind check and the conversion work on the same value.
    const Value v = slot->get();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

// None is kept apart from false here; bold, italic, raw and selectable merge the two with
// value_or(false).
std::optional<bool> boolean(const std::shared_ptr<BooleanObservable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<QString> text(const std::shared_ptr<StringObservable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

// Unlike the other helpers this one checks no kind itself: Color::of decides whether the value is
// a colour, and its none is passed on.
std::optional<quint32> color(const std::shared_ptr<ColorObservable>& slot) {
    return slot ? Color::of(slot->get()) : std::nullopt;
}

} // namespace text_attr

StyledTextModel::~StyledTextModel() = default;

// Called by a derived model from its own deserialize, since this class does not override that
// method. A new attribute needs a slot, a getter, a setter and a line here.
void StyledTextModel::readTextStyle(const XmlElement& element) {
    const pugi::xml_node node = element.node();
    // Each setter is called whether or not the element has the attribute; for a missing one it
    // gets a Value made from the empty optional. The name given here picks the XML attribute,
    // while the setter repeats it as the property name, so the two must stay alike.
    const auto read = [&](const char* name, void (StyledTextModel::*setter)(const Value&)) {
        (this->*setter)(Value(Xml::get(node, QLatin1String(name))));
    };
    read("shadowcolor", &StyledTextModel::setShadowColor);
    read("elevation", &StyledTextModel::setElevation);
    read("shadowx", &StyledTextModel::setShadowX);
    read("shadowy", &StyledTextModel::setShadowY);
    read("font", &StyledTextModel::setFont);
    read("weight", &StyledTextModel::setWeight);
    read("bold", &StyledTextModel::setBold);
    read("italic", &StyledTextModel::setItalic);
    read("theme", &StyledTextModel::setTheme);
    read("decoration", &StyledTextModel::setDecoration);
    read("decorationcolor", &StyledTextModel::setDecorationColor);
    read("decorationstyle", &StyledTextModel::setDecorationStyle);
    read("decorationweight", &StyledTextModel::setDecorationWeight);
    read("wordspace", &StyledTextModel::setWordSpace);
    read("letterspace", &StyledTextModel::setLetterSpace);
    read("lineheight", &StyledTextModel::setLineHeight);
    read("overflow", &StyledTextModel::setOverflow);
    read("style", &StyledTextModel::setStyle);
    read("raw", &StyledTextModel::setRaw);
    read("selectable", &StyledTextModel::setSelectable);
}

std::optional<quint32> StyledTextModel::shadowColor() const {
    return text_attr::color(m_shadowColor);
}

// The default hides whether the attribute was set: 0 comes back both for a held 0 and for no
// number at all. Code that needs the difference reads the slot, as shadow does.
double StyledTextModel::elevation() const {
    return text_attr::real(m_elevation).value_or(0);
}

// The offset falls back to 2 only when there is no number; a held 0 stays 0 and puts the shadow
// straight under the text horizontally.
double StyledTextModel::shadowX() const {
    return text_attr::real(m_shadowX).value_or(2);
}

double StyledTextModel::shadowY() const {
    return text_attr::real(m_shadowY).value_or(2);
}

std::optional<QString> StyledTextModel::fontAttribute() const {
    return text_attr::text(m_font);
}

// Left as none rather than given a default, so the caller can choose the weight, for example from
// bold or from a theme style.
std::optional<double> StyledTextModel::weight() const {
    return text_attr::real(m_weight);
}

bool StyledTextModel::bold() const {
    return text_attr::boolean(m_bold).value_or(false);
}

bool StyledTextModel::italic() const {
    return text_attr::boolean(m_italic).value_or(false);
}

std::optional<QString> StyledTextModel::theme() const {
    return text_attr::text(m_theme);
}

std::optional<QString> StyledTextModel::decoration() const {
    return text_attr::text(m_decoration);
}

std::optional<quint32> StyledTextModel::decorationColor() const {
    return text_attr::color(m_decorationColor);
}

std::optional<QString> StyledTextModel::decorationStyle() const {
    return text_attr::text(m_decorationStyle);
}

std::optional<double> StyledTextModel::decorationWeight() const {
    return text_attr::real(m_decorationWeight);
}

std::optional<double> StyledTextModel::wordSpace() const {
    return text_attr::real(m_wordSpace);
}

// Has a default of 0, unlike wordSpace, which reports none when unset.
double StyledTextModel::letterSpace() const {
    return text_attr::real(m_letterSpace).value_or(0);
}

std::optional<double> StyledTextModel::lineHeight() const {
    return text_attr::real(m_lineHeight);
}

std::optional<QString> StyledTextModel::overflow() const {
    return text_attr::text(m_overflow);
}

std::optional<QString> StyledTextModel::style() const {
    return text_attr::text(m_style);
}

bool StyledTextModel::raw() const {
    return text_attr::boolean(m_raw).value_or(false);
}

bool StyledTextModel::selectable() const {
    return text_attr::boolean(m_selectable).value_or(false);
}

// This setter and those below differ only in slot and name. The slot's type decides which
// observable is made, and so which text_attr helper the getter has to use.
void StyledTextModel::setShadowColor(const Value& value) {
    setProperty(m_shadowColor, QStringLiteral("shadowcolor"), value);
}

void StyledTextModel::setElevation(const Value& value) {
    setProperty(m_elevation, QStringLiteral("elevation"), value);
}

void StyledTextModel::setShadowX(const Value& value) {
    setProperty(m_shadowX, QStringLiteral("shadowx"), value);
}

void StyledTextModel::setShadowY(const Value& value) {
    setProperty(m_shadowY, QStringLiteral("shadowy"), value);
}

void StyledTextModel::setFont(const Value& value) {
    setProperty(m_font, QStringLiteral("font"), value);
}

void StyledTextModel::setWeight(const Value& value) {
    setProperty(m_weight, QStringLiteral("weight"), value);
}

void StyledTextModel::setBold(const Value& value) {
    setProperty(m_bold, QStringLiteral("bold"), value);
}

void StyledTextModel::setItalic(const Value& value) {
    setProperty(m_italic, QStringLiteral("italic"), value);
}

void StyledTextModel::setTheme(const Value& value) {
    setProperty(m_theme, QStringLiteral("theme"), value);
}

void StyledTextModel::setDecoration(const Value& value) {
    setProperty(m_decoration, QStringLiteral("decoration"), value);
}

void StyledTextModel::setDecorationColor(const Value& value) {
    setProperty(m_decorationColor, QStringLiteral("decorationcolor"), value);
}

void StyledTextModel::setDecorationStyle(const Value& value) {
    setProperty(m_decorationStyle, QStringLiteral("decorationstyle"), value);
}

void StyledTextModel::setDecorationWeight(const Value& value) {
    setProperty(m_decorationWeight, QStringLiteral("decorationweight"), value);
}

void StyledTextModel::setWordSpace(const Value& value) {
    setProperty(m_wordSpace, QStringLiteral("wordspace"), value);
}

void StyledTextModel::setLetterSpace(const Value& value) {
    setProperty(m_letterSpace, QStringLiteral("letterspace"), value);
}

void StyledTextModel::setLineHeight(const Value& value) {
    setProperty(m_lineHeight, QStringLiteral("lineheight"), value);
}

void StyledTextModel::setOverflow(const Value& value) {
    setProperty(m_overflow, QStringLiteral("overflow"), value);
}

void StyledTextModel::setStyle(const Value& value) {
    setProperty(m_style, QStringLiteral("style"), value);
}

void StyledTextModel::setRaw(const Value& value) {
    setProperty(m_raw, QStringLiteral("raw"), value);
}

void StyledTextModel::setSelectable(const Value& value) {
    setProperty(m_selectable, QStringLiteral("selectable"), value);
}

// Passes the slots' raw optionals instead of calling elevation, shadowX and shadowY, whose
// defaults would make an unset attribute look set. With only an elevation of 4 held, the call gets
// 4, no colour and no offsets, whereas shadowX would have reported 2.
std::optional<TextShadow> StyledTextModel::shadow(quint32 fallback, bool anyNonZero) const {
    return TextStyles::shadow(text_attr::real(m_elevation), shadowColor(), text_attr::real(m_shadowX),
                              text_attr::real(m_shadowY), fallback, anyNonZero);
}

} // namespace vyn
