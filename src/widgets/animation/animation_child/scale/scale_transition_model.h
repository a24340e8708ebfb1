#pragma once

#include "widgets/animation/animation_child/range_transition_model.h"

namespace vyn {

/// Scales the element it wraps from `from` (a negative one reads 0) to `to` about its `align` point.
class ScaleTransitionModel final : public RangeTransitionModel {
public:
    explicit ScaleTransitionModel(WidgetModel* parent, const QString& id = {})
        : RangeTransitionModel(parent, id, {.fromAtLeastZero = true}) {}
};

} // namespace vyn
