#pragma once

#include "layout/geometry.h"

#include <QEasingCurve>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyn {

/// The tables the animation and its transitions share: easing curves and alignment points by name.
class AnimationHelper {
public:
    /// The 41 curve names, in their order.
    static const QStringList& curveNames();
    /// The easing curve of `name`, matched exactly (case included); linear for none or an unknown name.
    static QEasingCurve getCurve(const std::optional<QString>& name);
    /// The point of a box that `name` (already lower-cased) names; the centre for none or an unknown name.
    static Alignment getAlignment(const std::optional<QString>& name);

    /// `progress` through `curve`, confined to the part of the run from `begin` to `end` when that is not
    /// the whole run: before `begin` it counts as 0, from `end` on as 1.
    static double transform(const QEasingCurve& curve, double begin, double end, double progress);
    /// `a` moved towards `b` by `t`; exactly `a` at 0 and exactly `b` at 1.
    static double lerp(double a, double b, double t) {
        if (t == 0)
            return a;
        if (t == 1)
            return b;
        return a + (b - a) * t;
    }
};

} // namespace vyn
