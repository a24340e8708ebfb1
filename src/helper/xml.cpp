/*
 * Looks up attributes and child elements in pugixml trees by a name that may be in lower case, in
 * upper case or as the caller wrote it, and parses text into such trees. Look-ups log a bad
 * argument and give no value; ASCII names are compared byte by byte, other names through Unicode
 * case mapping. The spelling that wins differs between attributes, element texts and child nodes,
 * so the look-up orders are not interchangeable. The parsing entry points share one helper and
 * differ in how they report failure. Nodes are handles into the parsed document, which must
 * outlive them.
 */
#include "helper/xml.h"

#include "helper/log.h"

#include <algorithm>
#include <sstream>

namespace vyn {

namespace {

// Blank text, comments, processing instructions and the declaration are kept on top of the
// defaults, so that a tree can be written out again close to what was read. The document type is
// not asked for, so it does not appear in the tree.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_declaration;

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// Refuses a null node, a node that is not an element (the document node included) and a null name,
// logging under the name of the calling operation. An empty but non-null name passes.
bool checkArguments(const pugi::xml_node& node, const QString& tag, const char* operation) {
    if (!node || node.type() != pugi::node_element) {
        Log::exception(QStringLiteral("No element given"), QLatin1String(operation));
        return false;
    }
    if (tag.isNull()) {
        Log::exception(QStringLiteral("No name given"), QLatin1String(operation));
        return false;
    }
    return true;
}

/// A name as written and in lower and upper case, in UTF-8. Names in markup are nearly always ASCII,
/// whose case the bytes change alike without the Unicode tables.
struct Spellings {
    QByteArray asWritten;
    QByteArray lower;
    QByteArray upper;
};

// Non-ASCII names are folded as text before encoding, because Unicode case mapping can change the
// length: "ß" becomes "SS" in upper case.
Spellings spellingsOf(const QString& tag) {
    QByteArray written = tag.toUtf8();
    const bool ascii = std::all_of(written.cbegin(), written.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return {written, written.toLower(), written.toUpper()};
    return {written, tag.toLower().toUtf8(), tag.toUpper().toUtf8()};
}

/// Names arrive as texts or as Latin-1 literals; both are read a character at a time.
template <class Tag> bool isAscii(Tag tag) {
    // An empty name counts as ASCII, since the loop finds nothing against it.
    for (qsizetype i = 0; i < tag.size(); ++i)
        if (tag.at(i).unicode() >= 0x80)
            return false;
    return true;
}

// Moves only A to Z, by the fixed distance of 32 ('A' is 65, 'a' is 97); other characters come
// back unchanged, whatever the locale.
constexpr char16_t lowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

/// Whether `name` equals the ASCII `tag` but for the case of its letters. Byte by byte: a byte of a
/// longer UTF-8 sequence never equals an ASCII letter in any case.
template <class Tag> bool equalsButForCase(const char* name, Tag tag) {
    for (qsizetype i = 0; i < tag.size(); ++i, ++name) {
        // The cast keeps bytes from 0x80 up positive where char is signed. The test for 0 ends the
        // match at the name's terminator, so even a tag holding a zero character cannot lead the
        // pointer past it.
        const auto n = uchar(*name);
        if (n == 0 || lowerAscii(n) != lowerAscii(tag.at(i).unicode()))
            return false;
    }
    // The name must end where the tag does: for the tag "id", "ID" passes here and "idx" does not.
    return *name == 0;
}

/// Whether `node` has a child element named as the ASCII `tag` in some case.
template <class Tag> bool hasAsciiChildElement(const pugi::xml_node& node, Tag tag) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && equalsButForCase(child.name(), tag))
            return true;
    return false;
}

/// Whether `node` has a child element that may be named `tag` in one of its spellings.
bool hasChildElement(const pugi::xml_node& node, const QString& tag) {
    // Only a cheap filter run before the spellings are built. For a name that is not ASCII it
    // merely tells whether there is a child element at all, so callers must still look for the
    // exact name.
    if (isAscii(QStringView(tag)))
        return hasAsciiChildElement(node, QStringView(tag));
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// Compares bytes exactly and takes the first match in document order, among direct children only.
pugi::xml_node childNamed(const pugi::xml_node& node, const QByteArray& name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    return {};
}

// Searches depth first in document order. The starting node itself is not a candidate, only what
// lies below it.
pugi::xml_node descendantNamed(const pugi::xml_node& node, const QByteArray& name) {
    return node.find_node(
        [&name](const pugi::xml_node& n) { return n.type() == pugi::node_element && name == n.name(); });
}

/// Whether `name`, already known to equal the ASCII `tag` but for case, is spelled as `fold` turns
/// each letter of `tag`.
template <class Tag, class Fold> bool spelledAs(const char* name, Tag tag, Fold fold) {
    // Needs no check for the end of the name: the caller has already established that name and tag
    // have the same length.
    for (qsizetype i = 0; i < tag.size(); ++i)
        if (uchar(*name++) != fold(tag.at(i).unicode()))
            return false;
    return true;
}

/// The attribute named as the ASCII `tag`, found in one pass over the attributes: the first in lower
/// case wins, then the first in upper case, then the first as written.
template <class Tag> pugi::xml_attribute asciiAttributeNamed(const pugi::xml_node& node, Tag tag) {
    const auto lowered = [](char16_t c) { return int(lowerAscii(c)); };
    // Both branches are int, so that the result compares with the unsigned byte in spelledAs
    // without a narrowing step.
    const auto raised = [](char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : int(c); };
    const auto kept = [](char16_t c) { return int(c); };
    pugi::xml_attribute upper;
    pugi::xml_attribute written;
    // Only a lower-case match can end the pass early, as nothing outranks it; the other two are
    // remembered until the last attribute is seen. With the tag "fileName" and the attributes
    // fileName and FILENAME, the upper-case one is returned. A spelling such as FileName equals
    // the tag but for case, yet fits none of the three forms and is passed over.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (!equalsButForCase(name, tag))
            continue;
        if (spelledAs(name, tag, lowered))
            return a;
        if (!upper && spelledAs(name, tag, raised))
            upper = a;
        else if (!written && spelledAs(name, tag, kept))
            written = a;
    }
    return upper ? upper : written;
}

pugi::xml_attribute attributeNamed(const pugi::xml_node& node, const QString& tag) {
    if (isAscii(QStringView(tag)))
        return asciiAttributeNamed(node, QStringView(tag));
    // A name that is not ASCII is looked up in each of its spellings.
    if (!node.first_attribute())
        return {};
    // Reached only when there is an attribute to compare, which spares building three byte arrays
    // for a bare element. The order tried below is the same as for ASCII names: lower, upper, as
    // written.
    const Spellings names = spellingsOf(tag);
    for (const QByteArray* spelling : {&names.lower, &names.upper, &names.asWritten})
        if (pugi::xml_attribute a = node.attribute(spelling->constData()))
            return a;
    return {};
}

/// Whether the Latin-1 shortcuts apply: an element and an ASCII name (otherwise the text forms run,
/// logging what is wrong).
bool latinShortcut(const pugi::xml_node& node, QLatin1StringView tag) {
    return node && node.type() == pugi::node_element && isAscii(tag);
}

// Shared by the parsing entry points; it reports errors in the result and logs nothing, leaving
// that to the caller.
XmlParseResult parse(const QString& text) {
    auto doc = std::make_shared<pugi::xml_document>();
    // load_buffer copies the bytes into the document, so this array may go away when the function
    // returns. The offset in an error message counts these UTF-8 bytes, not the characters of the
    // text: an "é" before the error adds two.
    const QByteArray bytes = text.toUtf8();
    const pugi::xml_parse_result result =
        doc->load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions, pugi::encoding_utf8);
    if (!result)
        return {nullptr, QStringLiteral("%1 at offset %2")
                             .arg(QString::fromUtf8(result.description()))
                             .arg(result.offset)};
    // A document needs its root element.
    if (!doc->document_element())
        return {nullptr, QStringLiteral("No document element")};
    return {doc, {}};
}

} // namespace

// An attribute outranks a child element of the same name. Arguments are checked here first, so
// that a bad call is logged once, under this operation, and does not reach the two look-ups.
std::optional<QString> Xml::get(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.get"))
        return std::nullopt;
    // Tests whether the attribute exists, not whether it holds something: an attribute with an
    // empty value is returned as "" and the child element is not consulted.
    if (auto a = attribute(node, tag))
        return a;
    return element(node, tag);
}

std::optional<QString> Xml::attribute(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.attribute"))
        return std::nullopt;
    if (const pugi::xml_attribute a = attributeNamed(node, tag))
        return QString::fromUtf8(a.value());
    return std::nullopt;
}

std::optional<QString> Xml::element(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.element"))
        return std::nullopt;
    if (!hasChildElement(node, tag))
        return std::nullopt;
    // Each spelling is looked up as written and in both cases, so the names tried come down to upper,
    // lower, then as written.
    const Spellings names = spellingsOf(tag);
    // The first spelling that has a child decides the result, even when that child holds no text.
    // With the tag "name", an empty NAME beside a filled name gives no value.
    for (const QByteArray* spelling : {&names.upper, &names.lower, &names.asWritten})
        if (const pugi::xml_node child = childNamed(node, *spelling))
            return getText(child);
    return std::nullopt;
}

// Gives the same answer as the text form, but makes no QString of the name until a matching child
// element is known to exist. Absent names, and those found as attributes, therefore cost only byte
// comparisons.
std::optional<QString> Xml::get(const pugi::xml_node& node, QLatin1StringView tag) {
    if (!latinShortcut(node, tag))
        return get(node, QString(tag));
    if (const pugi::xml_attribute a = asciiAttributeNamed(node, tag))
        return QString::fromUtf8(a.value());
    if (!hasAsciiChildElement(node, tag))
        return std::nullopt;
    return element(node, QString(tag));
}

std::optional<QString> Xml::attribute(const pugi::xml_node& node, QLatin1StringView tag) {
    if (!latinShortcut(node, tag))
        return attribute(node, QString(tag));
    if (const pugi::xml_attribute a = asciiAttributeNamed(node, tag))
        return QString::fromUtf8(a.value());
    return std::nullopt;
}

// Uses the same search as attribute, so the two agree on whether a name is present.
bool Xml::hasAttribute(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.hasAttribute"))
        return false;
    return bool(attributeNamed(node, tag));
}

// Unlike the readers, this matches the name exactly. Setting "id" on an element that carries "ID"
// appends a second attribute, and reading "id" then finds the new one, because lower case is
// preferred. The node is passed by value but is a handle, so the tree itself changes.
void Xml::setAttribute(pugi::xml_node node, const QString& tag, const std::optional<QString>& value) {
    if (!checkArguments(node, tag, "Xml.setAttribute"))
        return;
    const QByteArray name = utf8(tag);
    const QByteArray text = utf8(value.value_or(QString()));
    pugi::xml_attribute a = node.attribute(name.constData());
    if (!a)
        a = node.append_attribute(name.constData());
    a.set_value(text.constData());
}

std::optional<QString> Xml::getText(const pugi::xml_node& node) {
    if (!node || !node.first_child())
        return std::nullopt;
    QString out;
    // Tells blank text from none: an element holding only blanks gives "", one holding only child
    // elements gives no value.
    bool any = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            // Pieces are trimmed one by one and joined without a separator, so " one " and " two "
            // on either side of a child element give "onetwo".
            out += QString::fromUtf8(child.value()).trimmed();
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    return out;
}

pugi::xml_node Xml::getChildElement(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.getChildElement"))
        return {};
    if (!hasChildElement(node, tag))
        return {};
    const Spellings names = spellingsOf(tag);
    // The name as written comes first here, whereas element tries it last. Where children differ
    // only in the case of their names, the two can settle on different ones.
    for (const QByteArray* spelling : {&names.asWritten, &names.upper, &names.lower})
        if (const pugi::xml_node child = childNamed(node, *spelling))
            return child;
    return {};
}

// The result is grouped by spelling, not in document order: for the tag "Item", children item,
// Item and ITEM come back as Item, item, ITEM. Other mixtures of case, such as iTem, are not
// collected.
std::vector<pugi::xml_node> Xml::getChildElements(const pugi::xml_node& node, const QString& tag) {
    if (!checkArguments(node, tag, "Xml.getChildElements"))
        return {};
    std::vector<pugi::xml_node> out;
    auto collect = [&](const QString& spelling) {
        const QByteArray name = utf8(spelling);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element && name == child.name())
                out.push_back(child);
    };
    collect(tag);
    // A spelling equal to the tag is skipped, as collecting it again would list the same children
    // twice.
    if (tag.toLower() != tag)
        collect(tag.toLower());
    if (tag.toUpper() != tag)
        collect(tag.toUpper());
    return out;
}

// Has no name to check, so it tests the node alone and also accepts a document node.
bool Xml::hasChildElements(const pugi::xml_node& node) {
    if (!node) {
        Log::exception(QStringLiteral("No element given"), QStringLiteral("Xml.hasChildElements"));
        return false;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// Accepts a document node as well as an element. The whole subtree is searched for one spelling
// before the next is tried, so a deep match as written wins over an earlier one in upper case.
pugi::xml_node Xml::getElement(const pugi::xml_node& node, const QString& tag) {
    if (!node || tag.isNull()) {
        Log::exception(QStringLiteral("No element or name given"), QStringLiteral("Xml.getElement"));
        return {};
    }
    for (const QString& spelling : {tag, tag.toUpper(), tag.toLower()})
        if (const pugi::xml_node found = descendantNamed(node, utf8(spelling)))
            return found;
    return {};
}

bool Xml::nestsDeeperThan(const pugi::xml_node& node, int levels) {
    // pugixml walks the tree with its parent links, not the call stack.
    struct Probe final : pugi::xml_tree_walker {
        explicit Probe(int limit)
            : limit(limit) {}
        bool for_each(pugi::xml_node& n) override {
            // depth() is 0 for the nodes right below the start. With a limit of 1, a child has
            // depth 0 and passes, while a grandchild has depth 1 and is too deep. Returning false
            // ends the walk, so the flag is not overwritten after it turns true.
            deeper = n.type() == pugi::node_element && depth() >= limit;
            return !deeper;
        }
        int limit;
        bool deeper = false;
    } probe(levels);
    // traverse is not a const member, hence the copied handle; the tree is not copied.
    pugi::xml_node(node).traverse(probe);
    return probe.deeper;
}

qint64 Xml::countElements(const pugi::xml_node& node, qint64 atMost) {
    struct Counter final : pugi::xml_tree_walker {
        explicit Counter(qint64 limit)
            : limit(limit) {}
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element)
                ++count;
            // Stops once the count has passed the limit: with a limit of 2 the third element ends
            // the walk and 3 is returned. A result above atMost thus means "more than that", not
            // the total.
            return count <= limit;
        }
        qint64 limit;
        qint64 count = 0;
    } counter(atMost);
    pugi::xml_node(node).traverse(counter);
    return counter.count;
}

// A null text gives no document and logs nothing. An empty text that is not null is parsed, and
// its failure is logged.
XmlDocument Xml::tryParse(const QString& text) {
    if (text.isNull())
        return nullptr;
    XmlParseResult result = parse(text);
    if (!result.ok())
        Log::exception(result.error, QStringLiteral("Xml.tryParse"));
    return result.document;
}

// Leaves logging to the caller and reports a null text as an error, where tryParse stays silent.
XmlParseResult Xml::tryParseException(const QString& text) {
    if (text.isNull())
        return {nullptr, QStringLiteral("No text to parse")};
    return parse(text);
}

XmlParseResult Xml::tryParseDocument(const QString& text) {
    XmlParseResult parsed = tryParseException(text);
    if (!parsed.ok())
        return parsed;
    const pugi::xml_node root = parsed.document->document_element();
    // The parser takes several elements at the top level, and document_element gives the first.
    // Comments and processing instructions after it are allowed; a further element is refused.
    // offset_debug points at the element's name, so one is taken off to reach its opening bracket,
    // and the maximum keeps an unavailable offset (-1) from showing as negative.
    for (pugi::xml_node other = root.next_sibling(); other; other = other.next_sibling())
        if (other.type() == pugi::node_element)
            return {nullptr, QStringLiteral("Extra content after the document element at offset %1")
                                 .arg(std::max<ptrdiff_t>(0, other.offset_debug() - 1))};
    return parsed;
}

// No text counts as having no reserved characters. An ampersand is reported even when it begins a
// well-formed entity.
bool Xml::hasIllegalCharacters(const std::optional<QString>& text) {
    if (!text)
        return false;
    for (QChar c : *text)
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') ||
            c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return true;
    return false;
}

QString Xml::name(const pugi::xml_node& node) {
    return QString::fromUtf8(node.name());
}

// Without indentation the node is written raw, with no line breaks added; with it, two blanks are
// used per level. The stream holds UTF-8, which is what fromStdString expects.
QString Xml::toText(const pugi::xml_node& node, bool indent) {
    std::ostringstream out;
    node.print(out, indent ? "  " : "", indent ? pugi::format_indent : pugi::format_raw);
    return QString::fromStdString(out.str());
}

} // namespace vyn
