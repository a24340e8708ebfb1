#pragma once

#include <QString>

#include <pugixml.hpp>

namespace vyn {

class IFormField;

/// How a form writes an answer into markup, the same for its stored answers and its posting document.
class AnswerMarkup final {
public:
    /// Appends `text` to `element` so that reading it back gives the same text: a CDATA section when
    /// it holds a character that markup reserves, a line break, a tab, leading or trailing blanks or a
    /// run of blanks; otherwise a text node.
    static void appendValue(pugi::xml_node element, const QString& text);
    /// The element of one value of `field` under `parent`: named after the field's `field`, else its
    /// id; a name that cannot name an element gives "FIELD" with the name in its attribute "id". Then
    /// "type" (the element name), and for a value the stamp and "meta".
    static pugi::xml_node appendFieldElement(pugi::xml_node parent, const IFormField& field, bool withValue);
};

} // namespace vyn
