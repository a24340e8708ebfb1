#pragma once

#include "helper/s.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace vyn {

/// A parsed address: a web or file URL, or a data address.
class Url {
public:
    Url() = default;
    explicit Url(QUrl url)
        : m_url(std::move(url)) {}
    explicit Url(DataUri data)
        : m_data(std::move(data)) {}

    bool isData() const { return m_data.has_value(); }
    const QUrl& url() const { return m_url; }
    const std::optional<DataUri>& data() const { return m_data; }
    QString scheme() const { return isData() ? QStringLiteral("data") : m_url.scheme(); }
    QString host() const { return m_url.host(); }
    /// The decoded path segments ("/a/b" gives a and b).
    QStringList pathSegments() const;
    QString toString() const;
    bool operator==(const Url& o) const { return m_data == o.m_data && m_url == o.m_url; }

    /// The last path segment when it holds a "."; otherwise none.
    std::optional<QString> page() const;
    /// The page's extension, lower-cased, without its dot.
    std::optional<QString> pageExtension() const;
    /// The address without fragment, page and query.
    QString domain() const;
    /// The address with `page` in place of its page, or appended when it has none.
    Url setPage(const QString& page) const;
    Url removePage() const;
    /// The address without its query (and whatever follows it).
    Url removeQuery() const;

    /// Whether this is a "file:" address of an absolute folder ("file:///home/me/app"), not one under
    /// the applications folder ("file://NAME").
    bool isLocalFolder() const;
    /// The folder an absolute "file:" address names, its page removed; none for any other address or
    /// one with decoded "." or ".." segments. Not checked against the local applications.
    std::optional<QString> localFolder() const;

    /// The local folder of this address. An absolute "file:" address names its own folder, which must
    /// lie inside the folder of a local application (`URI::addLocalFolder`). Any other address maps to
    /// the folder mirroring it: `<root>/applications/<host[_port]>/<path>`, "applications/" not repeated
    /// for the host "applications". No value when the address would leave that folder (decoded "." or
    /// ".." segments, separators inside a segment) or when no root folder is set.
    std::optional<QString> asFolderPath() const;
    /// The folder path and the page; no value without a page or where `asFolderPath` gives none.
    std::optional<QString> asFilePath() const;

private:
    Url withSegments(const QStringList& encodedSegments) const;
    QStringList encodedSegments() const;

    QUrl m_url;
    std::optional<DataUri> m_data;
};

/// How addresses are fetched: HTTP and the program's assets. The runtime installs the real one.
class IUriLoader {
public:
    virtual ~IUriLoader() = default;
    /// The status and body of an HTTP GET.
    virtual QCoro::Task<std::pair<int, QByteArray>> httpGet(const QString& url) = 0;
    /// An asset by key ("assets/images/logo.png"), or none. By default from the program's resources,
    /// then from its folder.
    virtual QCoro::Task<std::optional<QByteArray>> loadAsset(const QString& key);
};

/// Addresses relative to the current application.
class URI {
public:
    /// The URL `text` holds, blanks around it ignored; none for text that is not a URL or whose port is
    /// past 65535.
    static std::optional<QUrl> readUrl(const QString& text);
    /// Parses `text`; a relative address resolves under `domain`, or the current domain when none.
    static std::optional<Url> parse(const QString& text, const std::optional<QString>& domain = std::nullopt);
    /// A URL without scheme placed under `domain` (none: the current domain).
    static std::optional<Url> toAbsolute(const Url& url, const std::optional<QString>& domain);
    /// Drops path segments that are empty after decoding and trimming.
    static Url removeEmptySegments(const Url& url);
    /// The query parameters of `url`, decoded; a name given twice keeps its last value.
    static QHash<QString, QString> queryOf(const QUrl& url);
    /// The content of the address as a data address, or none.
    static QCoro::Task<std::optional<DataUri>> toUriData(QString text);
    /// `address` with each reference "{name}" to one of `values` filled in, the names matched with
    /// `cs`: inside an address a value is percent-encoded as one component (it cannot add a path
    /// segment or a query parameter); an address that is one reference and nothing else takes the
    /// value as it stands, so a whole address keeps its slashes and colon.
    static QString fill(const QString& address, const QList<QPair<QString, QString>>& values,
                        Qt::CaseSensitivity cs = Qt::CaseSensitive);

    /// The key of the program asset an "assets:" address names (assets://images/a.png gives
    /// "assets/images/a.png"); none when it would reach outside the assets.
    static std::optional<QString> assetKey(const Url& url);
    /// The program's own copies of what a "file:" address names (":/assets/<host>/<path>", then the same
    /// under the program's folder); none for an absolute folder or a name that climbs out of the assets.
    static QStringList assetPaths(const Url& url);
    /// Where a "file:" address is read, in order: its `assetPaths`, then the file `asFilePath` gives.
    /// Pages and data sources of an application read their files by this one rule.
    static QStringList localPaths(const Url& url);
    /// Lets the files inside `folder` be read through absolute "file:" addresses while it is added (an
    /// application opened from that folder adds it for its lifetime; the count of adds is kept).
    static void addLocalFolder(const QString& folder);
    static void removeLocalFolder(const QString& folder);

    /// The program asset under `key`, through the installed loader; none when there is none.
    static QCoro::Task<std::optional<QByteArray>> loadAsset(QString key);

    /// The current application's domain ("" when none is current).
    static QString currentDomain();
    static void setCurrentDomain(const QString& domain);
    /// The folder under which the program keeps its files ("" until the runtime sets it).
    static QString rootPath();
    static void setRootPath(const QString& path);
    /// Installs `loader` (null restores the default, which loads assets from the program's resources
    /// and folder and answers every HTTP request with status 0) and returns the previous one.
    static std::shared_ptr<IUriLoader> setLoader(std::shared_ptr<IUriLoader> loader);
};

} // namespace vyn
