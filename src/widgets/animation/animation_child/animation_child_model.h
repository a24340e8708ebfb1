#pragma once

#include "widgets/animation/animation_model.h"

namespace vyn {

class DoubleObservable;

/// The base of the transitions: an animation that changes how the element it wraps is drawn, moving
/// only between `begin` and `end` of the run.
class AnimationChildModel : public AnimationModel {
public:
    using AnimationModel::AnimationModel;
    ~AnimationChildModel() override;

    void deserialize(const XmlElement& element) override;

    /// 0 to 1; 0 when unset.
    double begin() const;
    /// 0 to 1; 1 when unset.
    double end() const;
    /// The curved share of the run at `progress`, within `begin` and `end`.
    double curved(double progress) const;

    void setBegin(const Value& value);
    void setEnd(const Value& value);

    /// The builder of a transition class `T` for the element factory: failures leave no trace.
    template <class T> static Ptr build(WidgetModel* parent, const XmlElement& element) {
        return buildGuarded(parent, element, [](WidgetModel* p, const QString& id) -> Ptr {
            return std::make_shared<T>(p, id);
        });
    }

protected:
    /// The real in `slot`, or `fallback`; kept within 0 and 1 when `clamp`.
    static double real(const std::shared_ptr<DoubleObservable>& slot, double fallback, bool clamp);

private:
    static Ptr buildGuarded(WidgetModel* parent, const XmlElement& element,
                            const std::function<Ptr(WidgetModel*, const QString&)>& make);

    std::shared_ptr<DoubleObservable> m_begin;
    std::shared_ptr<DoubleObservable> m_end;
};

} // namespace vyn
