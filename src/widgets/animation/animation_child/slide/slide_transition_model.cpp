/*
 * Parses the offsets and the direction word of a slide into a Run of numbers. The caller owns the
 * Direction passed to run() and hands the same one in again, so an unset or unknown word leaves
 * the last direction in force while the model stays const.
 */
#include "widgets/animation/animation_child/slide/slide_transition_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"

#include <QStringList>

namespace vyn {

namespace {

QStringList parts(const std::optional<QString>& text) {
    return text ? text->split(QLatin1Char(',')) : QStringList();
}

// A missing part and a part that is no number both give nullopt, so callers need one fallback for
// the two cases.
std::optional<double> number(const QStringList& list, qsizetype index) {
    return index < list.size() ? S::toDouble(Value(list.at(index))) : std::nullopt;
}

} // namespace

SlideTransitionModel::~SlideTransitionModel() = default;

void SlideTransitionModel::deserialize(const XmlElement& element) {
    AnimationChildModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setFrom(Value(Xml::get(node, QStringLiteral("from"))));
    setTo(Value(Xml::get(node, QStringLiteral("to"))));
    setDirection(Value(Xml::get(node, QStringLiteral("direction"))));
}

std::optional<QString> SlideTransitionModel::from() const {
    return slotText(m_from);
}

QString SlideTransitionModel::to() const {
    return slotText(m_to).value_or(QStringLiteral("0, 0"));
}

std::optional<QString> SlideTransitionModel::direction() const {
    return slotText(m_direction);
}

void SlideTransitionModel::setFrom(const Value& value) {
    setProperty(m_from, QStringLiteral("from"), value);
}

void SlideTransitionModel::setTo(const Value& value) {
    setProperty(m_to, QStringLiteral("to"), value);
}

void SlideTransitionModel::setDirection(const Value& value) {
    setProperty(m_direction, QStringLiteral("direction"), value);
}

SlideTransitionModel::Run SlideTransitionModel::run(Direction& state) const {
    const QString word = direction().value_or(QString()).toLower();
    // "right" and "left" share the fallback -1. They differ in rightToLeft, by which the view
    // negates dx, so "left" comes in from +1.
    if (word == QLatin1String("right")) {
        state.rightToLeft = false;
        state.fallback = {-1, 0};
    } else if (word == QLatin1String("left")) {
        state.rightToLeft = true;
        state.fallback = {-1, 0};
    } else if (word == QLatin1String("up")) {
        // "up" and "down" leave rightToLeft alone: after "left", a change to "up" still mirrors
        // the horizontal part.
        state.fallback = {0, 1};
    } else if (word == QLatin1String("down")) {
        state.fallback = {0, -1};
    }

    QStringList start = parts(from());
    // An unset `from` starts at -1, 0 whatever the fallback, since both parts are then numbers. A
    // single part is completed with -1: "0.5" becomes 0.5, -1.
    if (start.isEmpty())
        start = {QStringLiteral("-1"), QStringLiteral("0")};
    else if (start.size() == 1)
        start.append(QStringLiteral("-1"));
    const QStringList end = parts(to());

    Run run;
    // The fallback works part by part: with direction "up", a `from` of "x,0.5" gives {0, 0.5}.
    run.begin = {number(start, 0).value_or(state.fallback.dx), number(start, 1).value_or(state.fallback.dy)};
    // The end ignores the direction; a missing or unreadable part is 0, so "0.5" gives {0.5, 0}.
    run.end = {number(end, 0).value_or(0), number(end, 1).value_or(0)};
    run.rightToLeft = state.rightToLeft.value_or(false);
    return run;
}

} // namespace vyn
