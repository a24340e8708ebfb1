#pragma once

#include "widgets/animation/animation_child/animation_child_model.h"

namespace vyn {

class StringObservable;

/// Turns the element it wraps over like a card, about the vertical axis or (`direction` "vertical") the
/// horizontal one, showing the element's second child at rest and its first from half-way on. With its
/// own run, `side` tells which face ended up in front.
class FlipCardModel final : public AnimationChildModel {
public:
    using AnimationChildModel::AnimationChildModel;
    ~FlipCardModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> align() const;
    std::optional<QString> direction() const;
    /// "front" or "back" once an own run has ended (none before).
    std::optional<QString> side() const;
    void setAlign(const Value& value);
    void setDirection(const Value& value);
    void setSide(const QString& side);

    /// Whether the card turns about the horizontal axis.
    bool vertical() const;

private:
    std::shared_ptr<StringObservable> m_align;
    std::shared_ptr<StringObservable> m_direction;
    std::shared_ptr<StringObservable> m_side;
};

} // namespace vyn
