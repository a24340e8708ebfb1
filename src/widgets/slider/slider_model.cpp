/*
 * Keeps a slider's value as text and turns thumb positions into stored answers. A moved thumb
 * arrives in onSliderChange or onRangeChange as reals, is written as text and passes through
 * answerSlider, which rounds it to whole numbers and stores it only when the rounded text is new;
 * the onchange step follows. Reading goes the other way: pair splits the stored text at the comma
 * and fills gaps from the bounds.
 */
#include "widgets/slider/slider_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

#include <cmath>

namespace vyn {

// Halves round away from zero, so 2.5 gives "3" and -2.5 gives "-3". The integer cast also drops
// the sign of a negative zero: -0.4 gives "0".
QString SliderModel::wholeText(double number) {
    const double whole = std::round(number);
    // Past what a 64-bit integer holds the real writes its own digits; the cast would wrap them.
    if (std::abs(whole) < 0x1p63)
        return QString::number(qint64(whole));
    // NaN lands here too, because the comparison above is false for it, so it is not cast to an
    // integer.
    return QString::number(whole, 'f', 0);
}

QString SliderModel::realText(double number) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written "0.3". A text with an
    // exponent such as "1e+20" gets no ".0", which would make it unreadable as a number.
    QString text = QString::number(number, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

SliderModel::SliderModel(WidgetModel* parent, const QString& id)
    : FormFieldModel(parent, id) {
    setDirty(false);
}

SliderModel::~SliderModel() = default;

WidgetModel::Ptr SliderModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<SliderModel>(QStringLiteral("slider.Model"), parent, element);
}

void SliderModel::deserialize(const XmlElement& element) {
    FormFieldModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_value, QStringLiteral("value"), read("value"));
    if (!m_value)
        setTextValue(m_value, Value());
    setAttribute(m_minimum, QStringLiteral("minimum"), read("minimum"));
    setAttribute(m_maximum, QStringLiteral("maximum"), read("maximum"));
    setAttribute(m_divisions, QStringLiteral("divisions"), read("divisions"));
    setAttribute(m_range, QStringLiteral("range"), read("range"));
}

Value SliderModel::value() const {
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void SliderModel::setValue(const Value& value) {
    setTextValue(m_value, value);
}

double SliderModel::minimum() const {
    return slot::real(m_minimum).value_or(0);
}

double SliderModel::maximum() const {
    return slot::real(m_maximum).value_or(0);
}

std::optional<qint64> SliderModel::divisions() const {
    const std::optional<qint64> steps = slot::integer(m_divisions);
    // The view divides by this count, so zero and negative numbers must read as no steps.
    return steps && *steps >= 1 ? steps : std::nullopt;
}

bool SliderModel::range() const {
    return slot::flag(m_range).value_or(false);
}

// With bounds 0 and 10, "3" gives (3, 3), "3,x" gives (3, 10), "x,7" gives (0, 7), and a third
// part is ignored. The result is neither sorted nor held within the bounds: "8,2" gives (8, 2).
std::pair<double, double> SliderModel::pair(bool noValuePair) const {
    const double min = minimum();
    const double max = maximum();
    const Value stored = value();
    if (S::isNullOrEmpty(stored))
        return noValuePair ? std::pair{min, max} : std::pair{min, min};
    const QStringList parts = S::toStr(stored).value_or(QString()).split(QLatin1Char(','));
    const double first = S::toDouble(Value(parts.value(0))).value_or(min);
    const double second = parts.size() == 1 ? first : S::toDouble(Value(parts.value(1))).value_or(max);
    return {first, second};
}

bool SliderModel::adjustable() const {
    return editable() != false && enabled();
}

QCoro::Task<bool> SliderModel::answerSlider(QString text, bool range) {
    // Holds the model until the coroutine ends; other owners may let go of it while the answer is
    // awaited.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    // Set ahead of the early returns, so an unreadable or unchanged answer also counts as touched.
    setTouched(true);
    QString rounded;
    bool changed = false;
    if (range) {
        const QStringList parts = text.split(QLatin1Char(','));
        const double start = S::toDouble(Value(parts.value(0))).value_or(minimum());
        const double end =
            S::toDouble(Value(parts.size() > 1 ? parts.value(1) : parts.value(0))).value_or(maximum());
        rounded = wholeText(start) + QLatin1Char(',') + wholeText(end);
        // Compared as text: a stored "2,8" differs from "2.0,8.0". The rounded text then decides
        // below whether to store or only to stamp.
        changed = S::toStr(value()) != text;
    } else {
        const std::optional<double> given = S::toDouble(Value(text));
        if (!given)
            co_return true;
        rounded = wholeText(*given);
        // An empty optional differs from any number, so the first answer to an empty slider is a
        // change.
        changed = S::toDouble(value()) != given;
    }
    if (!changed)
        co_return true;
    const Value next(rounded);
    // With "5" stored, 5.2 rounds to "5" and takes the second branch, while 5.6 rounds to "6" and
    // is stored.
    if (next != value()) {
        co_await answer(next);
    } else {
        // The thumb moved within the stored whole number: still the user's answer.
        setAnswerStamp(AnswerStamp::now());
        setDirty(true);
    }
    co_return true;
}

QCoro::Task<> SliderModel::onSliderChange(double position) {
    if (!adjustable())
        co_return;
    const std::optional<double> before = S::toDouble(value());
    if (before && *before == position)
        co_return;
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const QString text = QString::number(position, 'g', 15);
    co_await answerSlider(text, false);
    co_await FormFieldModel::onChange();
}

QCoro::Task<> SliderModel::onRangeChange(double start, double end) {
    // Without a stored value the old pair is (minimum, maximum), so a report of exactly both
    // bounds counts as no move.
    const auto [oldStart, oldEnd] = pair(true);
    if (!adjustable())
        co_return;
    if (start == oldStart && end == oldEnd)
        co_return;
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const QString text = SliderModel::realText(start) + QLatin1Char(',') + SliderModel::realText(end);
    const QString old = SliderModel::realText(oldStart) + QLatin1Char(',') + SliderModel::realText(oldEnd);
    co_await answerSlider(text, true);
    // Both texts carry 15 digits, so pairs that differ only beyond that do not run onchange.
    if (text != old)
        co_await FormFieldModel::onChange();
}

} // namespace vyn
