#pragma once

#include "widgets/field/decorated_input_model.h"
#include "widgets/options/option_model.h"

namespace vyn {

/// What the select and the typeahead share: a text value chosen among options (static, or one per row
/// of the `data` source through the first option as prototype, after an empty option while `addempty`
/// holds), the `matchtype` kept for bindings, and the reconciliation that keeps the value, `data` and
/// `label` in step with the options.
class OptionInputModel : public DecoratedInputModel {
public:
    OptionInputModel(WidgetModel* parent, const QString& id);
    ~OptionInputModel() override;

    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// The chosen value; while the field is untouched and empty, its default.
    Value value() const override;
    /// Sets (or, for a value or a bound key, makes) the value; once the options are read, reconciles.
    void setValue(const Value& value) override;

    const std::vector<std::shared_ptr<OptionModel>>& options() const { return m_options.options(); }
    bool addempty() const { return m_addempty; }
    std::optional<QString> matchtype() const;
    void setMatchtype(const Value& value);

    /// Whether some option carries the value.
    bool containsOption() const;
    /// A value no option carries becomes the first option's value (never a value the user gave, and
    /// once only: a default that matches nothing does not start it again); then `data` and `label`
    /// follow the option carrying the value.
    void reconcile();

    /// Rebuilds the options from the rows (when there is a prototype), reconciles and tells the views of
    /// the new "options". Always true.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    /// A failing source leaves the options and the value as they are.
    void onDataSourceException() override;

    /// The user chose `option`: its value is answered, then `onchange` runs. False when the answer was
    /// refused.
    QCoro::Task<bool> choose(std::shared_ptr<OptionModel> option);
    /// The text to show for a value no option carries now: the text of the option that carried it last
    /// (a reload may have dropped it), else the value itself; none for an empty value.
    std::optional<QString> heldText() const;

protected:
    /// Reads `inputenabled` and the like between the value and the options (the typeahead).
    virtual void readOwn(const pugi::xml_node& node) { (void)node; }

private:
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_matchtype;
    OptionList m_options;
    bool m_addempty = true;
    // The value an option last carried, and that option's text.
    std::optional<QString> m_carriedValue;
    QString m_carriedText;
    bool m_optionsRead = false;
    bool m_reconciling = false;
};

} // namespace vyn
