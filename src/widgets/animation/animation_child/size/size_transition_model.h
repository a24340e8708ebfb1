#pragma once

#include "widgets/animation/animation_child/range_transition_model.h"

namespace vyn {

/// Clips the element it wraps along one axis (`size` "height": vertically, else horizontally) to `from`
/// to `to` of its extent, taking only that much space; `align` "start" or "end" keeps that edge in place.
class SizeTransitionModel final : public RangeTransitionModel {
public:
    explicit SizeTransitionModel(WidgetModel* parent, const QString& id = {});
    ~SizeTransitionModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> size() const;
    void setSize(const Value& value);
    /// Whether the clipped axis is the vertical one.
    bool vertical() const;
    /// -1 (the start edge stays), 1 (the end edge stays) or 0 (centred).
    double axisAlignment() const;

private:
    std::shared_ptr<StringObservable> m_size;
};

} // namespace vyn
