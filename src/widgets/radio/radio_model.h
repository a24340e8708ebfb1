#pragma once

#include "widgets/options/choice_group_model.h"

namespace vyn {

/// The element RADIO: one round button per option, at most one chosen; the answer is the chosen
/// option's value. `data` holds what the chosen option carries.
class RadioModel final : public ChoiceGroupModel {
public:
    /// The size of the buttons while `size` is unset or negative.
    static constexpr double kDefaultSize = 24;

    RadioModel(WidgetModel* parent, const QString& id);
    ~RadioModel() override;

    /// The model of `element`, or null after logging the failure under "radio.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The chosen value; while the field is untouched and empty, its default.
    Value value() const override;
    /// Sets the value; an existing value also takes the row of the last option carrying it as `data`.
    void setValue(const Value& value) override;
    double buttonSize() const;

    /// Whether some option carries the value.
    bool containsOption() const;
    /// `data` becomes the rows of the options that carry the value.
    void setDataFromOptions();
    /// A button or its label was tapped: the answer, then `data`, then `onchange`.
    QCoro::Task<bool> onCheck(std::shared_ptr<OptionModel> option);

protected:
    void reconcile() override;
    QString rowsCaller() const override { return QStringLiteral("RADIO"); }

private:
    std::shared_ptr<StringObservable> m_value;
};

} // namespace vyn
