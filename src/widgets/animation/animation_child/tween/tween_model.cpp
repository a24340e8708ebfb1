/*
 * Turns the progress of a run into text between two ends, as a number or a packed ARGB colour. The
 * ends sit in observables and are read again at each textAt call, so a changed end counts from the
 * next frame on. TweenView passes the text from textAt to setValue, which stores it for elements
 * bound to it.
 */
#include "widgets/animation/animation_child/tween/tween_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/animation/animation_helper.h"

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

constexpr quint32 kWhite = 0xFFFFFFFF;
constexpr quint32 kBlack = 0xFF000000;

/// One channel of `a` moved towards `b` by `t`, cut to a whole number.
quint32 mixChannel(quint32 a, quint32 b, int shift, double t) {
    // Doubles let a falling channel go down without unsigned wrap: 255 to 0 at 0.25 is 191.75, cut
    // to 191.
    const double from = double((a >> shift) & 0xFF);
    const double to = double((b >> shift) & 0xFF);
    const double mixed = std::trunc(from + (to - from) * t);
    // Curves such as easeInBack take `t` outside 0 to 1; without the clamp a channel could spill
    // into its neighbour's bits.
    return quint32(std::clamp(mixed, 0.0, 255.0)) << shift;
}

} // namespace

TweenModel::~TweenModel() = default;

void TweenModel::deserialize(const XmlElement& element) {
    AnimationChildModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setType(Value(Xml::get(node, QStringLiteral("type"))));
    setFrom(Value(Xml::get(node, QStringLiteral("from"))));
    setTo(Value(Xml::get(node, QStringLiteral("to"))));
    // Comes after setFrom, as from() reads the slot filled there.
    setValue(from());
}

std::optional<QString> TweenModel::type() const {
    return slotText(m_type);
}

QString TweenModel::from() const {
    return slotText(m_from).value_or(QStringLiteral("0"));
}

QString TweenModel::to() const {
    return slotText(m_to).value_or(QStringLiteral("1"));
}

std::optional<QString> TweenModel::value() const {
    return slotText(m_value);
}

void TweenModel::setType(const Value& value) {
    setProperty(m_type, QStringLiteral("type"), value);
}

void TweenModel::setFrom(const Value& value) {
    setProperty(m_from, QStringLiteral("from"), value);
}

void TweenModel::setTo(const Value& value) {
    setProperty(m_to, QStringLiteral("to"), value);
}

void TweenModel::setValue(const QString& text) {
    setProperty(m_value, QStringLiteral("value"), Value(text), {.listen = false});
}

bool TweenModel::isColor() const {
    return type() == QLatin1String("color");
}

QString TweenModel::textAt(double progress) const {
    const double t = curved(progress);
    if (isColor()) {
        // Text that gives no colour falls back to opaque white here and opaque black for the other
        // end.
        const quint32 a = ColorHelper::toThemeColor(from()).value_or(kWhite);
        const quint32 b = ColorHelper::toThemeColor(to()).value_or(kBlack);
        const quint32 mixed = mixChannel(a, b, 24, t) | mixChannel(a, b, 16, t) | mixChannel(a, b, 8, t) |
                              mixChannel(a, b, 0, t);
        return QLatin1Char('#') + QString::number(mixed, 16);
    }
    const double a = S::toDouble(Value(from())).value_or(0);
    const double b = S::toDouble(Value(to())).value_or(1);
    return S::realToText(AnimationHelper::lerp(a, b, t));
}

} // namespace vyn
