#pragma once

#include "widgets/options/option_input_model.h"

namespace vyn {

/// The element TYPEAHEAD: a text field whose suggestions list the options that match the typed text
/// first; choosing one answers its value. With `inputenabled` the typed text itself is the answer.
class TypeaheadModel final : public OptionInputModel {
public:
    TypeaheadModel(WidgetModel* parent, const QString& id);
    ~TypeaheadModel() override;

    /// The model of `element`, or null after logging the failure under "select.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    bool inputenabled() const;
    void setInputenabled(const Value& value);

    /// Whether `option` matches the typed text: by its tags when it has any, else by the text it shows
    /// (containment, ignoring case; an empty or "null" candidate never matches).
    static bool suggestion(const OptionModel& option, const QString& typed);
    /// Every option, those that match `typed` first, each part in list order.
    std::vector<std::shared_ptr<OptionModel>> suggestions(const QString& typed) const;
    /// The text the field shows for `option`: its text label, else the texts inside its label. Takes
    /// the colour of the last of those texts as the field's text colour while it has none.
    QString extractText(const OptionModel* option);

protected:
    void readOwn(const pugi::xml_node& node) override;

private:
    std::shared_ptr<BooleanObservable> m_inputenabled;
};

} // namespace vyn
