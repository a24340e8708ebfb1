/*
 * Turns a "config.xml" document into a model of settings and parameters. Reading from an address
 * or from text ends in fromXml, which fills a new model through deserialize and hands it out as
 * const. Both lists are filled through put, whose index of positions lives only while deserialize
 * runs; later lookups scan the list.
 */
#include "config/config_model.h"

#include "helper/log.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "template/template.h"

#include <stdexcept>

namespace vyn {

namespace {

const QString kConfigCaller = QStringLiteral("config.Model");

/// An attribute value (or a child element "value"), else the element's own text when that is empty; none
/// when the element has no text either, so that a setting written without a value takes its default.
std::optional<QString> valueOf(const pugi::xml_node& node) {
    const std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    if (value && !value->isEmpty())
        return value;
    return Xml::getText(node);
}

} // namespace

void ConfigModel::put(Entries& entries, Positions& positions, const QString& name,
                      const std::optional<QString>& value) {
    // Found through its position: a configuration of many settings is read in one pass, not in a pass per
    // setting.
    if (const auto at = positions.constFind(name); at != positions.cend()) {
        // The entry keeps its first place and takes the last value: A=1, B=2, A=3 gives A=3, B=2.
        entries[*at].second = value;
        return;
    }
    // The size is taken before the append, so it is the index the new entry is about to get: 0 for
    // the first.
    positions.insert(name, entries.size());
    entries.append({name, value});
}

QCoro::Task<ConfigModel::Ptr> ConfigModel::fromUrl(QString url, Template::Keeper keep) {
    const std::optional<Url> parsed = URI::parse(url);
    if (!parsed)
        co_return {};
    const QString address = parsed->setPage(QStringLiteral("config.xml")).toString();
    const XmlDocument document =
        co_await Template::fetchTemplate(true, address, std::nullopt, std::move(keep));
    if (!document)
        co_return {};
    co_return fromXml(document->document_element());
}

ConfigModel::Ptr ConfigModel::fromXml(const pugi::xml_node& root) {
    try {
        // Thrown inside the try so that an empty node ends like any other failure here: a debug
        // line and null.
        if (!root)
            throw std::runtime_error("no root element");
        auto model = std::make_shared<ConfigModel>();
        model->deserialize(root);
        // Kept as text because a pugixml node is only a handle into its document, which the model
        // may outlive.
        model->m_xml = Xml::toText(root);
        return model;
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kConfigCaller);
    }
    return nullptr;
}

ConfigModel::Ptr ConfigModel::fromText(const QString& text) {
    const XmlDocument document = Xml::tryParse(text);
    return document ? fromXml(document->document_element()) : nullptr;
}

void ConfigModel::deserialize(const pugi::xml_node& root) {
    pugi::xml_node config = root.child("CONFIG");
    if (!config)
        config = root.child("config");
    // Without a CONFIG element both lists stay empty, parameters included, and fromXml still
    // returns a model.
    if (!config)
        return;
    Positions settings;
    for (pugi::xml_node child = config.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        if (name.isEmpty() || name.toLower() == QLatin1String("parameter"))
            continue;
        put(m_settings, settings, name, valueOf(child));
    }
    Positions parameters;
    // Lower-case elements are read first, wherever they stand, so for the same key a "PARAMETER"
    // value replaces a "parameter" one.
    for (const char* tag : {"parameter", "PARAMETER"}) {
        for (pugi::xml_node child = root.child(tag); child; child = child.next_sibling(tag)) {
            const std::optional<QString> key = Xml::attribute(child, QStringLiteral("key"));
            if (!key || key->isEmpty())
                continue;
            put(m_parameters, parameters, *key, valueOf(child).value_or(QString()));
        }
    }
}

std::optional<QString> ConfigModel::setting(const QString& name) const {
    for (const auto& entry : m_settings)
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}

// Also true for a setting written without a value, which setting() alone cannot tell from an
// absent one.
bool ConfigModel::hasSetting(const QString& name) const {
    for (const auto& entry : m_settings)
        if (entry.first == name)
            return true;
    return false;
}

} // namespace vyn
