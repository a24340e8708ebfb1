/*
 * Reads the colour and opacity attributes of an element into observable slots and hands their
 * current values back to the views. Attributes enter through deserialize and readDecoration, pass
 * the setters, and land either in m_color or in the separately kept Extra part. The getters look
 * only at those slots, so a property that was never set reads as none instead of failing.
 */
#include "widgets/decorated/decorated_widget_model.h"

#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"

namespace vyn {

namespace {

// An empty slot means the property was never made, and reads as a none value, so callers need no
// null check.
Value colorOf(const std::shared_ptr<ColorObservable>& slot) {
    return slot ? slot->get() : Value();
}

} // namespace

// Defined here because the header only declares it. The setters reach its fields through member
// pointers given to m_extra.slotFor.
struct DecoratedWidgetModel::Extra : ModelPartBase {
    std::shared_ptr<ColorObservable> color2;
    std::shared_ptr<ColorObservable> color3;
    std::shared_ptr<ColorObservable> color4;
    std::shared_ptr<DoubleObservable> opacity;
};

DecoratedWidgetModel::~DecoratedWidgetModel() = default;

void DecoratedWidgetModel::deserialize(const XmlElement& element) {
    ViewableWidgetModel::deserialize(element);
    readDecoration(element);
}

// A missing color arrives in setColorList as none, which is not a text, so no colour setter runs.
// A missing opacity does reach setOpacity, where the none flag given to slotFor decides whether
// there is a slot to write.
void DecoratedWidgetModel::readDecoration(const XmlElement& element) {
    const pugi::xml_node node = element.node();
    const std::optional<QString> color = Xml::get(node, QStringLiteral("color"));
    setColorList(color ? Value(*color) : Value());
    const std::optional<QString> opacity = Xml::get(node, QStringLiteral("opacity"));
    setOpacity(opacity ? Value(*opacity) : Value());
}

Value DecoratedWidgetModel::color() const {
    return valueIn(m_color);
}

// Only color is made late here. A lookup of color2 to color4 or of opacity goes on to the base
// class.
bool DecoratedWidgetModel::makeOnLookup(QStringView property) {
    if (property == u"color")
        return makeLate(m_color, QStringLiteral("color"));
    return ViewableWidgetModel::makeOnLookup(property);
}

Value DecoratedWidgetModel::color2() const {
    return colorOf(m_extra.read().color2);
}

Value DecoratedWidgetModel::color3() const {
    return colorOf(m_extra.read().color3);
}

Value DecoratedWidgetModel::color4() const {
    return colorOf(m_extra.read().color4);
}

// None covers two cases: no slot at all, and a slot whose current value is not a number.
std::optional<double> DecoratedWidgetModel::opacity() const {
    const auto& slot = m_extra.read().opacity;
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

void DecoratedWidgetModel::setColor(const Value& value) {
    setLiteralProperty(m_color, QStringLiteral("color"), value);
}

void DecoratedWidgetModel::setColor2(const Value& value) {
    // A null result from slotFor means there is nothing to write, and the call ends without
    // effect. The setters of color3, color4 and opacity follow the same pattern.
    if (auto* slot = m_extra.slotFor(&Extra::color2, value.isNone()))
        setProperty(*slot, QStringLiteral("color2"), value);
}

void DecoratedWidgetModel::setColor3(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::color3, value.isNone()))
        setProperty(*slot, QStringLiteral("color3"), value);
}

void DecoratedWidgetModel::setColor4(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::color4, value.isNone()))
        setProperty(*slot, QStringLiteral("color4"), value);
}

void DecoratedWidgetModel::setOpacity(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::opacity, value.isNone()))
        setProperty(*slot, QStringLiteral("opacity"), value);
}

void DecoratedWidgetModel::setColorList(const Value& value) {
    if (!value.isText())
        return;
    const QString text = value.toText();
    // This test must come before the split, since an expression may hold commas of its own, which
    // would tear it into pieces.
    if (Observable::isEvalSignature(text)) {
        setColor(value);
        return;
    }
    const QStringList pieces = text.split(QLatin1Char(','));
    // Splitting an empty text still gives one empty piece, so index 0 exists. For "red, blue"
    // color becomes "red" and color2 "blue", while color3 and color4 are not touched.
    setColor(Value(pieces[0].trimmed()));
    if (pieces.size() > 1)
        setColor2(Value(pieces[1].trimmed()));
    if (pieces.size() > 2)
        setColor3(Value(pieces[2].trimmed()));
    if (pieces.size() > 3)
        setColor4(Value(pieces[3].trimmed()));
}

} // namespace vyn
