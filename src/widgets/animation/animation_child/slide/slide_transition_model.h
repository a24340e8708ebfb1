#pragma once

#include "layout/geometry.h"
#include "widgets/animation/animation_child/animation_child_model.h"

namespace vyn {

class StringObservable;

/// Slides the element it wraps from the offset `from` to the offset `to`, measured in its own width
/// and height; `direction` picks the reading direction and the offset that stands in for a start part
/// that is no number.
class SlideTransitionModel final : public AnimationChildModel {
public:
    /// What a slide's view keeps from one build to the next: the last direction's reading order and
    /// fallback start offset.
    struct Direction {
        std::optional<bool> rightToLeft;
        Offset fallback{-1, 0};
    };
    /// The run of one build.
    struct Run {
        Offset begin;
        Offset end;
        bool rightToLeft = false;
    };

    using AnimationChildModel::AnimationChildModel;
    ~SlideTransitionModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> from() const;
    /// "0, 0" when unset.
    QString to() const;
    std::optional<QString> direction() const;
    void setFrom(const Value& value);
    void setTo(const Value& value);
    void setDirection(const Value& value);

    /// The start and end offsets of a build, `state` updated by the direction.
    Run run(Direction& state) const;

private:
    std::shared_ptr<StringObservable> m_from;
    std::shared_ptr<StringObservable> m_to;
    std::shared_ptr<StringObservable> m_direction;
};

} // namespace vyn
