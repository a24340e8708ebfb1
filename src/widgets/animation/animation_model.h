#pragma once

#include "widgets/viewable/viewable_widget_model.h"

#include <limits>
#include <optional>

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class IAnimationRunner;
class IntegerObservable;
class StringObservable;

/// The animation element: a timed run that its transitions turn into effects on the element it is
/// attached to, with event strings when a run starts, completes and returns to its start. It is also the
/// base of every transition, which can run on its own.
class AnimationModel : public ViewableWidgetModel, public IAnimationModel {
public:
    static constexpr int kDefaultDuration = 300;
    /// What "forever", "loop" and "infinite" repeat.
    static constexpr double kForever = std::numeric_limits<double>::max();

    using ViewableWidgetModel::ViewableWidgetModel;
    ~AnimationModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;
    /// A run still away from its start when the model goes (its page is left) ends first, as its view
    /// going away would end it, so "ondismiss" runs while the page is still there.
    void dispose() override;

    bool autoplay() const;
    std::optional<QString> curve() const;
    /// 1 when unset.
    double repeat() const;
    std::optional<bool> reverse() const;
    /// Milliseconds; 300 when unset.
    int duration() const;
    std::optional<QString> linked() const;
    bool runonce() const;

    /// Set by a start while `runonce` is true; every start does nothing once it is.
    bool hasRun() const { return m_hasRun; }
    void setHasRun(bool hasRun) { m_hasRun = hasRun; }
    /// The end the last run headed for or reached (none before the first).
    std::optional<int> targetValue() const { return m_targetValue; }
    void setTargetValue(int target) { m_targetValue = target; }

    void onStart();
    void onComplete();
    void onDismiss();

    void setAutoplay(const Value& value);
    void setCurve(const Value& value);
    void setRepeat(const Value& value);
    void setReverse(const Value& value);
    void setDuration(const Value& value);
    void setLinked(const Value& value);
    void setOnstart(const Value& value);
    void setOncomplete(const Value& value);
    void setOndismiss(const Value& value);
    void setRunonce(const Value& value);

protected:
    /// The view that runs this model's animation now (none before it has a view).
    IAnimationRunner* runner() const;

private:
    void runEvent(const std::shared_ptr<StringObservable>& eventString);

    std::shared_ptr<BooleanObservable> m_autoplay;
    std::shared_ptr<StringObservable> m_curve;
    std::shared_ptr<DoubleObservable> m_repeat;
    std::shared_ptr<BooleanObservable> m_reverse;
    std::shared_ptr<IntegerObservable> m_duration;
    std::shared_ptr<StringObservable> m_linked;
    std::shared_ptr<StringObservable> m_onstart;
    std::shared_ptr<StringObservable> m_oncomplete;
    std::shared_ptr<StringObservable> m_ondismiss;
    std::shared_ptr<BooleanObservable> m_runonce;
    bool m_hasRun = false;
    std::optional<int> m_targetValue;
};

} // namespace vyn
