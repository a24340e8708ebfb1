#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class StringObservable;

/// The element EDITOR: an editable block of source text ("xml", "dart" or "http") with highlighting in
/// a named colour scheme, line numbers and folding. Its `value` is the whole text, so bindings and
/// event strings can read it; it is no form field.
class EditorModel final : public DecoratedWidgetModel {
public:
    /// The languages the editor highlights; any other name highlights as XML.
    enum class Language { xml, dart, http };

    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~EditorModel() override;

    /// The model of `element`, or null after logging the failure under "EditorModel".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    std::optional<QString> value() const;
    void setValue(const Value& value);
    /// "xml" while unset.
    QString language() const;
    Language languageMode() const;
    std::optional<QString> theme() const;

private:
    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_language;
    std::shared_ptr<StringObservable> m_theme;
};

} // namespace vyn
