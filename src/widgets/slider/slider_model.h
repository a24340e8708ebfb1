#pragma once

#include "widgets/field/form_field_model.h"

namespace vyn {

class DoubleObservable;
class IntegerObservable;

/// The element SLIDER: a whole number between `minimum` and `maximum`, or with `range` a pair of them
/// joined by a comma, held as text. `divisions` steps the track; without it the slider is continuous.
class SliderModel final : public FormFieldModel {
public:
    /// The width of a slider whose markup gives neither a width nor a maximum width.
    static constexpr double kDefaultWidth = 200;

    /// A real rounded to a whole number and written without a fraction ("5", "100000000000000000000").
    static QString wholeText(double number);
    /// A real with at least one decimal, as a range slider reports and labels it ("2.0", "2.5").
    static QString realText(double number);

    SliderModel(WidgetModel* parent, const QString& id);
    ~SliderModel() override;

    /// The model of `element`, or null after logging the failure under "slider.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The value text; while the field is untouched and empty, its default.
    Value value() const override;
    void setValue(const Value& value) override;

    /// `minimum` and `maximum` as reals (0 while unset or not a number).
    double minimum() const;
    double maximum() const;
    /// The steps of the track, or none for a continuous slider (unset, empty or below 1).
    std::optional<qint64> divisions() const;
    bool range() const;

    /// The value read as (first, second): without a value the minimum alone; a part that is not a number
    /// falls back to the minimum (first) or the maximum (second); one part gives it twice. With
    /// `noValuePair`, no value reads as (minimum, maximum).
    std::pair<double, double> pair(bool noValuePair = false) const;

    /// The slider's answer: touched; a value that differs from the stored one is stored rounded to whole
    /// numbers ("5", or for a range "2,8"), stamped and makes the field dirty. Always true.
    QCoro::Task<bool> answerSlider(QString text, bool range);
    /// A thumb of the single slider moved to `position`: nothing while not editable or enabled, or for
    /// the stored number; otherwise the answer and `onchange`.
    QCoro::Task<> onSliderChange(double position);
    /// A thumb of the range slider moved: the same for the pair.
    QCoro::Task<> onRangeChange(double start, double end);

private:
    bool adjustable() const;

    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<DoubleObservable> m_minimum;
    std::shared_ptr<DoubleObservable> m_maximum;
    std::shared_ptr<IntegerObservable> m_divisions;
    std::shared_ptr<BooleanObservable> m_range;
};

} // namespace vyn
