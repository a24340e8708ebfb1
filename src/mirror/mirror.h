#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <pugixml.hpp>

#include <optional>
#include <vector>

namespace vyn {

/// One entry of a mirror inventory.
struct Asset {
    std::optional<QString> uri;
    std::optional<QString> type;
    /// Lower-cased.
    std::optional<QString> name;
    /// Milliseconds since the epoch, when the inventory gives a number.
    std::optional<double> epoch;

    void deserialize(const pugi::xml_node& element);
};

/// The inventory: the "Asset" children of its root, in document order.
struct Assets {
    std::vector<Asset> entries;

    /// Replaces the entries with those of the inventory at `url`.
    QCoro::Task<> load(QString url);
    void deserialize(const pugi::xml_node& root);
};

/// Copies an application's files, as its inventory lists them, to the disk under the root folder so
/// it keeps working without a connection. Only files of the application's own origin are copied, each
/// written under a temporary name and renamed, and only inside the applications folder.
class Mirror final {
public:
    /// `origin` is the application's domain: files elsewhere are never copied.
    Mirror(QString inventoryUrl, QString origin)
        : m_url(std::move(inventoryUrl))
        , m_origin(std::move(origin)) {}

    const QString& url() const { return m_url; }
    const QString& origin() const { return m_origin; }
    /// True when `address` shares the scheme, host and port of the application.
    bool ownsAddress(const QString& address) const;
    /// True when `address` is a page of the application itself: of its origin and inside its folder.
    /// Pages of other applications on the same server are theirs to keep, not this mirror's.
    bool holdsPage(const QString& address) const;

    /// Fetches the inventory and copies every listed file that is missing on disk or older there.
    QCoro::Task<> execute();

    /// Writes `bytes` to `path` through a temporary file in the same folder, creating the folders.
    static bool writeFileAtomically(const QString& path, const QByteArray& bytes);

private:
    QCoro::Task<bool> copyAssetFromServer(Asset asset, QString path);

    QString m_url;
    QString m_origin;
};

} // namespace vyn
