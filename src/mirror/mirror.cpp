/*
 * Brings the local copy of an application's files up to date with an inventory fetched over HTTP.
 * execute() loads the inventory into Assets, resolves each file entry against the origin, passes
 * over those of other origins or without a file path, compares dates and hands the rest, one at a
 * time, to copyAssetFromServer, which downloads the file and saves it through writeFileAtomically.
 * A file that fails does not stop the loop. ownsAddress and holdsPage answer which addresses
 * belong to the application.
 */
#include "mirror/mirror.h"

#include "data/data.h"
#include "http/http_client.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

namespace vyn {

namespace {
const QString kMirrorCaller = QStringLiteral("Mirror");
// With 600 entries the loop in execute pauses twice, before the entries at index 255 and 511.
constexpr std::size_t kEntriesPerTurn = 256;
} // namespace

void Asset::deserialize(const pugi::xml_node& element) {
    uri = Xml::get(element, QStringLiteral("uri"));
    type = Xml::get(element, QStringLiteral("type"));
    name = Xml::get(element, QStringLiteral("name"));
    if (name)
        name = name->toLower();
    // A date that is missing or not a number leaves epoch unset. execute reads that as 0, so a
    // file already on disk counts as current and only a missing one is fetched.
    const std::optional<QString> updated = Xml::get(element, QStringLiteral("updated"));
    if (updated && S::isNumber(Value(*updated)))
        epoch = S::toDouble(Value(*updated));
}

// Appends to the entries without clearing them; load calls it on a fresh Assets.
void Assets::deserialize(const pugi::xml_node& root) {
    for (pugi::xml_node child = root.child("Asset"); child; child = child.next_sibling("Asset")) {
        Asset asset;
        asset.deserialize(child);
        entries.push_back(std::move(asset));
    }
}

QCoro::Task<> Assets::load(QString url) {
    // Cleared before the request, so after a failed one the list is empty rather than stale and
    // execute copies nothing.
    entries.clear();
    const HttpResponse response = co_await Http::get(url);
    if (response.statusCode == 200) {
        // An inventory comes from the network and may list very many files: it is read off the window's
        // thread, as a large answer is.
        auto reading = QtConcurrent::run(&Data::readerPool(), [body = response.body.value_or(QString())] {
            // The worker has its own copy of the body and fills its own Assets, so it shares
            // nothing with the waiting coroutine. A body that does not parse gives an empty list.
            Assets read;
            const XmlParseResult parsed = Xml::tryParseException(body);
            if (parsed.ok())
                read.deserialize(parsed.document->document_element());
            return std::move(read.entries);
        });
        entries = co_await reading;
    } else {
        Log::error(QStringLiteral("Error getting asset from ") + url + QStringLiteral(". Error is ") +
                       response.statusMessage.value_or(QString()),
                   kMirrorCaller);
    }
}

bool Mirror::ownsAddress(const QString& address) const {
    return Http::sameOrigin(QUrl(m_origin), QUrl(address));
}

bool Mirror::holdsPage(const QString& address) const {
    if (!ownsAddress(address))
        return false;
    // The application's folder on its server, with its closing slash, so that /app holds /app/page.xml
    // and not /apps/page.xml.
    QString folder = QDir::cleanPath(QUrl(m_origin).path(QUrl::FullyDecoded));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // cleanPath resolves dot segments before the comparison: /app/../other/page.xml becomes
    // /other/page.xml and is not held by /app/.
    return QDir::cleanPath(QUrl(address).path(QUrl::FullyDecoded)).startsWith(folder);
}

bool Mirror::writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile collects the bytes in a temporary file and renames it in commit, so until then an
    // existing file keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Log::error(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString(),
                   kMirrorCaller);
        return false;
    }
    // The result needs no check here: after a failed write, commit fails too and reports it.
    file.write(bytes);
    if (!file.commit()) {
        Log::error(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString(),
                   kMirrorCaller);
        return false;
    }
    return true;
}

QCoro::Task<> Mirror::execute() {
    if (m_url.isEmpty())
        co_return;
    Assets assets;
    co_await assets.load(m_url);
    for (std::size_t i = 0; i < assets.entries.size(); ++i) {
        // The window turns between the entries of a long inventory.
        if (i % kEntriesPerTurn == kEntriesPerTurn - 1)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const Asset& asset = assets.entries[i];
        // An entry without a type is skipped as well, since an empty optional equals no string.
        if (asset.type != QStringLiteral("file") || !asset.uri)
            continue;
        const std::optional<Url> url = URI::parse(*asset.uri, m_origin);
        if (!url || !url->pageExtension())
            continue;
        // The inventory comes from the network: it may only fill this application's own folder.
        if (!ownsAddress(url->toString())) {
            Log::warning(QStringLiteral("Mirror skips a file of another origin: ") + url->toString(),
                         kMirrorCaller);
            continue;
        }
        const std::optional<QString> path = url->asFilePath();
        if (!path)
            continue;
        const QFileInfo info(*path);
        if (info.exists()) {
            const double onDisk = double(info.lastModified().toMSecsSinceEpoch());
            // Both dates are in milliseconds and equal ones count as current: a file dated 2000 is
            // kept against 1500 and fetched against 2500.
            if (onDisk >= asset.epoch.value_or(0))
                continue;
            Log::debug(QStringLiteral("File on disk is out of date [") + asset.name.value_or(QString()) +
                           QStringLiteral("]"),
                       kMirrorCaller);
        }
        // The request needs the resolved address, as the inventory may give a relative one; the
        // entry in the list keeps its own.
        Asset copy = asset;
        copy.uri = url->toString();
        co_await copyAssetFromServer(copy, *path);
    }
    Log::debug(QStringLiteral("Inventory Check Complete"), kMirrorCaller);
}

QCoro::Task<bool> Mirror::copyAssetFromServer(Asset asset, QString path) {
    if (!asset.uri)
        co_return false;
    Log::debug(QStringLiteral("Getting file from server [") + asset.name.value_or(QString()) +
                   QStringLiteral("]"),
               kMirrorCaller);
    const HttpResponse response = co_await Http::get(*asset.uri);
    // Only a 200 answer touches the disk; after another status the file already there stays.
    if (response.statusCode == 200)
        co_return writeFileAtomically(path, response.bytes.value_or(QByteArray()));
    Log::error(QStringLiteral("Error copying asset from ") + *asset.uri + QStringLiteral(". Error is ") +
                   response.statusMessage.value_or(QString()),
               kMirrorCaller);
    co_return false;
}

} // namespace vyn
