#pragma once

#include "widgets/animation/animation_child/range_transition_model.h"

namespace vyn {

/// Turns the element it wraps by `from` to `to` whole turns (positive clockwise) about its `align` point.
class RotateTransitionModel final : public RangeTransitionModel {
public:
    explicit RotateTransitionModel(WidgetModel* parent, const QString& id = {})
        : RangeTransitionModel(parent, id, {}) {}
};

} // namespace vyn
