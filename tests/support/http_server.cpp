/*
 * Answers HTTP/1.x requests on a loopback port with responses that a test sets up beforehand, and
 * records each request it could read. Bytes gather in a connection's buffer, are cut into
 * requests, and wait in a queue that is answered one at a time, in order. A response may go out at
 * once, late, when released, or as a stream that stays open. Finishing one starts the next or
 * closes the connection. Everything runs from signals and timers, so the event loop must turn, and
 * delayed steps look their connection up again by socket.
 */
#include "http_server.h"

#include "event_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vyn::test {

namespace {

// Limit on the bytes buffered while the blank line that ends the headers has not arrived; it does
// not limit the body.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// Codes not listed, such as the 416 of fileResponse, get the generic word. HttpResponse::error
// also uses the phrase as its body.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// Responses to HEAD and those with status 1xx, 204 or 304 end at their headers. A client would
// read body bytes sent after them as the start of the next response.
bool hasBody(int status, const QByteArray& method) {
    return method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

bool headerListHas(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The size is in hexadecimal and counts the data alone: 26 bytes go out as "1a", CRLF, the data,
// CRLF. Empty data would give the chunk that ends a body, so callers filter it out.
QByteArray chunk(const QByteArray& data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Incomplete means wait for more bytes and try again; Bad means the connection cannot be read any
// further.
enum class Parse { Incomplete, Done, Bad };

// Decodes a chunked body starting at `pos`; on success `end` is the offset just past the last CRLF.
Parse decodeChunked(const QByteArray& buffer, qsizetype pos, QByteArray& body, qsizetype& end) {
    // The body is rebuilt from its first chunk on each call, so a partial result of an earlier
    // attempt must go. With `pos` 0, "4", CRLF, "Wiki", CRLF, "0", CRLF, CRLF gives "Wiki" and an
    // `end` of 14.
    body.clear();
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
        // A chunk size may be followed by extensions after a semicolon; they are ignored.
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Bad;
        pos = lineEnd + 2;
        if (size == 0) {
            // Optional trailer fields, then an empty line.
            if (buffer.mid(pos, 2) == "\r\n") {
                end = pos + 2;
                return Parse::Done;
            }
            const qsizetype trailerEnd = buffer.indexOf("\r\n\r\n", pos);
            if (trailerEnd < 0)
                return Parse::Incomplete;
            end = trailerEnd + 4;
            return Parse::Done;
        }
        // The two extra bytes are the CRLF after the data, which must have arrived too before it
        // can be checked.
        if (buffer.size() < pos + size + 2)
            return Parse::Incomplete;
        if (buffer.mid(pos + size, 2) != "\r\n")
            return Parse::Bad;
        body += buffer.mid(pos, size);
        pos += size + 2;
    }
}

// What the connection needs to know from the headers beyond the request itself. takeRequest fills
// it before it looks at the body, so it is usable even when the body is still incomplete.
struct ParsedHead {
    bool keepAlive = true;
    bool expectsContinue = false;
};

// Takes one complete request off the front of `buffer`.
Parse takeRequest(QByteArray& buffer, HttpRequest& request, ParsedHead& head) {
    // The buffer is cut only on success, at the end. Until then each call parses again from the
    // first byte, so a request may arrive in any number of pieces.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > kMaxHeadBytes ? Parse::Bad : Parse::Incomplete;

    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Only targets that start with a slash are taken; the absolute form used with proxies and the
    // "*" of OPTIONS count as bad.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || requestLine[0].isEmpty() ||
        !requestLine[1].startsWith('/'))
        return Parse::Bad;

    request = {};
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Parse::Bad;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const QByteArray connection = request.header("Connection").toLower();
    // HTTP/1.0 closes unless asked to keep the connection, later 1.x versions keep it unless asked
    // to close.
    head.keepAlive =
        requestLine[2] == "HTTP/1.0" ? connection.contains("keep-alive") : !connection.contains("close");
    head.expectsContinue = request.header("Expect").toLower() == "100-continue";

    const qsizetype bodyStart = headEnd + 4;
    qsizetype end = bodyStart;
    // Chunked coding wins over a Content-Length. With neither header the body is empty, and the
    // bytes after the blank line belong to the next request.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        const Parse result = decodeChunked(buffer, bodyStart, request.body, end);
        if (result != Parse::Done)
            return result;
    } else if (request.hasHeader("Content-Length")) {
        bool ok = false;
        const qsizetype length = request.header("Content-Length").toLongLong(&ok);
        if (!ok || length < 0)
            return Parse::Bad;
        if (buffer.size() - bodyStart < length)
            return Parse::Incomplete;
        request.body = buffer.mid(bodyStart, length);
        end = bodyStart + length;
    }
    // Bytes past `end` stay in the buffer, as the start of a request the client sent without
    // waiting for the answer.
    buffer.remove(0, end);
    return Parse::Done;
}

QString withoutQuery(const QString& path) {
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    return question < 0 ? path : path.left(question);
}

} // namespace

// Gives the first header of that name, in any letter case. A missing header and an empty one both
// give an empty result; hasHeader tells them apart.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    return headerListHas(headers, name);
}

QString HttpRequest::path() const {
    // The query is cut before the escapes are decoded, so an escaped question mark stays in the
    // path: "/a%3Fb?x=1" gives "/a?b".
    return QUrl::fromPercentEncoding(withoutQuery(QString::fromLatin1(target)).toLatin1());
}

QUrlQuery HttpRequest::query() const {
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QUrlQuery() : QUrlQuery(QString::fromLatin1(target.mid(question + 1)));
}

HttpResponse HttpResponse::text(const QByteArray& body, int status, const QByteArray& contentType) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::json(const QByteArray& body, int status) {
    return text(body, status, "application/json");
}

HttpResponse HttpResponse::error(int status) {
    return text(reasonPhrase(status), status);
}

// Open-ended: sendChunks writes no final chunk, so the response lasts until endStreams or until
// the connection goes, and push can add data meanwhile.
HttpResponse HttpResponse::eventStream() {
    HttpResponse response;
    response.headers.append({QByteArray("Content-Type"), QByteArray("text/event-stream")});
    response.headers.append({QByteArray("Cache-Control"), QByteArray("no-cache")});
    response.chunked = true;
    response.openEnded = true;
    return response;
}

// Sends `piece` over and over, cut short at the end, until `bytes` are sent; a negative count goes
// on without end. Only one piece is stored, so a huge body needs little memory.
HttpResponse HttpResponse::repeating(const QByteArray& piece, qint64 bytes, const QByteArray& contentType) {
    HttpResponse response = text({}, 200, contentType);
    response.chunked = true;
    response.repeated = piece;
    response.repeatedBytes = bytes;
    return response;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

// State of one accepted socket. It outlives the socket's closing by one turn of the event loop,
// see discard.
struct HttpServer::Connection {
    QTcpSocket* socket = nullptr;
    int id = 0;
    QByteArray buffer;
    // Requests read but not yet answered, oldest first.
    QList<std::pair<HttpRequest, ParsedHead>> pending;
    // True from the moment a request is taken from `pending` until finishResponse; held, delayed
    // and streamed responses keep it set, so later requests wait.
    bool busy = false;
    // Set when the request being answered asks for the connection to end; requests queued behind
    // it are then left unanswered.
    bool closeAfter = false;
    bool closed = false;
    bool continueSent = false;
    bool streaming = false;
    // Decoded path without the query, which push and endStreams compare with theirs.
    QString streamPath;
};

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
    // Port 0 lets the system pick a free port, so servers running side by side do not clash;
    // port() and url() tell which. If listening fails, isListening() is false.
    m_server->listen(QHostAddress::LocalHost, 0);
}

HttpServer::~HttpServer() {
    for (auto& [socket, connection] : m_connections) {
        // Disconnected first, as abort() emits `disconnected`, which would call discard during
        // this walk over the map.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_connections.clear();
}

bool HttpServer::isListening() const {
    return m_server->isListening();
}

quint16 HttpServer::port() const {
    return m_server->serverPort();
}

QUrl HttpServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void HttpServer::serveFolder(const QString& folder, const QString& urlPrefix) {
    // The canonical path is what fileResponse compares files with. It is empty for a folder that
    // does not exist, and then no files are served.
    m_folder = QFileInfo(folder).canonicalFilePath();
    // The closing slash keeps a prefix "/files" from also matching "/filesystem".
    m_folderPrefix = urlPrefix.endsWith(QLatin1Char('/')) ? urlPrefix : urlPrefix + QLatin1Char('/');
}

void HttpServer::script(const QString& path, const HttpResponse& response) {
    m_scripts.insert(path, response);
}

void HttpServer::enqueue(const QString& path, const HttpResponse& response) {
    m_queued[path].append(response);
}

void HttpServer::handle(const QString& path, Handler handler) {
    m_handlers.insert(path, std::move(handler));
}

// Forgets the served folder as well as the scripts, but keeps the recorded requests and the
// responses being held.
void HttpServer::clearScripts() {
    m_scripts.clear();
    m_queued.clear();
    m_handlers.clear();
    m_folder.clear();
    m_folderPrefix.clear();
}

// Null for a connection that is unknown or already discarded. Timers and socket signals keep the
// socket pointer and come through here, instead of keeping a Connection that may be erased before
// they run.
HttpServer::Connection* HttpServer::find(QTcpSocket* socket) const {
    const auto it = m_connections.find(socket);
    return it == m_connections.end() || it->second->closed ? nullptr : it->second.get();
}

void HttpServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->id = ++m_connectionCount;
        Connection* raw = connection.get();
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Connection* c = find(socket))
                onReadyRead(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { discard(socket); });
        // Bytes that came in before readyRead was connected would otherwise wait for a later
        // signal.
        if (socket->bytesAvailable() > 0)
            onReadyRead(raw);
    }
}

// Records every complete request in the buffer before answering the first, so held or queued
// requests already show in the list.
void HttpServer::onReadyRead(Connection* connection) {
    connection->buffer += connection->socket->readAll();
    for (;;) {
        HttpRequest request;
        ParsedHead head;
        const Parse result = takeRequest(connection->buffer, request, head);
        if (result == Parse::Bad) {
            // Past unreadable bytes the start of the next request cannot be found, so the rest is
            // dropped and the connection closed.
            connection->buffer.clear();
            const QByteArray body = "Bad Request";
            connection->socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: " +
                                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
            closeConnection(connection);
            return;
        }
        if (result == Parse::Incomplete) {
            // A client that sent "Expect: 100-continue" may hold back its body until told to go
            // on. The method is filled only once the headers have been read, and the flag stops a
            // second notice while the body trickles in.
            if (head.expectsContinue && !connection->continueSent && !request.method.isEmpty()) {
                connection->continueSent = true;
                connection->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        connection->continueSent = false;
        request.connection = connection->id;
        m_requests.append(request);
        connection->pending.append({request, head});
        emit requestReceived(int(m_requests.size() - 1));
    }
    respondNext(connection);
}

// Starts the oldest waiting request if the connection is free. Both onReadyRead and finishResponse
// call it, so a call that finds nothing to do is normal.
void HttpServer::respondNext(Connection* connection) {
    if (connection->closed || connection->busy || connection->closeAfter || connection->pending.isEmpty())
        return;
    const auto next = connection->pending.takeFirst();
    const HttpRequest& request = next.first;
    // Set before responseFor, so that a call arriving while a handler runs returns at the test
    // above.
    connection->busy = true;
    connection->closeAfter = !next.second.keepAlive;

    const HttpResponse response = responseFor(request);
    if (response.dropConnection) {
        discard(connection->socket);
        return;
    }
    if (response.hold) {
        // The connection stays busy until release sends the response, or discard removes it from
        // the list.
        m_held.append({connection->socket, request, response});
        return;
    }
    if (response.delayMs > 0) {
        QTcpSocket* socket = connection->socket;
        QTimer::singleShot(response.delayMs, this, [this, socket, request, response] {
            if (Connection* c = find(socket))
                sendResponse(c, request, response);
        });
        return;
    }
    sendResponse(connection, request, response);
}

// The full target is looked up before the path alone: "/a?x=1", then "/a". For each, a queued
// response comes before a handler, and a handler before a script; the folder comes last. Keys must
// match the target as sent, escapes included, while release, push, endStreams and requestsTo
// compare decoded paths.
HttpResponse HttpServer::responseFor(const HttpRequest& request) {
    const QString target = QString::fromLatin1(request.target);
    const QString path = withoutQuery(target);
    for (const QString& key : {target, path}) {
        if (auto it = m_queued.find(key); it != m_queued.end() && !it->isEmpty()) {
            HttpResponse response = it->takeFirst();
            // An emptied queue is removed, and later requests fall through to the handler or
            // script of the same key.
            if (it->isEmpty())
                m_queued.erase(it);
            return response;
        }
        if (auto it = m_handlers.constFind(key); it != m_handlers.constEnd())
            return (*it)(request);
        if (auto it = m_scripts.constFind(key); it != m_scripts.constEnd())
            return *it;
    }
    bool found = false;
    HttpResponse response = fileResponse(request, found);
    return found ? response : HttpResponse::error(404);
}

HttpResponse HttpServer::fileResponse(const HttpRequest& request, bool& found) const {
    found = false;
    const QString path = request.path();
    if (m_folder.isEmpty() || !path.startsWith(m_folderPrefix))
        return {};
    const QString relative = path.mid(m_folderPrefix.size());
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        // Empty segments are refused too, so a path with a trailing or doubled slash finds no
        // file.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            segment.contains(QLatin1Char('\\')))
            return {};
    }
    const QFileInfo info(QDir(m_folder).filePath(relative));
    const QString canonical = info.canonicalFilePath();
    // The canonical path has its symbolic links resolved, so a link leading out of the folder
    // counts as not found. The added slash keeps "/srv/www2" from passing for "/srv/www".
    if (!info.isFile() || !canonical.startsWith(m_folder + QLatin1Char('/')))
        return {};
    // Set before the checks below, so that their 405 and 403 reach the client instead of a 404.
    found = true;
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::error(405).withHeader("Allow", "GET, HEAD");
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::error(403);
    const QByteArray type =
        QMimeDatabase().mimeTypeForFile(canonical, QMimeDatabase::MatchExtension).name().toLatin1();
    const QByteArray content = file.readAll();
    // One byte range ("bytes=FIRST-[LAST]" or "bytes=-SUFFIX"), as media players ask when they seek.
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch range =
        rangePattern.match(QString::fromLatin1(request.header("Range").trimmed()));
    // Without a range, or with a form not handled here such as several ranges, the whole file is
    // sent.
    if (!range.hasMatch() || (range.capturedView(1).isEmpty() && range.capturedView(2).isEmpty()))
        return HttpResponse::text(content, 200, type).withHeader("Accept-Ranges", "bytes");
    const qint64 size = content.size();
    qint64 first = 0;
    qint64 last = size - 1;
    // For a file of 1000 bytes, "bytes=-200" gives 800 to 999, "bytes=500-" gives 500 to 999, and
    // "bytes=0-5000" is cut to 0 to 999.
    if (range.capturedView(1).isEmpty()) {
        first = std::max<qint64>(0, size - range.capturedView(2).toLongLong());
    } else {
        first = range.capturedView(1).toLongLong();
        if (!range.capturedView(2).isEmpty())
            last = std::min(last, range.capturedView(2).toLongLong());
    }
    // An empty file has no valid range, so any range asked of it ends here.
    if (first >= size || first > last)
        return HttpResponse::error(416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    // `last` is inclusive, hence the one added: 800 to 999 is 200 bytes.
    return HttpResponse::text(content.mid(first, last - first + 1), 206, type)
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                                         '/' + QByteArray::number(size));
}

void HttpServer::sendResponse(Connection* connection, const HttpRequest& request,
                              const HttpResponse& response) {
    const bool withBody = hasBody(response.status, request.method);
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.chunked && withBody) {
        if (!headerListHas(response.headers, "Transfer-Encoding"))
            head += "Transfer-Encoding: chunked\r\n";
    } else if (response.status >= 200 && response.status != 204 && response.status != 304 &&
               !headerListHas(response.headers, "Content-Length")) {
        // Reached by HEAD requests for chunked responses too, which are told the length of the
        // body and chunks together.
        QByteArray whole = response.body;
        if (response.chunked)
            whole += response.chunks.join();
        head += "Content-Length: " + QByteArray::number(whole.size()) + "\r\n";
    }
    if (connection->closeAfter && !headerListHas(response.headers, "Connection"))
        head += "Connection: close\r\n";
    head += "\r\n";
    connection->socket->write(head);

    if (!withBody) {
        finishResponse(connection);
        return;
    }
    if (!response.chunked) {
        connection->socket->write(response.body);
        finishResponse(connection);
        return;
    }
    QList<QByteArray> chunks = response.chunks;
    // A chunked response may have a body as well; it goes out as the first chunk.
    if (!response.body.isEmpty())
        chunks.prepend(response.body);
    if (response.openEnded || !response.repeated.isEmpty()) {
        // Makes the connection visible to push, endStreams and openStreamCount.
        connection->streaming = true;
        connection->streamPath = request.path();
    }
    if (!response.repeated.isEmpty()) {
        for (const QByteArray& data : chunks)
            if (!data.isEmpty())
                connection->socket->write(chunk(data));
        sendRepeated(connection->socket, response.repeated, response.repeatedBytes);
        return;
    }
    sendChunks(connection->socket, chunks, response.chunkIntervalMs, response.openEnded);
}

void HttpServer::sendRepeated(QTcpSocket* socket, const QByteArray& piece, qint64 bytes) {
    // Topped up as the socket drains: the server holds about this much of the body at a time.
    constexpr qint64 kBacklog = 256 * 1024;
    auto remaining = std::make_shared<qint64>(bytes);
    // Owned by the socket, so the connection made below goes away with the socket or when the body
    // is complete.
    auto* feeder = new QObject(socket);
    const QByteArray framed = chunk(piece);
    const auto fill = [this, socket, piece, framed, remaining, feeder] {
        Connection* connection = find(socket);
        // With nothing remaining the body is finished, and a late bytesWritten must not write the
        // final chunk again.
        if (!connection || connection->closed || *remaining == 0)
            return;
        while (socket->bytesToWrite() < kBacklog && *remaining != 0) {
            // With pieces of 1000 bytes and 2500 to send, the sizes are 1000, 1000 and 500; just
            // the last needs framing anew.
            const qint64 size = *remaining < 0 ? piece.size() : std::min<qint64>(*remaining, piece.size());
            socket->write(size == piece.size() ? framed : chunk(piece.left(size)));
            // Counts body bytes handed to the socket, without the chunk framing; the client may
            // not have received them yet.
            m_repeatedBytesSent += size;
            if (*remaining > 0)
                *remaining -= size;
        }
        if (*remaining == 0) {
            feeder->deleteLater();
            socket->write("0\r\n\r\n");
            finishResponse(connection);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, feeder, fill);
    // The first fill is made by hand, since bytesWritten comes only after something was written.
    fill();
}

// Writes chunks until it has to pause, then hands the rest to a timer that calls it again. Three
// chunks at 100 ms go out at 0, 100 and 200 ms, with the final chunk right after the third.
void HttpServer::sendChunks(QTcpSocket* socket, QList<QByteArray> chunks, int intervalMs, bool openEnded) {
    Connection* connection = find(socket);
    if (!connection)
        return;
    while (!chunks.isEmpty()) {
        const QByteArray data = chunks.takeFirst();
        // An empty chunk would read as the end of the body.
        if (!data.isEmpty())
            socket->write(chunk(data));
        if (intervalMs > 0 && !chunks.isEmpty()) {
            QTimer::singleShot(intervalMs, this, [this, socket, chunks, intervalMs, openEnded] {
                sendChunks(socket, chunks, intervalMs, openEnded);
            });
            return;
        }
    }
    if (openEnded)
        return;
    socket->write("0\r\n\r\n");
    finishResponse(connection);
}

// `busy` must be cleared before respondNext, which would otherwise return at once and leave the
// waiting requests unanswered.
void HttpServer::finishResponse(Connection* connection) {
    connection->busy = false;
    connection->streaming = false;
    connection->streamPath.clear();
    if (connection->closeAfter) {
        closeConnection(connection);
        return;
    }
    respondNext(connection);
}

void HttpServer::closeConnection(Connection* connection) {
    // Graceful: what was written still reaches the peer; `disconnected` then removes the connection.
    connection->socket->disconnectFromHost();
}

void HttpServer::release(const QString& path) {
    // Taken off the held list before sending: finishing a response can start the connection's next
    // request, which may be held in turn and must wait for another release.
    QList<Held> now;
    for (qsizetype i = 0; i < m_held.size();) {
        if (path.isEmpty() || m_held[i].request.path() == path)
            now.append(m_held.takeAt(i));
        else
            ++i;
    }
    for (const Held& held : now) {
        if (Connection* connection = find(held.socket)) {
            HttpResponse response = held.response;
            response.hold = false;
            sendResponse(connection, held.request, response);
        }
    }
}

int HttpServer::heldCount() const {
    return int(m_held.size());
}

void HttpServer::push(const QString& path, const QByteArray& data) {
    // An empty chunk would end the stream for the client.
    if (data.isEmpty())
        return;
    for (auto& [socket, connection] : m_connections) {
        if (!connection->closed && connection->streaming &&
            (path.isEmpty() || connection->streamPath == path))
            socket->write(chunk(data));
    }
}

void HttpServer::endStreams(const QString& path) {
    // Gathered first, because finishing a stream can start the next response, which may itself be
    // a stream and should not be ended by this call.
    QList<Connection*> ending;
    for (auto& [socket, connection] : m_connections) {
        if (!connection->closed && connection->streaming &&
            (path.isEmpty() || connection->streamPath == path))
            ending.append(connection.get());
    }
    for (Connection* connection : ending) {
        connection->socket->write("0\r\n\r\n");
        finishResponse(connection);
    }
}

int HttpServer::openStreamCount() const {
    int count = 0;
    for (const auto& [socket, connection] : m_connections) {
        if (!connection->closed && connection->streaming)
            ++count;
    }
    return count;
}

void HttpServer::dropConnections() {
    QList<QTcpSocket*> sockets;
    for (const auto& [socket, connection] : m_connections)
        sockets.append(socket);
    for (QTcpSocket* socket : sockets)
        discard(socket);
}

void HttpServer::discard(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->second->closed)
        return;
    // Marked before abort(), whose `disconnected` signal calls discard again; that second call
    // returns at the test above.
    it->second->closed = true;
    m_held.removeIf([socket](const Held& held) { return held.socket == socket; });
    socket->abort();
    // Erased on the next turn of the loop: code further up the stack may still hold the connection.
    QTimer::singleShot(0, this, [this, socket] {
        m_connections.erase(socket);
        socket->deleteLater();
    });
}

QList<HttpRequest> HttpServer::requestsTo(const QString& path) const {
    QList<HttpRequest> result;
    for (const HttpRequest& request : m_requests) {
        if (request.path() == path)
            result.append(request);
    }
    return result;
}

// Counts the whole record, including requests that arrived before this call.
bool HttpServer::waitForRequests(int count, int timeoutMs) {
    return waitUntil([this, count] { return m_requests.size() >= count; }, timeoutMs);
}

bool HttpServer::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // The qualified name reaches the free function; without it this method would call itself.
    // Waiting must run the event loop, as the server's own sockets depend on it.
    return test::waitUntil(condition, timeoutMs);
}

} // namespace vyn::test
