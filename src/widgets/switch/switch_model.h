#pragma once

#include "widgets/field/form_field_model.h"

namespace vyn {

/// The elements SWITCH and TOGGLE: an on/off answer with an optional caption above it. A switch always
/// counts as answered, so a mandatory switch that is off is never missing.
class SwitchModel final : public FormFieldModel {
public:
    /// The width of a switch whose markup gives none.
    static constexpr double kDefaultWidth = 56;

    SwitchModel(WidgetModel* parent, const QString& id);
    ~SwitchModel() override;

    /// The model of `element`, or null after logging the failure under "switch.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The boolean answer; while unset, the default read as a boolean ("true", "1", "yes"), else false.
    Value value() const override;
    void setValue(const Value& value) override;
    bool isOn() const { return value().toBool(); }
    bool answered() const override { return true; }

    std::optional<QString> label() const;
    void setLabel(const Value& value);

    /// What the view calls when the user flips the switch: nothing while not editable or when the value
    /// is unchanged; otherwise the answer, and `onchange` when it changed the value.
    QCoro::Task<> onChange(bool on);

private:
    std::shared_ptr<BooleanObservable> m_value;
    std::shared_ptr<StringObservable> m_label;
};

} // namespace vyn
