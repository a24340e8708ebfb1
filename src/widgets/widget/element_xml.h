#pragma once

#include <pugixml.hpp>

#include <QString>

#include <memory>
#include <optional>

namespace vyn {

/// The case-tolerant element reads the widget tree needs: an attribute in lower case, upper case or as
/// written, else the text of a child element of that name.
// Stands in for the shared Xml helper until it is available; its calls map one to one.
class ElementXml {
public:
    /// The attribute, else the child element's text; no value when neither exists.
    static std::optional<QString> get(const pugi::xml_node& node, const QString& tag);
    /// The attribute in lower case, upper case or as written.
    static std::optional<QString> attribute(const pugi::xml_node& node, const QString& tag);
    static bool hasAttribute(const pugi::xml_node& node, const QString& tag);
    /// The text of the child element named in upper case, lower case or as written.
    static std::optional<QString> element(const pugi::xml_node& node, const QString& tag);
    /// The trimmed text and CDATA children joined; no value without any.
    static std::optional<QString> getText(const pugi::xml_node& node);
    /// Replaces the attribute named exactly `tag`, or appends it; no value is the empty text.
    static void setAttribute(pugi::xml_node node, const QString& tag, const std::optional<QString>& value);
    /// The parsed document, or null (logged) when the text does not parse.
    static std::shared_ptr<pugi::xml_document> tryParse(const QString& text);
};

} // namespace vyn
