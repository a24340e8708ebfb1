/*
 * Holds the text, language and theme of a code editor as observable attributes and picks its
 * colour scheme from the scheme table. Attributes read from XML go through setAttribute(), while
 * setValue() takes text from code or typing and makes the observable itself when the element had
 * none.
 */
#include "widgets/editor/editor_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "widgets/editor/code_themes.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

#include <cstring>

namespace vyn {

const CodeScheme& codeScheme(const char* name) {
    // A null or unknown name gets the first scheme of the table, so the result is a valid
    // reference either way.
    if (name)
        for (std::size_t i = 0; i < kCodeSchemeCount; ++i)
            if (std::strcmp(kCodeSchemes[i].name, name) == 0)
                return kCodeSchemes[i];
    return kCodeSchemes[0];
}

EditorModel::~EditorModel() = default;

WidgetModel::Ptr EditorModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<EditorModel>(QStringLiteral("EditorModel"), parent, element);
}

void EditorModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_value, QStringLiteral("value"), Xml::get(node, QStringLiteral("value")));
    std::optional<QString> language = Xml::get(node, QStringLiteral("language"));
    // languageMode() compares exactly, so " Dart " has to be stored as "dart".
    if (language)
        language = language->trimmed().toLower();
    setAttribute(m_language, QStringLiteral("language"), language);
    setAttribute(m_theme, QStringLiteral("theme"), Xml::get(node, QStringLiteral("theme")));
}

std::optional<QString> EditorModel::value() const {
    return slot::text(m_value);
}

void EditorModel::setValue(const Value& value) {
    if (m_value) {
        m_value->set(value);
        return;
    }
    // With no observable yet, no value is already the state, so nothing is made.
    if (value.isNone())
        return;
    // Made empty and then set, so typed text is never read for bindings.
    AttributeSpec quiet;
    quiet.listen = false;
    m_value =
        StringObservable::create(attributeKey(QStringLiteral("value")), Value(), observableOptions(quiet));
    // The listener is registered before the value is set, so that it hears of this first value
    // too.
    m_value->registerListener(propertyListener());
    m_value->set(value);
}

QString EditorModel::language() const {
    return slot::text(m_language).value_or(QStringLiteral("xml"));
}

EditorModel::Language EditorModel::languageMode() const {
    const QString name = language();
    if (name == QLatin1String("dart"))
        return Language::dart;
    if (name == QLatin1String("http"))
        return Language::http;
    return Language::xml;
}

std::optional<QString> EditorModel::theme() const {
    return slot::text(m_theme);
}

} // namespace vyn
