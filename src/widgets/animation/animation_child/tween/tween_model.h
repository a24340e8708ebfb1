#pragma once

#include "widgets/animation/animation_child/animation_child_model.h"

namespace vyn {

class StringObservable;

/// Runs a number, or a colour when `type` is "color", from `from` to `to` and writes the current value
/// as text into its `value` at every frame, for other elements to bind to; the element it wraps is drawn
/// unchanged.
class TweenModel final : public AnimationChildModel {
public:
    using AnimationChildModel::AnimationChildModel;
    ~TweenModel() override;

    void deserialize(const XmlElement& element) override;

    std::optional<QString> type() const;
    /// "0" when unset.
    QString from() const;
    /// "1" when unset.
    QString to() const;
    /// The text written last (the text of `from` before the first frame).
    std::optional<QString> value() const;
    void setType(const Value& value);
    void setFrom(const Value& value);
    void setTo(const Value& value);
    void setValue(const QString& text);

    bool isColor() const;
    /// The value at `progress` of the run, written as text: "#" and the colour's lower-case ARGB digits,
    /// or the shortest text of the number that reads back the same (whole numbers end in ".0").
    QString textAt(double progress) const;

private:
    std::shared_ptr<StringObservable> m_type;
    std::shared_ptr<StringObservable> m_from;
    std::shared_ptr<StringObservable> m_to;
    std::shared_ptr<StringObservable> m_value;
};

} // namespace vyn
