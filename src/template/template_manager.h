#pragma once

#include "helper/xml.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace vyn {

/// The template cache and the loaders of each source. One instance for the program.
class TemplateManager final {
public:
    static TemplateManager& instance();

    /// The cache key of an address: the address made absolute and written back; none when it does not
    /// parse.
    static std::optional<QString> keyOf(const QString& url);

    /// The cached document itself (shared, not copied), or none.
    XmlDocument fromMemory(const QString& url) const;
    /// Stores `document` under the key of `url`; nothing when the url has no key.
    void toMemory(const QString& url, const XmlDocument& document);
    /// Empties the cache; for tests that need a program start.
    void clearMemory() { m_memory.clear(); }

    /// The text of the asset the file address names ("file://" becomes "assets/"), or none.
    std::optional<QString> fromAssetsBundle(const QString& url) const;
    /// The text of the disk copy of the address under the root's applications folder, or none.
    std::optional<QString> fromDisk(const QString& url) const;
    /// The template of the FORM record with that key (or of the latest record a form on the page with
    /// that key keeps), or none.
    std::optional<QString> fromDatabase(const QString& key) const;
    /// The body of a GET of the address with refresh; none when offline or on any status but 200.
    QCoro::Task<std::optional<QString>> fromServer(QString url) const;
    /// Writes the disk copy of the address (a temporary file renamed over it, so a reader never sees a
    /// partial file); false when the address has no disk location or the write failed.
    bool toDisk(const QString& url, const QString& text) const;
    /// The script converter: the text parsed, or the "Template Parsing Error" page when it does not
    /// parse.
    XmlDocument fromJs(const QString& text) const;

    /// Whether the program has a connection; the server is skipped while it answers false. Connected
    /// until the runtime installs its monitor.
    bool connected() const { return m_connected ? m_connected() : true; }
    void setConnectedProvider(std::function<bool()> provider) { m_connected = std::move(provider); }

private:
    QHash<QString, XmlDocument> m_memory;
    std::function<bool()> m_connected;
};

} // namespace vyn
