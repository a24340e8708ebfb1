/*
 * Writes pugixml nodes as UTF-8 markup, choosing a layout for an element from what it contains.
 * Elements that hold only other nodes are spread over indented lines, while text and mixed content
 * stay on one line, since added blanks would become part of the text. Both tree walks keep their
 * own stack instead of recursing, so deep nesting does not use up the call stack. The inner markup
 * of a node skips the layout step and is written inline throughout. Separate helpers check names
 * and collect an element's text.
 */
#include "helper/xml_writer.h"

#include <cstring>
#include <vector>

namespace vyn {

namespace {

// Knows just the four blanks of XML. An empty string is blank; a no-break space is not, so text
// made of one is preserved.
bool isBlank(const char* text) {
    for (const char* c = text; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    return true;
}

enum class Content {
    /// No children, or none that is written.
    empty,
    /// Text alone (possibly blank).
    text,
    /// Elements and other nodes, with blank text between them at most.
    block,
    /// Text that is not blank beside other nodes.
    mixed,
};

// Looks at direct children only. Blank text beside an element still gives block, so old
// indentation is replaced rather than kept. CDATA counts as a node, not as text: alone it gives
// block, next to text that is not blank it gives mixed.
Content contentOf(const pugi::xml_node& node) {
    bool text = false;
    bool blankOnly = true;
    bool other = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
            text = true;
            if (!isBlank(child.value()))
                blankOnly = false;
            break;
        case pugi::node_element:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            other = true;
            break;
        default:
            break;
        }
    }
    // Without other nodes, even blank text makes the element text, so a single space inside it
    // survives. Children of a kind not listed above leave the result at empty.
    if (!other)
        return text ? Content::text : Content::empty;
    return blankOnly ? Content::block : Content::mixed;
}

void indent(QByteArray& out, int depth) {
    out.append(qsizetype(depth) * 2, ' ');
}

// Leaves the tag unclosed: the caller must add ">" or "/>" depending on whether content follows.
void appendStartTag(QByteArray& out, const pugi::xml_node& node) {
    out.append('<').append(node.name());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out.append(' ').append(a.name()).append("=\"");
        XmlWriter::appendEscapedAttribute(out, a.value());
        out.append('"');
    }
}

void appendEndTag(QByteArray& out, const pugi::xml_node& node) {
    out.append("</").append(node.name()).append('>');
}

/// Comments and processing instructions, as they stand.
void appendMarkup(QByteArray& out, const pugi::xml_node& node) {
    // Callers pass only comments and processing instructions, so what is not a comment is written
    // as an instruction. One without data gets no blank after its name.
    if (node.type() == pugi::node_comment) {
        out.append("<!--").append(node.value()).append("-->");
    } else {
        out.append("<?").append(node.name());
        if (*node.value())
            out.append(' ').append(node.value());
        out.append("?>");
    }
}

/// The node and everything below it without a character added or left out.
void appendInline(QByteArray& out, const pugi::xml_node& root) {
    // An element whose end tag is still due, with the child to write next; a null child means the
    // end tag's turn has come.
    struct Frame {
        pugi::xml_node element;
        pugi::xml_node next;
    };
    std::vector<Frame> stack;
    // Writes a node that has no children completely; for an element with children it writes the
    // start tag and pushes a frame, leaving the rest to the loop below.
    const auto open = [&](const pugi::xml_node& node) {
        switch (node.type()) {
        case pugi::node_element:
            appendStartTag(out, node);
            if (!node.first_child()) {
                out.append("/>");
                return;
            }
            out.append('>');
            stack.push_back({node, node.first_child()});
            return;
        case pugi::node_pcdata:
            XmlWriter::appendEscapedText(out, node.value());
            return;
        case pugi::node_cdata:
            XmlWriter::appendCdata(out, node.value());
            return;
        case pugi::node_comment:
        case pugi::node_pi:
            appendMarkup(out, node);
            return;
        default:
            return;
        }
    };
    // When the root is text, a comment or an empty element, nothing is pushed and the loop does
    // not run.
    open(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.next) {
            appendEndTag(out, top.element);
            stack.pop_back();
            continue;
        }
        const pugi::xml_node child = top.next;
        // The frame must be moved on before the child is opened: opening may push, which can
        // reallocate the vector and leave the reference to the top frame dangling.
        top.next = child.next_sibling();
        open(child);
    }
}

} // namespace

namespace {

/// Escapes what markup reserves; in an attribute also the quote, tabs and line breaks, which reading it
/// back would otherwise turn into blanks.
void appendEscaped(QByteArray& out, const char* text, bool attribute) {
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        // Escaped in text too, because a parser turns a raw carriage return into a line feed.
        case '\r':
            out.append("&#13;");
            break;
        case '"':
            out.append(attribute ? "&quot;" : "\"");
            break;
        case '\n':
            out.append(attribute ? "&#10;" : "\n");
            break;
        case '\t':
            out.append(attribute ? "&#9;" : "\t");
            break;
        // Bytes of longer UTF-8 sequences pass through here one at a time, unchanged.
        default:
            out.append(*c);
        }
    }
}

} // namespace

void XmlWriter::appendEscapedText(QByteArray& out, const char* text) {
    appendEscaped(out, text, false);
}

void XmlWriter::appendEscapedAttribute(QByteArray& out, const char* text) {
    appendEscaped(out, text, true);
}

// The end mark cannot be escaped inside CDATA, so the text is split across sections. For "a]]>b"
// the first section holds "a]]" and the second ">b", which read back as the same text.
void XmlWriter::appendCdata(QByteArray& out, const char* text) {
    out.append("<![CDATA[");
    const char* rest = text;
    while (const char* end = std::strstr(rest, "]]>")) {
        // "]]" closes this section and ">" opens the next.
        out.append(rest, qsizetype(end - rest) + 2).append("]]><![CDATA[");
        // Skips only the two brackets already written; the ">" stays and begins the next section.
        rest = end + 2;
    }
    out.append(rest).append("]]>");
}

QByteArray XmlWriter::toUtf8(const pugi::xml_node& node) {
    QByteArray out;
    struct Frame {
        pugi::xml_node element;
        pugi::xml_node next;
        // The depth of the element's children, one more than that of the element itself.
        int depth = 0;
    };
    std::vector<Frame> stack;
    // Writes a node on a line of its own. A block element gets only its start tag here and is
    // pushed, so drain must run afterwards to write its children and end tag.
    const auto write = [&](const pugi::xml_node& child, int depth) {
        switch (child.type()) {
        case pugi::node_element: {
            indent(out, depth);
            switch (contentOf(child)) {
            case Content::empty:
                appendStartTag(out, child);
                out.append("/>\n");
                return;
            case Content::text:
                appendStartTag(out, child);
                out.append('>');
                // The text is written as it stands, untrimmed, with no line break between the
                // tags.
                for (pugi::xml_node t = child.first_child(); t; t = t.next_sibling())
                    if (t.type() == pugi::node_pcdata)
                        appendEscapedText(out, t.value());
                appendEndTag(out, child);
                out.append('\n');
                return;
            case Content::mixed:
                // From here down no indentation is added, even for block elements nested in the
                // mixed content, as it would alter the text around them.
                appendInline(out, child);
                out.append('\n');
                return;
            case Content::block:
                appendStartTag(out, child);
                out.append(">\n");
                stack.push_back({child, child.first_child(), depth + 1});
                return;
            }
            return;
        }
        case pugi::node_cdata:
            indent(out, depth);
            appendCdata(out, child.value());
            out.append('\n');
            return;
        case pugi::node_comment:
        case pugi::node_pi:
            indent(out, depth);
            appendMarkup(out, child);
            out.append('\n');
            return;
        default:
            // Blank text between block children, declarations and document types are not written.
            return;
        }
    };
    const auto drain = [&] {
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (!top.next) {
                // The end tag lines up with its start tag, one level above the children.
                indent(out, top.depth - 1);
                appendEndTag(out, top.element);
                out.append('\n');
                stack.pop_back();
                continue;
            }
            const pugi::xml_node next = top.next;
            // Advanced before writing, since write may push a frame and so invalidate the
            // reference to the top one.
            top.next = next.next_sibling();
            write(next, top.depth);
        }
    };
    if (node.type() == pugi::node_document) {
        // Top-level nodes have depth 0. The stack is drained after each of them; otherwise the
        // next node would be written before the children of the previous one.
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            write(child, 0);
            drain();
        }
    } else {
        write(node, 0);
        drain();
    }
    return out;
}

// The node's own tags are left out, and its children are joined exactly as they are, without
// indentation.
QString XmlWriter::innerXml(const pugi::xml_node& node) {
    QByteArray out;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        appendInline(out, child);
    return QString::fromUtf8(out);
}

QString XmlWriter::toText(const pugi::xml_node& node) {
    return QString::fromUtf8(toUtf8(node));
}

// Stricter than XML itself: a colon is refused, so prefixed names do not pass. Digits, "-" and "."
// are accepted from the second character on, as in "a-1". Characters are tested as single UTF-16
// units, so letters written as surrogate pairs are refused.
bool XmlWriter::isName(const QString& name) {
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    // Names beginning with "xml" in any case are reserved, but parsers take them; they pass.
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return false;
    return true;
}

// Trims ordinary text but keeps CDATA exactly, so blanks that matter can be given in CDATA;
// Xml::getText trims both. Blank text alone gives "", while an element with neither kind gives no
// value.
std::optional<QString> XmlWriter::answerText(const pugi::xml_node& node) {
    QString out;
    bool any = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            out += QString::fromUtf8(child.value()).trimmed();
            any = true;
        } else if (child.type() == pugi::node_cdata) {
            out += QString::fromUtf8(child.value());
            any = true;
        }
    }
    return any ? std::optional(out) : std::nullopt;
}

} // namespace vyn
