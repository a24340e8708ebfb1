#pragma once

#include "widgets/animation/animation_child/range_transition_model.h"

namespace vyn {

/// Fades the element it wraps: its opacity runs from `from` to `to` (both within 0 and 1).
class FadeTransitionModel final : public RangeTransitionModel {
public:
    explicit FadeTransitionModel(WidgetModel* parent, const QString& id = {})
        : RangeTransitionModel(parent, id, {.clamp = true, .hasAlign = false}) {}
};

} // namespace vyn
