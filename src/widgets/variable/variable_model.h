#pragma once

#include "widgets/widget/widget_model.h"

namespace vyn {

/// The variable element: one named text value in the page's scope that bindings read and event strings
/// write, with an event string run after each change. A constant keeps the text it was created with.
class VariableModel final : public WidgetModel {
public:
    VariableModel(WidgetModel* parent, const QString& id, bool constant = false);

    /// Builds and deserialises a variable; a failure is logged under "variable.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element, bool constant = false);

    void deserialize(const XmlElement& element) override;

    bool constant() const { return m_constant; }
    std::optional<QString> value() const;
    void setValue(const std::optional<QString>& text);
    void setOnchange(const std::optional<QString>& text);
    /// The return name, trimmed and lower-cased.
    const std::optional<QString>& returnas() const { return m_returnas; }
    void setReturnas(const std::optional<QString>& text);

    const std::shared_ptr<StringObservable>& valueObservable() const { return m_value; }

    /// Runs `onChange` instead of notifying views.
    void onPropertyChange(Observable& observable) override;
    bool hearsOwnChanges() const override { return true; }
    /// Runs the `onchange` event string; answers its answer, or true when there is none.
    QCoro::Task<bool> onChange();

private:
    bool m_constant = false;
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_onchange;
    std::optional<QString> m_returnas;
};

} // namespace vyn
