#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace vyn::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// One request as the server read it, kept for assertions.
struct HttpRequest {
    QByteArray method;
    /// Path with query, exactly as sent on the request line.
    QByteArray target;
    HttpHeaders headers;
    /// The body, fully read (chunked request bodies are decoded).
    QByteArray body;
    /// Which TCP connection carried it (1 for the first accepted connection, ...).
    int connection = 0;

    /// First header of that name, compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    /// The decoded path without the query.
    QString path() const;
    QUrlQuery query() const;
};

/// What the server answers on a path.
struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    /// Milliseconds to wait before the answer starts. Keep it short; use `hold` for in-flight states.
    int delayMs = 0;
    /// Waits until `HttpServer::release` before answering, so a test decides when the reply comes.
    bool hold = false;
    /// Sends the body with chunked transfer coding: `body` (when not empty) first, then each of `chunks`.
    bool chunked = false;
    QList<QByteArray> chunks;
    /// Pause between chunks, for slow transfers.
    int chunkIntervalMs = 0;
    /// Chunked only: after the scripted chunks the stream stays open for `HttpServer::push` until
    /// `HttpServer::endStreams` (server-sent events).
    bool openEnded = false;
    /// Closes the connection without answering (a dropped peer).
    bool dropConnection = false;
    /// Chunked only: after `body` and `chunks`, `repeated` is sent again and again, as fast as the peer
    /// reads, until `repeatedBytes` of it went out; with -1 until the peer goes away. Only a little of it
    /// is held at a time, so the server sends any amount without holding it.
    QByteArray repeated;
    qint64 repeatedBytes = -1;

    static HttpResponse text(const QByteArray& body, int status = 200,
                             const QByteArray& contentType = "text/plain; charset=utf-8");
    static HttpResponse json(const QByteArray& body, int status = 200);
    static HttpResponse error(int status);
    /// An open-ended event stream ("text/event-stream").
    static HttpResponse eventStream();
    /// A chunked body of `contentType` made of `piece` repeated: `bytes` long, or endless with -1.
    static HttpResponse repeating(const QByteArray& piece, qint64 bytes,
                                  const QByteArray& contentType = "application/json");

    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

/// An HTTP/1.1 server on 127.0.0.1 with a free port, living on the test's event loop. It serves a
/// folder, answers scripted paths, and records every request it got. Persistent connections and
/// pipelined requests are answered in order; "Connection: close" is honoured.
class HttpServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    bool isListening() const;
    quint16 port() const;
    /// "http://127.0.0.1:<port>" followed by `pathAndQuery` (which should start with "/").
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    /// Serves the files under `folder` for GET and HEAD of paths below `urlPrefix`.
    void serveFolder(const QString& folder, const QString& urlPrefix = QStringLiteral("/"));
    /// Answers `path` with `response` every time. A path with a query matches only that query; a path
    /// without one matches any query.
    void script(const QString& path, const HttpResponse& response);
    /// Answers `path` once with `response`; queued answers go first, in order, before `script`'s.
    void enqueue(const QString& path, const HttpResponse& response);
    /// Computes the answer to `path` from the request.
    void handle(const QString& path, Handler handler);
    /// Forgets scripts, queued answers, handlers and the served folder (not the recorded requests).
    void clearScripts();

    /// Sends the held answers of `path` (all held answers when empty).
    void release(const QString& path = {});
    int heldCount() const;

    /// Sends `data` as one chunk on every open stream of `path` (all open streams when empty).
    void push(const QString& path, const QByteArray& data);
    /// Ends the open streams of `path` (all when empty) with the final chunk.
    void endStreams(const QString& path = {});
    int openStreamCount() const;
    /// Closes every connection at once, as a server that goes away.
    void dropConnections();

    const QList<HttpRequest>& requests() const { return m_requests; }
    /// The requests whose path (without query) is `path`.
    QList<HttpRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    /// TCP connections accepted so far.
    int connectionCount() const { return m_connectionCount; }
    /// Bytes of `HttpResponse::repeated` bodies handed to the sockets so far.
    qint64 repeatedBytesSent() const { return m_repeatedBytesSent; }

    /// Runs the event loop until `count` requests have been recorded or `timeoutMs` passed.
    bool waitForRequests(int count, int timeoutMs = 5000);
    /// Runs the event loop until `condition` holds or `timeoutMs` passed.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

signals:
    void requestReceived(int index);

private:
    struct Connection;

    void accept();
    void onReadyRead(Connection* connection);
    void respondNext(Connection* connection);
    HttpResponse responseFor(const HttpRequest& request);
    HttpResponse fileResponse(const HttpRequest& request, bool& found) const;
    void sendResponse(Connection* connection, const HttpRequest& request, const HttpResponse& response);
    void sendChunks(QTcpSocket* socket, QList<QByteArray> chunks, int intervalMs, bool openEnded);
    void sendRepeated(QTcpSocket* socket, const QByteArray& piece, qint64 bytes);
    Connection* find(QTcpSocket* socket) const;
    void finishResponse(Connection* connection);
    void closeConnection(Connection* connection);
    /// Aborts the socket and forgets its connection.
    void discard(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    QHash<QString, HttpResponse> m_scripts;
    QHash<QString, QList<HttpResponse>> m_queued;
    QHash<QString, Handler> m_handlers;
    QString m_folder;
    QString m_folderPrefix;
    QList<HttpRequest> m_requests;
    int m_connectionCount = 0;
    qint64 m_repeatedBytesSent = 0;

    struct Held {
        QTcpSocket* socket;
        HttpRequest request;
        HttpResponse response;
    };
    QList<Held> m_held;
};

} // namespace vyn::test
