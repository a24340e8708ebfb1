/*
 * Holds the look of a text-like field and supplies the defaults for what is not set. Setters store
 * through setProperty(), and getters read the slot, which may still be null, and fall back to a
 * default. deserialize() reads only the hint and the four border attributes; the other properties
 * stay unset until their setters are called. Width, margins and colours are worked out on each
 * request, so they follow the current state of the model.
 */
#include "widgets/field/decorated_input_model.h"

#include "widgets/field/slot_values.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/icon_observable.h"
#include "observable/observables/string_observable.h"

namespace vyn {

DecoratedInputModel::~DecoratedInputModel() = default;

// The base reads the attributes common to form fields first; this adds its own on top.
void DecoratedInputModel::deserialize(const XmlElement& element) {
    FormFieldModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto value = [&](const char* name) { return slot::attribute(node, name); };
    setHint(value("hint"));
    setBorder(value("border"));
    setBordercolor(value("bordercolor"));
    setBorderwidth(value("borderwidth"));
    setRadius(value("radius"));
}

std::optional<QString> DecoratedInputModel::hint() const {
    return slot::text(m_hint);
}

void DecoratedInputModel::setHint(const Value& value) {
    setProperty(m_hint, QStringLiteral("hint"), value);
}

// Only a missing slot means "all"; a slot without text gives an empty string, which
// DecoratedFieldView also draws all round, as it matches none of its special names. Lower-casing
// lets "Bottom" in the markup match "bottom".
QString DecoratedInputModel::border() const {
    if (!m_border)
        return QStringLiteral("all");
    return slot::text(m_border).value_or(QString()).toLower();
}

void DecoratedInputModel::setBorder(const Value& value) {
    setProperty(m_border, QStringLiteral("border"), value);
}

// Handed out as a raw value; the view turns it into a colour with Color::of() and uses the theme
// when that yields none.
Value DecoratedInputModel::bordercolor() const {
    return m_bordercolor ? m_bordercolor->get() : Value();
}

void DecoratedInputModel::setBordercolor(const Value& value) {
    setProperty(m_bordercolor, QStringLiteral("bordercolor"), value);
}

// The default also stands in when the slot yields no number. Negative numbers pass through here,
// and the view raises them to 0.
double DecoratedInputModel::borderwidth() const {
    return slot::real(m_borderwidth).value_or(1);
}

void DecoratedInputModel::setBorderwidth(const Value& value) {
    setProperty(m_borderwidth, QStringLiteral("borderwidth"), value);
}

double DecoratedInputModel::radius() const {
    return slot::real(m_radius).value_or(5);
}

void DecoratedInputModel::setRadius(const Value& value) {
    setProperty(m_radius, QStringLiteral("radius"), value);
}

// Has two effects that offset each other: DecoratedFieldView pads a dense box by 4, while margin()
// lowers the default margins from 4 to 0.
bool DecoratedInputModel::dense() const {
    return slot::flag(m_dense).value_or(false);
}

void DecoratedInputModel::setDense(const Value& value) {
    setProperty(m_dense, QStringLiteral("dense"), value);
}

Value DecoratedInputModel::textcolor() const {
    return m_textcolor ? m_textcolor->get() : Value();
}

void DecoratedInputModel::setTextcolor(const Value& value) {
    setProperty(m_textcolor, QStringLiteral("textcolor"), value);
}

std::optional<QString> DecoratedInputModel::weight() const {
    return slot::text(m_weight);
}

void DecoratedInputModel::setWeight(const Value& value) {
    setProperty(m_weight, QStringLiteral("weight"), value);
}

std::optional<QString> DecoratedInputModel::style() const {
    return slot::text(m_style);
}

void DecoratedInputModel::setStyle(const Value& value) {
    setProperty(m_style, QStringLiteral("style"), value);
}

Value DecoratedInputModel::icon() const {
    return m_icon ? m_icon->get() : Value();
}

void DecoratedInputModel::setIcon(const Value& value) {
    setProperty(m_icon, QStringLiteral("icon"), value);
}

std::optional<QString> DecoratedInputModel::label() const {
    return slot::text(m_label);
}

void DecoratedInputModel::setLabel(const Value& value) {
    setProperty(m_label, QStringLiteral("label"), value);
}

double DecoratedInputModel::size() const {
    return slot::real(m_size).value_or(14);
}

void DecoratedInputModel::setSize(const Value& value) {
    setProperty(m_size, QStringLiteral("size"), value);
}

bool DecoratedInputModel::expand() const {
    return slot::flag(m_expand).value_or(false);
}

void DecoratedInputModel::setExpand(const Value& value) {
    setProperty(m_expand, QStringLiteral("expand"), value);
}

// A given width wins even over expand. None is a real answer here: it tells the view to take the
// width its constraints offer instead of 200.
std::optional<double> DecoratedInputModel::width() const {
    if (const std::optional<double> given = FormFieldModel::width())
        return given;
    if (expand())
        return std::nullopt;
    return 200.0;
}

// The element's own margin is kept even when dense: 10 stays 10, while an unset one becomes 0 if
// dense and 4 if not. The result is never none.
std::optional<double> DecoratedInputModel::margin(std::optional<double> own) const {
    if (own)
        return own;
    return dense() ? 0.0 : 4.0;
}

std::optional<double> DecoratedInputModel::marginTop() const {
    return margin(FormFieldModel::marginTop());
}

std::optional<double> DecoratedInputModel::marginRight() const {
    return margin(FormFieldModel::marginRight());
}

std::optional<double> DecoratedInputModel::marginBottom() const {
    return margin(FormFieldModel::marginBottom());
}

std::optional<double> DecoratedInputModel::marginLeft() const {
    return margin(FormFieldModel::marginLeft());
}

// Works out a colour and stores nothing. A field's own colour is used unchanged, enabled or not;
// only the theme's colour shows the disabled state, as primary at half opacity: 0xFF336699 becomes
// 0x80336699.
quint32 DecoratedInputModel::setFieldColor(const ThemeRoles& theme) {
    const std::optional<quint32> own = Color::of(color());
    if (!enabled())
        return own.value_or(withOpacity(role(theme, QStringLiteral("primary")), 0.5));
    return own.value_or(role(theme, QStringLiteral("surfacevariant"), QStringLiteral("surface")));
}

// Being disabled is tested before the error state, so a disabled field does not show the error
// colour. Once enabled, an error overrides even the colour passed in.
quint32 DecoratedInputModel::setErrorHintColor(const ThemeRoles& theme, std::optional<quint32> color) {
    if (!enabled())
        return color.value_or(withOpacity(role(theme, QStringLiteral("primary")), 0.5));
    if (returnErrorState())
        return role(theme, QStringLiteral("error"));
    // Reached only when enabled and without error: the caller's colour, then the two theme roles
    // in turn, then the black that role() ends with.
    return color.value_or(role(theme, QStringLiteral("onsurfacevariant"), QStringLiteral("onsurface")));
}

} // namespace vyn
