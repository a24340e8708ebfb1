/*
 * Builds the XML text that a form, or a row or item acting as one, posts.
 * FormModel::buildPostingBody makes a root element, walks the postable fields in order and gets
 * one element per value from AnswerMarkup. It then fills each element with text or with parsed
 * markup, and XmlWriter turns the finished tree into a string. An exception on the way is logged
 * and leaves the caller without a body.
 */
#include "widgets/form/posting_document.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "helper/xml_writer.h"
#include "widgets/field/form_field.h"
#include "widgets/form/form_model.h"
#include "widgets/widget/widget_model.h"

#include <exception>

namespace vyn {

namespace {

void setAttribute(pugi::xml_node element, const char* name, const QString& value) {
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

} // namespace

void AnswerMarkup::appendValue(pugi::xml_node element, const QString& text) {
    // pugixml takes narrow strings, so the text goes over as UTF-8. The test below compares with
    // simplified(), which trims and collapses blanks: "a b" stays a text node, while "a  b"
    // becomes "a b", differs and goes into CDATA.
    const QByteArray utf8 = text.toUtf8();
    // Text that the writer keeps on one line reads back the same; anything else goes into CDATA.
    if (Xml::hasIllegalCharacters(text) || text.simplified() != text)
        element.append_child(pugi::node_cdata).set_value(utf8.constData());
    else
        element.append_child(pugi::node_pcdata).set_value(utf8.constData());
}

pugi::xml_node AnswerMarkup::appendFieldElement(pugi::xml_node parent, const IFormField& field,
                                                bool withValue) {
    const QString name = field.field().value_or(field.fieldModel().id());
    const bool named = XmlWriter::isName(name);
    pugi::xml_node element = parent.append_child(named ? name.toUtf8().constData() : "FIELD");
    if (!named)
        setAttribute(element, "id", name);
    if (const QString type = field.fieldModel().elementName(); !S::isNullOrEmpty(Value(type)))
        setAttribute(element, "type", type);
    // A field without values stops here, so its element carries no stamp and no "meta".
    if (!withValue)
        return element;
    if (const auto& stamp = field.answerStamp())
        stamp->serialize(element);
    if (const auto meta = field.meta(); meta && !S::isNullOrEmpty(Value(*meta)))
        setAttribute(element, "meta", *meta);
    return element;
}

std::optional<QString> FormModel::buildPostingBody(const std::vector<FieldPtr>& fields,
                                                   const std::optional<QString>& root) {
    try {
        pugi::xml_document document;
        // A root that is absent, empty or not a valid element name falls back to "FORM".
        const QString rootName = root && !S::isNullOrEmpty(Value(*root)) && XmlWriter::isName(*root)
                                     ? *root
                                     : QStringLiteral("FORM");
        pugi::xml_node top = document.append_child(rootName.toUtf8().constData());
        for (const FieldPtr& field : fields) {
            if (!field || !field->postable())
                continue;
            // No list and an empty list differ: no list gives one bare element, an empty list
            // gives none, and two values give two sibling elements.
            const std::optional<QStringList> values = field->values();
            if (!values) {
                AnswerMarkup::appendFieldElement(top, *field, false);
                continue;
            }
            for (const QString& value : *values) {
                pugi::xml_node element = AnswerMarkup::appendFieldElement(top, *field, true);
                if (!field->postsXml()) {
                    AnswerMarkup::appendValue(element, value);
                    continue;
                }
                // The parsed nodes belong to their own document, so the root element is
                // deep-copied into this one.
                const XmlParseResult parsed = Xml::tryParseDocument(value);
                if (parsed.ok() && parsed.document->document_element())
                    element.append_copy(parsed.document->document_element());
                else
                    element.append_child(pugi::node_cdata).set_value(parsed.error.toUtf8().constData());
            }
        }
        // `top` is only a handle into `document`, so the text has to be made before the document
        // goes out of scope.
        return XmlWriter::toText(top);
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error serializing posting document. Error is ") +
                   QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace vyn
