#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <optional>

namespace vyn {

/// Writes markup the way the program stores and posts it (saved page templates, posting documents):
/// two blanks of indentation per level and a line feed after each line, no declaration.
/// - An element without content is an empty-element tag.
/// - An element holding only text is one line, its text exactly as it is (escaped), so no answer and no
///   text of a page changes when it is written.
/// - An element holding elements, CDATA sections, comments or processing instructions (and blank text
///   at most) puts each of them on a line of its own, one level deeper; the blank text between them
///   gives way to the indentation.
/// - An element mixing text that is not blank with other nodes is written as it stands, without
///   indentation, for the same reason.
/// The writer walks the tree with a stack of its own, so deep markup costs no call stack.
class XmlWriter final {
public:
    /// The node (an element, or a document whose children are written in turn) as UTF-8.
    static QByteArray toUtf8(const pugi::xml_node& node);
    static QString toText(const pugi::xml_node& node);

    /// The children of `node` written as they stand, without a character added or left out.
    static QString innerXml(const pugi::xml_node& node);

    /// A text as the content of an element: "&", "<" and ">" escaped, a carriage return as a character
    /// reference.
    static void appendEscapedText(QByteArray& out, const char* text);
    /// A text as an attribute value between double quotes: also the quote, tabs and line breaks escaped,
    /// so reading it back gives the same text.
    static void appendEscapedAttribute(QByteArray& out, const char* text);
    /// A CDATA section; a "]]>" inside the text splits it into two sections.
    static void appendCdata(QByteArray& out, const char* text);

    /// Whether `name` may name an element: a letter or "_" first, then letters, digits, "-", "." and
    /// "_" (no namespace prefix).
    static bool isName(const QString& name);

    /// The text an answer element holds: its text children trimmed and its CDATA sections exactly as
    /// they are, joined; none when it holds neither.
    static std::optional<QString> answerText(const pugi::xml_node& node);
};

} // namespace vyn
