#pragma once

#include "widgets/options/choice_group_model.h"

namespace vyn {

class ListObservable;

/// The elements CHECKBOX and CHECK: one check box per option, any number checked; the answer is the
/// list of checked values in the order they were checked. While nothing is checked the `default` text
/// stands for the value.
class CheckboxModel final : public ChoiceGroupModel {
public:
    CheckboxModel(WidgetModel* parent, const QString& id);
    ~CheckboxModel() override;

    /// The model of `element`, or null after logging the failure under "checkbox.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The checked values while there are any, else the default text, else none.
    Value value() const override;
    /// A list replaces the checked values; a text is split at commas; none empties them.
    void setValue(const Value& value) override;
    std::optional<QStringList> values() const override;
    bool answered() const override;
    bool holdsList() const override { return true; }

    /// Whether `option` shows checked: its value is in the list, or part of the default text.
    bool isChecked(const OptionModel& option) const;
    /// `data` becomes the rows of the checked options.
    void setDataFromOptions();
    /// The box of `option` was clicked; `checked` tells whether it was checked before.
    QCoro::Task<bool> onCheck(std::shared_ptr<OptionModel> option, bool checked);
    /// Inserts or (with `remove`) removes `value`; the field is touched. Always true.
    bool answerValue(const Value& value, bool remove);

protected:
    void reconcile() override { setDataFromOptions(); }
    QString rowsCaller() const override { return QStringLiteral("CHECKBOX"); }

private:
    void stampChange();

    std::shared_ptr<ListObservable> m_value;
};

} // namespace vyn
