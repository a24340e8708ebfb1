/*
 * Looks up easing curves and alignment points by name and maps run progress through a curve. The
 * curves live in a table built once, on first use, and handed out as copies; a separate list gives
 * the same names in a fixed order. Transitions with a start and an end of their own go through
 * transform, which first stretches that part of the run to 0 to 1 and then applies the curve.
 * Unknown names never fail: they give the linear curve or the centre point.
 */
#include "widgets/animation/animation_helper.h"

#include "widgets/box/widget_alignment.h"

#include <QHash>
#include <QPointF>

#include <algorithm>

namespace vyn {

namespace {

// Builds a one-segment spline. Qt starts it at (0, 0) by itself, so just the two control points
// vary, and the end point has to be (1, 1) for the curve to finish at full progress.
QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// The period is the length of one swing as a share of the run. Qt's default is 0.3, so without
// setPeriod the curve would swing faster. The value passes beyond 0 and 1 on the way, and users of
// these curves have to cope with that.
QEasingCurve elastic(QEasingCurve::Type type) {
    QEasingCurve curve(type);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve;
}

// The static local is filled on the first call and lives until the program ends, so the returned
// reference stays valid. A name added here has to be added to curveNames() as well, since neither
// is derived from the other.
const QHash<QString, QEasingCurve>& curves() {
    // Qt's own curve where it has one of the name; the cubic Bézier curve of the name otherwise.
    static const QHash<QString, QEasingCurve> table = {
        {QStringLiteral("linear"), QEasingCurve(QEasingCurve::Linear)},
        {QStringLiteral("decelerate"), QEasingCurve(QEasingCurve::OutQuad)},
        {QStringLiteral("fastLinearToSlowEaseIn"), cubic(0.18, 1.0, 0.04, 1.0)},
        {QStringLiteral("ease"), cubic(0.25, 0.1, 0.25, 1.0)},
        {QStringLiteral("easeIn"), cubic(0.42, 0.0, 1.0, 1.0)},
        {QStringLiteral("easeInToLinear"), cubic(0.67, 0.03, 0.65, 0.09)},
        {QStringLiteral("easeInSine"), QEasingCurve(QEasingCurve::InSine)},
        {QStringLiteral("easeInQuad"), QEasingCurve(QEasingCurve::InQuad)},
        {QStringLiteral("easeInCubic"), QEasingCurve(QEasingCurve::InCubic)},
        {QStringLiteral("easeInQuart"), QEasingCurve(QEasingCurve::InQuart)},
        {QStringLiteral("easeInQuint"), QEasingCurve(QEasingCurve::InQuint)},
        {QStringLiteral("easeInExpo"), QEasingCurve(QEasingCurve::InExpo)},
        {QStringLiteral("easeInCirc"), QEasingCurve(QEasingCurve::InCirc)},
        {QStringLiteral("easeInBack"), QEasingCurve(QEasingCurve::InBack)},
        {QStringLiteral("easeOut"), cubic(0.0, 0.0, 0.58, 1.0)},
        {QStringLiteral("linearToEaseOut"), cubic(0.35, 0.91, 0.33, 0.97)},
        {QStringLiteral("easeOutSine"), QEasingCurve(QEasingCurve::OutSine)},
        {QStringLiteral("easeOutQuad"), QEasingCurve(QEasingCurve::OutQuad)},
        {QStringLiteral("easeOutCubic"), QEasingCurve(QEasingCurve::OutCubic)},
        {QStringLiteral("easeOutQuart"), QEasingCurve(QEasingCurve::OutQuart)},
        {QStringLiteral("easeOutQuint"), QEasingCurve(QEasingCurve::OutQuint)},
        {QStringLiteral("easeOutExpo"), QEasingCurve(QEasingCurve::OutExpo)},
        {QStringLiteral("easeOutCirc"), QEasingCurve(QEasingCurve::OutCirc)},
        {QStringLiteral("easeOutBack"), QEasingCurve(QEasingCurve::OutBack)},
        {QStringLiteral("easeInOut"), cubic(0.42, 0.0, 0.58, 1.0)},
        {QStringLiteral("easeInOutSine"), QEasingCurve(QEasingCurve::InOutSine)},
        {QStringLiteral("easeInOutQuad"), QEasingCurve(QEasingCurve::InOutQuad)},
        {QStringLiteral("easeInOutCubic"), QEasingCurve(QEasingCurve::InOutCubic)},
        {QStringLiteral("easeInOutQuart"), QEasingCurve(QEasingCurve::InOutQuart)},
        {QStringLiteral("easeInOutQuint"), QEasingCurve(QEasingCurve::InOutQuint)},
        {QStringLiteral("easeInOutExpo"), QEasingCurve(QEasingCurve::InOutExpo)},
        {QStringLiteral("easeInOutCirc"), QEasingCurve(QEasingCurve::InOutCirc)},
        {QStringLiteral("easeInOutBack"), QEasingCurve(QEasingCurve::InOutBack)},
        {QStringLiteral("fastOutSlowIn"), cubic(0.4, 0.0, 0.2, 1.0)},
        {QStringLiteral("slowMiddle"), cubic(0.15, 0.85, 0.85, 0.15)},
        {QStringLiteral("bounceIn"), QEasingCurve(QEasingCurve::InBounce)},
        {QStringLiteral("bounceOut"), QEasingCurve(QEasingCurve::OutBounce)},
        {QStringLiteral("bounceInOut"), QEasingCurve(QEasingCurve::InOutBounce)},
        {QStringLiteral("elasticIn"), elastic(QEasingCurve::InElastic)},
        {QStringLiteral("elasticOut"), elastic(QEasingCurve::OutElastic)},
        {QStringLiteral("elasticInOut"), elastic(QEasingCurve::InOutElastic)},
    };
    return table;
}

} // namespace

// Kept apart from the table because a QHash has no dependable order to list its keys in.
const QStringList& AnimationHelper::curveNames() {
    static const QStringList names = {
        QStringLiteral("linear"),
        QStringLiteral("decelerate"),
        QStringLiteral("fastLinearToSlowEaseIn"),
        QStringLiteral("ease"),
        QStringLiteral("easeIn"),
        QStringLiteral("easeInToLinear"),
        QStringLiteral("easeInSine"),
        QStringLiteral("easeInQuad"),
        QStringLiteral("easeInCubic"),
        QStringLiteral("easeInQuart"),
        QStringLiteral("easeInQuint"),
        QStringLiteral("easeInExpo"),
        QStringLiteral("easeInCirc"),
        QStringLiteral("easeInBack"),
        QStringLiteral("easeOut"),
        QStringLiteral("linearToEaseOut"),
        QStringLiteral("easeOutSine"),
        QStringLiteral("easeOutQuad"),
        QStringLiteral("easeOutCubic"),
        QStringLiteral("easeOutQuart"),
        QStringLiteral("easeOutQuint"),
        QStringLiteral("easeOutExpo"),
        QStringLiteral("easeOutCirc"),
        QStringLiteral("easeOutBack"),
        QStringLiteral("easeInOut"),
        QStringLiteral("easeInOutSine"),
        QStringLiteral("easeInOutQuad"),
        QStringLiteral("easeInOutCubic"),
        QStringLiteral("easeInOutQuart"),
        QStringLiteral("easeInOutQuint"),
        QStringLiteral("easeInOutExpo"),
        QStringLiteral("easeInOutCirc"),
        QStringLiteral("easeInOutBack"),
        QStringLiteral("fastOutSlowIn"),
        QStringLiteral("slowMiddle"),
        QStringLiteral("bounceIn"),
        QStringLiteral("bounceOut"),
        QStringLiteral("bounceInOut"),
        QStringLiteral("elasticIn"),
        QStringLiteral("elasticOut"),
        QStringLiteral("elasticInOut"),
    };
    return names;
}

QEasingCurve AnimationHelper::getCurve(const std::optional<QString>& name) {
    if (!name)
        return QEasingCurve(QEasingCurve::Linear);
    // The key must match letter for letter: "easeIn" is found, while "easein" ends up linear.
    const auto it = curves().constFind(*name);
    return it == curves().constEnd() ? QEasingCurve(QEasingCurve::Linear) : *it;
}

Alignment AnimationHelper::getAlignment(const std::optional<QString>& name) {
    return name ? WidgetAlignment::pointNamed(*name).value_or(Alignment::center()) : Alignment::center();
}

// With `begin` 0.25 and `end` 0.75, a progress of 0.4 becomes (0.4 - 0.25) / 0.5 = 0.3, and
// easeInQuad then makes 0.09 of it.
double AnimationHelper::transform(const QEasingCurve& curve, double begin, double end, double progress) {
    double t = std::clamp(progress, 0.0, 1.0);
    if (begin != 0 || end != 1) {
        // The two outer tests also guard the division, which is reached only when `t` lies
        // strictly between `begin` and `end`. With both at 0.5, progress up to 0.5 gives 0 and
        // anything later gives 1, with no division by zero.
        if (t <= begin)
            t = 0;
        else if (t >= end)
            t = 1;
        else
            t = (t - begin) / (end - begin);
    }
    // The ends are exact whatever the curve does near them.
    if (t == 0 || t == 1)
        return t;
    // The result is not clamped: back and elastic curves return values below 0 or above 1, which
    // gives them their overshoot.
    return curve.valueForProgress(t);
}

} // namespace vyn
