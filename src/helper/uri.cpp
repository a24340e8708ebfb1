/*
 * Turns address text into `Url` values, maps those to files on disk, and loads what they name as
 * data addresses. Text goes through `readUrl`, then `parse`, which makes relative addresses
 * absolute against the current domain; `asFolderPath` and `asFilePath` then map a `Url` to a path
 * and give none when it falls outside the permitted folders. The domain, root path, loader, local
 * folders and handed-over files sit in one process-wide `Context`, so results depend on what was
 * set before the call. Set the domain before parsing relative addresses, and the root path or
 * local folders before asking for file paths.
 */
#include "helper/uri.h"
#include "helper/input_limits.h"
#include "helper/local_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrlQuery>

namespace vyn {

namespace {

struct Context {
    QString domain;
    QString root;
    std::shared_ptr<IUriLoader> loader;
    /// The folders of the local applications that live, each with the number of applications in it.
    QHash<QString, int> localFolders;
    // The files the user handed over, each under the domain of the application it went to.
    QSet<QPair<QString, QString>> handedFiles;
};

// Built on first use, so code that runs during static initialisation can call it too.
Context& context() {
    static Context c;
    return c;
}

/// Assets only; no HTTP.
class DefaultLoader final : public IUriLoader {
public:
    // Status 0 is not 200, so `toUriData` gives no value for HTTP addresses while this loader is
    // in use.
    QCoro::Task<std::pair<int, QByteArray>> httpGet(const QString&) override {
        co_return std::pair{0, QByteArray()};
    }
};

// Returns a plain reference: after `setLoader` swaps a loader out, someone must keep the old one
// alive until its pending loads finish.
IUriLoader& loader() {
    static DefaultLoader fallback;
    return context().loader ? *context().loader : fallback;
}

// Folds a refused address into an empty `QUrl`, which callers detect with `isEmpty()`.
QUrl parseUrl(const QString& text) {
    return URI::readUrl(text).value_or(QUrl());
}

/// Whether the port written in `text` is past 65535. The URL parser takes a port of twenty digits
/// modulo 2^64 (":18446744073709551697" as 81) rather than refusing it, so the digits are read here.
bool portOutOfRange(const QString& text) {
    // The authority follows "//" at the start, or after the scheme.
    qsizetype start = 2;
    if (!text.startsWith(QLatin1String("//"))) {
        const qsizetype scheme = text.indexOf(QLatin1String("://"));
        if (scheme <= 0)
            return false;
        for (qsizetype i = 0; i < scheme; ++i)
            if (!text.at(i).isLetterOrNumber() && !QStringView(u"+-.").contains(text.at(i)))
                return false;
        start = scheme + 3;
    }
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"/?#").contains(text.at(end)))
        ++end;
    QStringView authority = QStringView(text).mid(start, end - start);
    // Drops the user information, so the colon in "user:123456@host" is not taken for a port.
    // Without "@" the index is -1, and adding 1 keeps the whole authority.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype bracket = authority.lastIndexOf(QLatin1Char(']'));
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    // The colons inside an IPv6 address come before its "]": "[::1]" has no port, "[::1]:8080" has
    // one.
    if (colon < 0 || colon < bracket)
        return false;
    QStringView port = authority.mid(colon + 1);
    // Leading zeros add no value, so "000080" is measured as "80".
    while (port.startsWith(QLatin1Char('0')))
        port = port.mid(1);
    // Six significant digits are at least 100000. A shorter number such as 70000 cannot wrap, so
    // it passes here and is left to the URL parser.
    return port.size() > 5;
}

// Expects decoded text: an undecoded "%2e%2e" would pass as an ordinary name. An empty segment
// passes too, so callers deal with blanks themselves.
bool isSafeSegment(const QString& decoded) {
    return decoded != QLatin1String(".") && decoded != QLatin1String("..") &&
           !decoded.contains(QLatin1Char('/')) && !decoded.contains(QLatin1Char('\\')) &&
           !decoded.contains(QChar(0));
}

/// The decoded segments of the folder `url` names (its page removed), blank ones left out; none when
/// one would leave the folder (".", "..", a separator inside it).
std::optional<QStringList> folderSegments(const Url& url) {
    QStringList parts;
    for (const QString& segment : url.removePage().pathSegments()) {
        if (segment.trimmed().isEmpty())
            continue;
        // Segments were split before decoding, so "a%2Fb" arrives as the single segment "a/b" and
        // is refused instead of becoming two folders.
        if (!isSafeSegment(segment))
            return std::nullopt;
        parts.append(segment);
    }
    return parts;
}

// Both paths must already be cleaned. The added "/" keeps "/r/applications2" from counting as
// inside "/r/applications".
bool inside(const QString& clean, const QString& base) {
    return clean == base || clean.startsWith(base + QLatin1Char('/'));
}

/// `path` when, cleaned, it lies inside `<root>/applications`.
std::optional<QString> confined(const QString& path) {
    const QString base = QDir::cleanPath(URI::rootPath() + QStringLiteral("/applications"));
    // Cleaning folds ".." and doubled slashes in the text first; a prefix test on the raw path
    // would accept "/r/applications/../x".
    const QString clean = QDir::cleanPath(path);
    if (inside(clean, base))
        return clean;
    return std::nullopt;
}

/// `path` when, cleaned, it lies inside the folder of a local application.
std::optional<QString> confinedLocal(const QString& path) {
    // The keys were cleaned the same way by `addLocalFolder`, so the texts can be compared
    // directly.
    const QString clean = QDir::cleanPath(path);
    for (auto it = context().localFolders.cbegin(); it != context().localFolders.cend(); ++it)
        if (inside(clean, it.key()))
            return clean;
    return std::nullopt;
}

} // namespace

// Tries the resources built into the program first, then the folder of the executable; the first
// file that opens wins.
QCoro::Task<std::optional<QByteArray>> IUriLoader::loadAsset(const QString& key) {
    for (const QString& path :
         {QStringLiteral(":/") + key, QCoreApplication::applicationDirPath() + QLatin1Char('/') + key}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            co_return file.readAll();
    }
    co_return std::nullopt;
}

// Splits while still encoded, so "%2F" stays within its segment. A trailing slash leaves a last
// empty segment: "/a/" gives "a" and "", which `setPage` relies on.
QStringList Url::encodedSegments() const {
    if (isData())
        return {};
    QString path = m_url.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    return path.split(QLatin1Char('/'));
}

QStringList Url::pathSegments() const {
    QStringList out;
    for (const QString& s : encodedSegments())
        out.append(QUrl::fromPercentEncoding(s.toUtf8()));
    return out;
}

// Takes segments in encoded form and replaces just the path; host, query and fragment stay.
Url Url::withSegments(const QStringList& segments) const {
    QUrl copy = m_url;
    // A URL with an authority is invalid when its non-empty path lacks the leading slash, so the
    // slash is restored here.
    const bool absolute = !m_url.authority().isEmpty() || !m_url.scheme().isEmpty() ||
                          m_url.path().startsWith(QLatin1Char('/'));
    copy.setPath((absolute && !segments.isEmpty() ? QStringLiteral("/") : QString()) +
                     segments.join(QLatin1Char('/')),
                 QUrl::TolerantMode);
    return Url(copy);
}

QString Url::toString() const {
    return isData() ? m_data->toString() : m_url.toString(QUrl::FullyEncoded);
}

// A dot in the last segment is the sole test, so "/docs/v1.2" has the page "v1.2", while "/docs/"
// has none.
std::optional<QString> Url::page() const {
    const QStringList segments = pathSegments();
    if (segments.isEmpty() || !segments.last().contains(QLatin1Char('.')))
        return std::nullopt;
    return segments.last();
}

std::optional<QString> Url::pageExtension() const {
    const auto p = page();
    if (!p)
        return std::nullopt;
    return p->mid(p->lastIndexOf(QLatin1Char('.')) + 1).toLower().trimmed();
}

QString Url::domain() const {
    if (isData())
        return toString();
    QUrl copy = m_url;
    copy.setFragment(QString());
    Url stripped = Url(copy).removePage();
    QUrl out = stripped.m_url;
    out.setQuery(QString());
    return out.toString(QUrl::FullyEncoded);
}

Url Url::setPage(const QString& page) const {
    if (isData())
        return *this;
    QStringList segments = encodedSegments();
    // Encodes "/" too, so a page name containing one remains a single segment.
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(page));
    if (this->page())
        segments.last() = encoded;
    else {
        // Drops the blank left by a trailing slash; otherwise "/a/" with page "c.html" would
        // become "/a//c.html".
        if (!segments.isEmpty() && segments.last().isEmpty())
            segments.removeLast();
        segments.append(encoded);
    }
    return withSegments(segments);
}

Url Url::removePage() const {
    if (isData() || !page())
        return *this;
    QStringList segments = encodedSegments();
    segments.removeLast();
    return withSegments(segments);
}

Url Url::removeQuery() const {
    if (isData() || !m_url.hasQuery())
        return *this;
    const QString text = toString();
    return Url(parseUrl(text.left(text.indexOf(QLatin1Char('?')))));
}

bool Url::isLocalFolder() const {
    return !isData() && m_url.scheme() == QLatin1String("file") && m_url.host().isEmpty() &&
           m_url.path().startsWith(QLatin1Char('/'));
}

// Does not check that the folder is registered; `asFolderPath` does that through `confinedLocal`.
std::optional<QString> Url::localFolder() const {
    if (!isLocalFolder())
        return std::nullopt;
    const std::optional<QStringList> parts = folderSegments(*this);
    return parts ? std::optional<QString>(QDir::cleanPath(QLatin1Char('/') + parts->join(QLatin1Char('/'))))
                 : std::nullopt;
}

std::optional<QString> Url::asFolderPath() const {
    if (isData())
        return std::nullopt;
    if (isLocalFolder()) {
        const std::optional<QString> folder = localFolder();
        return folder ? confinedLocal(*folder) : std::nullopt;
    }
    if (URI::rootPath().isEmpty())
        return std::nullopt;
    QString host = m_url.host();
    if (!isSafeSegment(host) && !host.isEmpty())
        return std::nullopt;
    // Two servers on one host keep their files apart.
    const int port = m_url.port();
    const int defaultPort = m_url.scheme() == QLatin1String("https")  ? 443
                            : m_url.scheme() == QLatin1String("http") ? 80
                                                                      : -1;
    if (port != -1 && port != defaultPort)
        host += QLatin1Char('_') + QString::number(port);
    const std::optional<QStringList> segments = folderSegments(*this);
    if (!segments)
        return std::nullopt;
    const QStringList parts = QStringList{host} + *segments;
    QString text = parts.join(QLatin1Char('/'));
    // An address whose host is already "applications" supplies that folder itself, so the prefix
    // is not doubled.
    if (m_url.host() != QLatin1String("applications"))
        text = QStringLiteral("applications/") + text;
    return confined(URI::rootPath() + QLatin1Char('/') + text);
}

std::optional<QString> Url::asFilePath() const {
    const auto p = page();
    // `folderSegments` never sees the page, and a final ".." contains a dot and so counts as one;
    // it has to be refused here.
    if (!p || !isSafeSegment(*p))
        return std::nullopt;
    const auto folder = asFolderPath();
    if (!folder)
        return std::nullopt;
    const QString path = *folder + QLatin1Char('/') + *p;
    return isLocalFolder() ? confinedLocal(path) : confined(path);
}

std::optional<QUrl> URI::readUrl(const QString& text) {
    const QString trimmed = text.trimmed();
    // Must come before the parser, which would turn an overlong port into a valid-looking one.
    if (trimmed.isEmpty() || portOutOfRange(trimmed))
        return std::nullopt;
    QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<Url> URI::parse(const QString& text, const std::optional<QString>& domain) {
    QUrl url = parseUrl(text);
    if (url.isEmpty())
        return std::nullopt;
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        // Parses the original text, not the `QUrl`, because `DataUri` keeps its content exactly as
        // written.
        auto data = DataUri::parse(text.trimmed());
        return data ? std::optional<Url>(Url(*data)) : std::nullopt;
    }
    if (text.contains(QLatin1String("/#"))) {
        QString again = text.trimmed();
        again.replace(again.indexOf(QLatin1String("/#")), 2, QStringLiteral("/"));
        url = parseUrl(again);
        if (url.isEmpty())
            return std::nullopt;
    }
    return toAbsolute(removeEmptySegments(Url(url)), domain);
}

std::optional<Url> URI::toAbsolute(const Url& url, const std::optional<QString>& domain) {
    if (url.isData() || !url.url().scheme().isEmpty())
        return url;
    const QString base = domain.value_or(currentDomain());
    QString text = base + QLatin1Char('/') + url.url().host(QUrl::FullyEncoded) + QLatin1Char('/') +
                   url.url().path(QUrl::FullyEncoded);
    if (url.url().hasQuery())
        text += QLatin1Char('?') + url.url().query(QUrl::FullyEncoded);
    if (url.url().hasFragment())
        text += QLatin1Char('#') + url.url().fragment(QUrl::FullyEncoded);
    const QUrl parsed = parseUrl(text);
    if (parsed.isEmpty())
        return std::nullopt;
    return removeEmptySegments(Url(parsed));
}

Url URI::removeEmptySegments(const Url& url) {
    if (url.isData())
        return url;
    QUrl copy = url.url();
    QStringList kept;
    QString path = copy.path(QUrl::FullyEncoded);
    const bool rooted = path.startsWith(QLatin1Char('/'));
    // Tests the decoded text, so a segment of just "%20" is dropped as well, but keeps the encoded
    // form so that nothing is encoded twice.
    for (const QString& segment : path.split(QLatin1Char('/')))
        if (!QUrl::fromPercentEncoding(segment.toUtf8()).trimmed().isEmpty())
            kept.append(segment);
    const bool absolute = rooted || !copy.authority().isEmpty();
    copy.setPath((absolute && !kept.isEmpty() ? QStringLiteral("/") : QString()) +
                     kept.join(QLatin1Char('/')),
                 QUrl::TolerantMode);
    return Url(copy);
}

// Takes `text` by value because the coroutine still needs it after suspending, when the caller's
// string may be gone. The media type comes from the extension in `text`, not from the content or
// the server's answer.
QCoro::Task<std::optional<DataUri>> URI::toUriData(QString text) {
    const std::optional<Url> url = parse(text);
    if (!url)
        co_return std::nullopt;
    if (url->isData())
        co_return url->data();
    const QString scheme = url->scheme().toLower();
    QString error;
    if (scheme == QLatin1String("file")) {
        const auto path = url->asFilePath();
        if (!path)
            co_return std::nullopt;
        // Held to the limit of an answer from a server, as the same address served over HTTP is.
        LocalRead read = LocalFiles::read(*path, InputLimits::dataBytes());
        if (read.ok())
            co_return DataUri::fromBytes(read.bytes, S::mimetype(text));
        error = read.error;
    } else if (scheme == QLatin1String("assets")) {
        const std::optional<QString> key = assetKey(*url);
        if (!key)
            co_return std::nullopt;
        const std::optional<QByteArray> bytes = co_await loadAsset(*key);
        if (bytes)
            co_return DataUri::fromBytes(*bytes, S::mimetype(text));
        error = QStringLiteral("no asset ") + *key;
    } else {
        const auto [status, body] = co_await loader().httpGet(url->toString());
        if (status == 200)
            co_return DataUri::fromBytes(body, S::mimetype(text));
        co_return std::nullopt;
    }
    // Reached when a file read or an asset load failed; refused addresses and HTTP failures return
    // earlier without a message.
    qWarning().noquote() << QStringLiteral("Error in toUriData using ") + text +
                                QStringLiteral(". Error is ") + error;
    co_return std::nullopt;
}

std::optional<QString> URI::assetKey(const Url& url) {
    const QString key = url.scheme() + QLatin1Char('/') + url.host() + url.url().path();
    // The address may come from a server's settings: it names an asset, never a file beside or above
    // the program's assets.
    if (QUrl::fromPercentEncoding(key.toUtf8()).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    return key;
}

QStringList URI::assetPaths(const Url& url) {
    if (url.isData() || url.scheme() != QLatin1String("file") || url.isLocalFolder())
        return {};
    const QString key =
        QStringLiteral("assets/") + url.host() + QLatin1Char('/') + url.pathSegments().join(QLatin1Char('/'));
    // Splits again after joining the decoded segments, so a ".." that was hidden behind "%2F" is
    // found too.
    if (key.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    return {QStringLiteral(":/") + key, QCoreApplication::applicationDirPath() + QLatin1Char('/') + key};
}

// Candidates in order of preference, bundled assets before the stored file. Whether they exist is
// not checked.
QStringList URI::localPaths(const Url& url) {
    QStringList paths = assetPaths(url);
    if (const std::optional<QString> file = url.asFilePath())
        paths.append(*file);
    return paths;
}

// A new key starts at 0, so the first call makes the count 1.
void URI::addLocalFolder(const QString& folder) {
    ++context().localFolders[QDir::cleanPath(folder)];
}

void URI::removeLocalFolder(const QString& folder) {
    const QString key = QDir::cleanPath(folder);
    auto it = context().localFolders.find(key);
    // Call once for each `addLocalFolder`: with two applications in a folder the first removal
    // leaves 1 and the folder stays usable. An unknown folder is ignored.
    if (it != context().localFolders.end() && --it.value() <= 0)
        context().localFolders.erase(it);
}

// Owns `key` because the loader's coroutine receives it by reference and may suspend.
QCoro::Task<std::optional<QByteArray>> URI::loadAsset(QString key) {
    co_return co_await loader().loadAsset(key);
}

QString URI::fill(const QString& address, const QList<QPair<QString, QString>>& values,
                  Qt::CaseSensitivity cs) {
    const QString whole = address.trimmed();
    // A placeholder that makes up the whole address is replaced by the raw value, since that value
    // is an address itself; encoding would ruin its "://" and slashes.
    for (const auto& [name, value] : values)
        if (whole.compare(QLatin1Char('{') + name + QLatin1Char('}'), cs) == 0)
            return value;
    QString out = address;
    for (const auto& [name, value] : values)
        out.replace(QLatin1Char('{') + name + QLatin1Char('}'),
                    QString::fromLatin1(QUrl::toPercentEncoding(value)), cs);
    return out;
}

QString URI::currentDomain() {
    return context().domain;
}

// Worked out from the current domain at each call; an empty or unreadable domain gives false.
bool LocalFiles::localApplicationOpen() {
    const std::optional<Url> domain = URI::parse(URI::currentDomain());
    return domain && !domain->isData() && domain->scheme() == QLatin1String("file");
}

namespace {
// A file by the path it really has, links followed; empty when there is no such file.
QString realFilePath(const QString& path) {
    // Used both when adding and when checking, so a file reached through a link or a relative path
    // matches its entry.
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

// Files the entry under the domain current at the time of the call, so it does not count once
// another domain is set. A missing file is not recorded.
void LocalFiles::addHanded(const QString& path) {
    if (const QString real = realFilePath(path); !real.isEmpty())
        context().handedFiles.insert({URI::currentDomain(), real});
}

bool LocalFiles::mayShow(const QString& path) {
    // Only what came over the network is held back; the program's own pages and a local
    // application's name local files freely.
    const std::optional<Url> domain = URI::parse(URI::currentDomain());
    // A domain that is empty or cannot be parsed counts as the program's own pages.
    if (!domain || domain->isData() ||
        (domain->scheme() != QLatin1String("http") && domain->scheme() != QLatin1String("https")))
        return true;
    const QString real = realFilePath(path);
    return !real.isEmpty() && context().handedFiles.contains({URI::currentDomain(), real});
}

// Kept as given, without parsing. `handedFiles` compares this exact text, so another spelling of
// the same domain does not find its files.
void URI::setCurrentDomain(const QString& domain) {
    context().domain = domain;
}

QHash<QString, QString> URI::queryOf(const QUrl& url) {
    QHash<QString, QString> out;
    // A repeated name keeps its last value: "a=1&a=2" gives "2". `QUrlQuery` leaves "+" as it is
    // and does not read it as a space.
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out.insert(name, value);
    return out;
}

QString URI::rootPath() {
    return context().root;
}

void URI::setRootPath(const QString& path) {
    context().root = path;
}

// After the swap the parameter holds the previous loader, which is returned so that the caller can
// put it back. Passing null brings back the fallback in `loader()`.
std::shared_ptr<IUriLoader> URI::setLoader(std::shared_ptr<IUriLoader> loader) {
    std::swap(context().loader, loader);
    return loader;
}

} // namespace vyn
