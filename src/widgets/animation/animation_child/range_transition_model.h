#pragma once

#include "widgets/animation/animation_child/animation_child_model.h"

namespace vyn {

class StringObservable;

/// A transition that runs one real from `from` to `to`, optionally about an `align` point of the element
/// it wraps: fade, rotate, scale and size. Each reads its ends by its own rule.
class RangeTransitionModel : public AnimationChildModel {
public:
    /// How the ends read: their defaults, whether each is kept within 0 and 1, and whether a negative
    /// start reads 0.
    struct Range {
        double from = 0;
        double to = 1;
        bool clamp = false;
        bool fromAtLeastZero = false;
        bool hasAlign = true;
    };

    RangeTransitionModel(WidgetModel* parent, const QString& id, Range range);
    ~RangeTransitionModel() override;

    void deserialize(const XmlElement& element) override;

    double from() const;
    double to() const;
    std::optional<QString> align() const;
    /// `from` to `to` at the curved share of `progress`.
    double valueAt(double progress) const;

    void setFrom(const Value& value);
    void setTo(const Value& value);
    void setAlign(const Value& value);

private:
    Range m_range;
    std::shared_ptr<DoubleObservable> m_from;
    std::shared_ptr<DoubleObservable> m_to;
    std::shared_ptr<StringObservable> m_align;
};

} // namespace vyn
