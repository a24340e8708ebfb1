/*
 * Orders the options of a typeahead by how they match the typed text and works out the text shown
 * for a chosen one. suggestions() sorts with suggestion(), which tries the tags or the shown text
 * through typeaheadMatch(). extractText() reads an option's label and may also set the field's
 * text colour, so it is not a plain getter.
 */
#include "widgets/typeahead/typeahead_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/text/text_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// The candidate is trimmed but the typed text is not: "ber" matches " Berlin ", while "ber " does
// not. An empty typed text matches any candidate that passes the first check.
bool typeaheadMatch(QStringView candidate, const QString& typed) {
    candidate = candidate.trimmed();
    if (candidate.isEmpty() || candidate.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return false;
    // Compared without case in place: no lowered copy per option and keystroke.
    return candidate.contains(typed, Qt::CaseInsensitive);
}

} // namespace

TypeaheadModel::TypeaheadModel(WidgetModel* parent, const QString& id)
    : OptionInputModel(parent, id) {
    setDirty(false);
}

TypeaheadModel::~TypeaheadModel() = default;

WidgetModel::Ptr TypeaheadModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TypeaheadModel>(QStringLiteral("select.Model"), parent, element);
}

void TypeaheadModel::readOwn(const pugi::xml_node& node) {
    setAttribute(m_inputenabled, QStringLiteral("inputenabled"),
                 Xml::get(node, QStringLiteral("inputenabled")));
}

bool TypeaheadModel::inputenabled() const {
    return slot::flag(m_inputenabled).value_or(false);
}

void TypeaheadModel::setInputenabled(const Value& value) {
    setProperty(m_inputenabled, QStringLiteral("inputenabled"), value);
}

bool TypeaheadModel::suggestion(const OptionModel& option, const QString& typed) {
    if (const std::optional<QString> tags = option.tags(); tags && !tags->isEmpty()) {
        for (const QStringView tag : QStringView(*tags).split(QLatin1Char(',')))
            if (typeaheadMatch(tag, typed))
                return true;
        // Tags replace the shown text: an option labelled "Rome" with the tags "italy,capital" is
        // found by "ital" but not by "rom".
        return false;
    }
    const QString candidate = option.displayText();
    return typeaheadMatch(candidate, typed);
}

std::vector<std::shared_ptr<OptionModel>> TypeaheadModel::suggestions(const QString& typed) const {
    std::vector<std::shared_ptr<OptionModel>> matching;
    std::vector<std::shared_ptr<OptionModel>> others;
    for (const auto& option : options())
        (suggestion(*option, typed) ? matching : others).push_back(option);
    // Nothing is dropped: with A, B, C and D where B and D match, the answer is B, D, A, C.
    matching.insert(matching.end(), others.begin(), others.end());
    return matching;
}

QString TypeaheadModel::extractText(const OptionModel* option) {
    if (!option || !option->label())
        return QString();
    WidgetModel* label = option->label().get();
    if (auto* text = dynamic_cast<TextModel*>(label)) {
        const QString own = text->value().value_or(QString());
        // A label that is itself a non-empty text ends here, without touching the field's colour.
        if (!own.isEmpty())
            return own;
    }
    QString result;
    Value colour;
    const auto found = label->findDescendantsOfExactType(&typeid(TextModel));
    for (WidgetModel* model : found.value_or(std::vector<WidgetModel*>{})) {
        auto* text = static_cast<TextModel*>(model);
        const QString part = text->value().value_or(QString());
        // A part already contained in the result is left out: "New", "York", "New" gives
        // "NewYork". Parts are joined without a space.
        if (!result.contains(part))
            result += part;
        colour = text->color();
    }
    // A colour the field already has is kept, so the first option that supplies one decides it.
    if (textcolor().isNone() && !colour.isNone())
        setTextcolor(colour);
    return result;
}

} // namespace vyn
