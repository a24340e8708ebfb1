#pragma once

#include <pugixml.hpp>

#include <QString>

#include <memory>
#include <utility>

namespace vyn {

/// An element of a parsed template together with the document that holds it, so a model's element
/// stays valid for as long as the model keeps it, whoever parsed the text.
class XmlElement {
public:
    XmlElement() = default;
    XmlElement(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
        : m_document(std::move(document))
        , m_node(node) {}

    /// The root element of `document`, or a null element when it has none.
    static XmlElement rootOf(std::shared_ptr<pugi::xml_document> document) {
        if (!document)
            return {};
        const pugi::xml_node root = document->document_element();
        return XmlElement(std::move(document), root);
    }

    /// A child or other node of the same document.
    XmlElement sibling(pugi::xml_node node) const { return XmlElement(m_document, node); }

    bool isNull() const { return !m_node || m_node.type() != pugi::node_element; }
    pugi::xml_node node() const { return m_node; }
    const std::shared_ptr<pugi::xml_document>& document() const { return m_document; }

    /// The qualified name as written.
    QString name() const { return QString::fromUtf8(m_node.name()); }
    /// The name without a namespace prefix.
    QString localName() const {
        const QString n = name();
        const qsizetype colon = n.indexOf(QLatin1Char(':'));
        return colon < 0 ? n : n.mid(colon + 1);
    }

    bool operator==(const XmlElement& o) const { return m_node == o.m_node; }

private:
    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xml_node m_node;
};

} // namespace vyn
