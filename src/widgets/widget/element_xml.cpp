/*
 * Looks up attributes and child text in pugixml nodes under up to three spellings of a name,
 * converting between UTF-8 and QString. An attribute wins over a child element of the same name in
 * `get`. Nothing is kept between calls; nodes are handles into their document, so the one
 * `tryParse` gives must outlive them.
 */
#include "widgets/widget/element_xml.h"

#include "helper/log.h"

namespace vyn {

namespace {

std::optional<QString> attributeNamed(const pugi::xml_node& node, const QString& name) {
    const pugi::xml_attribute a = node.attribute(name.toUtf8().constData());
    return a ? std::optional<QString>(QString::fromUtf8(a.value())) : std::nullopt;
}

} // namespace

std::optional<QString> ElementXml::get(const pugi::xml_node& node, const QString& tag) {
    if (auto value = attribute(node, tag))
        return value;
    return element(node, tag);
}

std::optional<QString> ElementXml::attribute(const pugi::xml_node& node, const QString& tag) {
    if (!node || tag.isEmpty())
        return std::nullopt;
    // Lower case comes first: "Width" tries width, WIDTH, then Width. An attribute that is present
    // but empty ends the search too.
    for (const QString& name : {tag.toLower(), tag.toUpper(), tag})
        if (auto value = attributeNamed(node, name))
            return value;
    return std::nullopt;
}

bool ElementXml::hasAttribute(const pugi::xml_node& node, const QString& tag) {
    return attribute(node, tag).has_value();
}

std::optional<QString> ElementXml::element(const pugi::xml_node& node, const QString& tag) {
    if (!node || tag.isEmpty())
        return std::nullopt;
    // Upper case comes first here, unlike in `attribute`. The first child found decides even
    // without text: an empty WIDTH hides a filled width.
    for (const QString& name : {tag.toUpper(), tag.toLower(), tag})
        if (const pugi::xml_node child = node.child(name.toUtf8().constData()))
            return getText(child);
    return std::nullopt;
}

std::optional<QString> ElementXml::getText(const pugi::xml_node& node) {
    if (!node.first_child())
        return std::nullopt;
    QString text;
    bool found = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            // Each piece is trimmed before joining, so " a " and a CDATA " b " give "ab"; a blank
            // piece still counts as found.
            text += QString::fromUtf8(child.value()).trimmed();
            found = true;
        }
    }
    return found ? std::optional<QString>(text) : std::nullopt;
}

void ElementXml::setAttribute(pugi::xml_node node, const QString& tag, const std::optional<QString>& value) {
    if (!node || tag.isEmpty())
        return;
    const QByteArray name = tag.toUtf8();
    // Matches the exact spelling only, so a name in another case is appended beside the existing
    // one.
    pugi::xml_attribute a = node.attribute(name.constData());
    if (!a)
        a = node.append_attribute(name.constData());
    a.set_value(value.value_or(QString()).toUtf8().constData());
}

std::shared_ptr<pugi::xml_document> ElementXml::tryParse(const QString& text) {
    if (text.isNull())
        return nullptr;
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    // The added flags keep blank text, comments and processing instructions, which the default
    // drops. pugixml copies the buffer, so `utf8` may go afterwards.
    const pugi::xml_parse_result result = document->load_buffer(utf8.constData(), size_t(utf8.size()),
                                                                pugi::parse_default | pugi::parse_ws_pcdata |
                                                                    pugi::parse_comments | pugi::parse_pi);
    if (!result) {
        Log::exception(QString::fromUtf8(result.description()), QStringLiteral("Xml.tryParse"));
        return nullptr;
    }
    return document;
}

} // namespace vyn
