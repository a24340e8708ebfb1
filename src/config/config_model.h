#pragma once

#include "template/template.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>

namespace vyn {

/// The configuration of one connected application, read from its "config.xml": the settings under
/// CONFIG and the template parameters of the PARAMETER elements. Made per read, never changed after.
class ConfigModel final {
public:
    using Ptr = std::shared_ptr<const ConfigModel>;
    /// Name (as written) to value, in document order; a later element of a name replaces the earlier.
    using Entries = QList<QPair<QString, std::optional<QString>>>;

    ConfigModel() = default;

    /// The configuration beside the application at `url` ("config.xml" in its folder), fetched with the
    /// server first and kept on disk as `keep` decides; null when the address does not parse or no
    /// document came back.
    static QCoro::Task<Ptr> fromUrl(QString url, Template::Keeper keep = {});
    /// Reads `root`; null after a failure.
    static Ptr fromXml(const pugi::xml_node& root);
    static Ptr fromText(const QString& text);

    void deserialize(const pugi::xml_node& root);

    /// The setting's text (exact name), or none when absent or written without a value.
    std::optional<QString> setting(const QString& name) const;
    bool hasSetting(const QString& name) const;
    const Entries& settings() const { return m_settings; }
    /// Key to value (the empty text when the element gives none), in document order.
    const Entries& parameters() const { return m_parameters; }
    /// The root element written out; what the APP record keeps.
    const QString& xml() const { return m_xml; }

private:
    /// Where each name stands in its entries.
    using Positions = QHash<QString, qsizetype>;
    static void put(Entries& entries, Positions& positions, const QString& name,
                    const std::optional<QString>& value);

    Entries m_settings;
    Entries m_parameters;
    QString m_xml;
};

} // namespace vyn
