#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

using XmlDocument = std::shared_ptr<pugi::xml_document>;

/// The outcome of `Xml::tryParseException`: a document, or the parser's error text.
struct XmlParseResult {
    XmlDocument document;
    QString error;

    bool ok() const { return document != nullptr; }
};

/// Case-tolerant access to markup elements: an attribute or child element may be written in lower
/// case, in upper case or as the program names it. Failures are logged and give no value.
class Xml {
public:
    /// The attribute, else the text of the child element.
    static std::optional<QString> get(const pugi::xml_node& node, const QString& tag);
    static std::optional<QString> attribute(const pugi::xml_node& node, const QString& tag);
    static std::optional<QString> element(const pugi::xml_node& node, const QString& tag);
    /// The same for a name given as a Latin-1 literal, read without making a text of it.
    static std::optional<QString> get(const pugi::xml_node& node, QLatin1StringView tag);
    static std::optional<QString> attribute(const pugi::xml_node& node, QLatin1StringView tag);
    static bool hasAttribute(const pugi::xml_node& node, const QString& tag);
    /// Replaces the attribute named exactly `tag`, or appends it; no value stands for "".
    static void setAttribute(pugi::xml_node node, const QString& tag, const std::optional<QString>& value);
    /// The trimmed texts and CDATA of the element joined, or none when it holds none.
    static std::optional<QString> getText(const pugi::xml_node& node);
    /// The first matching child element; a null node when there is none.
    static pugi::xml_node getChildElement(const pugi::xml_node& node, const QString& tag);
    static std::vector<pugi::xml_node> getChildElements(const pugi::xml_node& node, const QString& tag);
    static bool hasChildElements(const pugi::xml_node& node);
    /// The first matching element anywhere below the node; a null node when there is none.
    static pugi::xml_node getElement(const pugi::xml_node& node, const QString& tag);
    /// Whether the elements below `node` nest more than `levels` deep (an element right below `node` is
    /// one level). It walks without recursion, so any depth of input is safe to ask about.
    static bool nestsDeeperThan(const pugi::xml_node& node, int levels);
    /// How many elements lie below `node`, counted up to `atMost + 1`: the walk stops there.
    static qint64 countElements(const pugi::xml_node& node, qint64 atMost);
    /// The parsed document (whitespace text, comments and processing instructions kept), or none.
    static XmlDocument tryParse(const QString& text);
    static XmlParseResult tryParseException(const QString& text);
    /// As `tryParseException`, for a text that must be one well-formed document: a second element
    /// beside the root is an error, not left out.
    static XmlParseResult tryParseDocument(const QString& text);
    /// Whether the text holds a character that markup reserves.
    static bool hasIllegalCharacters(const std::optional<QString>& text);

    /// The element's name.
    static QString name(const pugi::xml_node& node);
    /// The node written out as markup.
    static QString toText(const pugi::xml_node& node, bool indent = false);
};

} // namespace vyn
