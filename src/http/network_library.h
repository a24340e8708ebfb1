#pragma once

// The network library: the toolkit's HTTP, WebSocket and network-information classes (with the proxy and
// authentication libraries they map) live in a library of their own beside the program, which is loaded
// the first time the program talks to a server or follows the network's state. A start that shows only
// the launcher maps none of them. The program sees the library through the interface below, in types of
// the toolkit's core alone: a request in flight is the library's reply, seen as the `QIODevice` it is.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace vyn {

/// One HTTP request to send.
struct NetRequest {
    enum class Redirects {
        /// A redirect comes back as the answer: nothing is followed.
        Manual,
        /// Followed, unless it leads from https to http.
        NoLessSafe,
    };

    QUrl url;
    QByteArray method = "GET";
    /// Sent as given, in this order.
    QList<QPair<QByteArray, QByteArray>> headers;
    /// None: the request carries no body at all (the client may then hold back a slow reader's answer);
    /// an empty one is sent as a body.
    std::optional<QByteArray> body;
    Redirects redirects = Redirects::Manual;
    /// No cookie is sent or kept.
    bool noCookies = false;
    /// Never answered from a cache.
    bool alwaysNetwork = false;
    /// Milliseconds without any transfer after which the request is abandoned; 0: never.
    int transferTimeoutMs = 0;
    /// Bytes of the answer the reply holds at most; the rest waits on the connection (0: no limit).
    qint64 readBufferBytes = 0;
};

/// What the holder of a reply hears of it; each is optional.
struct NetReplyEvents {
    std::function<void()> metaDataChanged;
    std::function<void()> readyRead;
    std::function<void()> finished;
    std::function<void(qint64 received)> downloadProgress;
};

/// How a reply failed.
enum class NetError {
    None,
    /// The connection itself failed (refused, closed, timed out, TLS, proxy, unknown protocol...).
    Transport,
    /// The server answered, with a status the client counts as an error (4xx, 5xx...).
    Answered,
};

/// What the network's state reports, from no knowledge to a connection to the internet.
enum class Reachability { Unknown, Disconnected, Local, Site, Online };

/// What the connectivity check needs to know of one network interface.
struct NetInterfaceState {
    bool loopback = false;
    bool up = false;
};

/// What the holder of a WebSocket hears of it; each is optional.
struct WebSocketEvents {
    std::function<void()> connected;
    std::function<void()> error;
    std::function<void()> aboutToClose;
    std::function<void()> disconnected;
    std::function<void(const QString&)> textMessage;
    std::function<void(qint64 bytes)> bytesWritten;
};

/// One WebSocket connection. Dropping it aborts the connection; the connection object itself is deleted
/// on a later turn of the event loop (it may be the one whose signal is running).
class IWebSocketLink {
public:
    /// The close code of a connection that broke without a closing handshake.
    static constexpr int kAbnormalClose = 1006;

    virtual ~IWebSocketLink() = default;
    virtual void open(const QUrl& url) = 0;
    /// Starts the closing handshake.
    virtual void close() = 0;
    /// Whether the connection is closed (not connecting, open or closing).
    virtual bool isUnconnected() const = 0;
    virtual QString errorString() const = 0;
    virtual int closeCode() const = 0;
    virtual QString closeReason() const = 0;
    /// Answers the bytes handed to the connection.
    virtual qint64 sendText(const QString& text) = 0;
    virtual qint64 sendBinary(const QByteArray& bytes) = 0;
};

#define VYN_NETWORK_LIBRARY_IID "vyn.NetworkLibrary/1"

/// The network library's entry point. A client and its replies are the toolkit's objects: the client a
/// plain `QObject` (deleting it deletes its replies), a reply the `QIODevice` its answer is read from,
/// a child of its client, deleted by its holder (`deleteLater`).
class INetworkLibrary {
public:
    virtual ~INetworkLibrary() = default;

    /// A new HTTP client, owned by `parent` when given.
    virtual QObject* createClient(QObject* parent) = 0;
    /// Sends `request` with `client`: the reply, a child of the client.
    virtual QIODevice* send(QObject* client, const NetRequest& request) = 0;
    /// Connects `events` to the reply's signals, for as long as `context` exists; the connections are
    /// answered so they can be cut one by one.
    virtual std::vector<QMetaObject::Connection> listen(QIODevice* reply, QObject* context,
                                                        NetReplyEvents events) = 0;
    /// The answer's status code, once its headers arrived.
    virtual std::optional<int> statusCode(const QIODevice* reply) const = 0;
    virtual QString reasonPhrase(const QIODevice* reply) const = 0;
    /// The length the answer declares (-1 when none).
    virtual qint64 declaredLength(const QIODevice* reply) const = 0;
    virtual QString contentType(const QIODevice* reply) const = 0;
    /// The answer's headers, as they came.
    virtual QList<QPair<QByteArray, QByteArray>> responseHeaders(const QIODevice* reply) const = 0;
    virtual NetError error(const QIODevice* reply) const = 0;
    virtual bool isRunning(const QIODevice* reply) const = 0;
    virtual bool isFinished(const QIODevice* reply) const = 0;
    /// Stops the request at once; the reply finishes with an error.
    virtual void abort(QIODevice* reply) = 0;
    /// Aborts every running reply of `client`.
    virtual void abortAll(QObject* client) = 0;

    /// A WebSocket that accepts messages and frames of at most `maxMessageBytes` and reads at most
    /// `readBufferBytes` ahead; `events` are heard while `context` exists.
    virtual std::unique_ptr<IWebSocketLink> createWebSocket(qint64 maxMessageBytes, qint64 readBufferBytes,
                                                            QObject* context, WebSocketEvents events) = 0;

    /// Loads the platform's network-state backend (once for the process) and calls `changed`, while
    /// `context` exists, when its reachability changes. False when no backend loads.
    virtual bool followReachability(QObject* context, std::function<void()> changed) = 0;
    /// The backend's reachability; unknown without one.
    virtual Reachability reachability() const = 0;
    /// The machine's network interfaces, as the kernel lists them now.
    virtual QList<NetInterfaceState> interfaces() const = 0;
    /// Whether `host` is an address (not a name) of the local machine's loopback network.
    virtual bool isLoopbackAddress(const QString& host) const = 0;
};

/// Finds and loads the network library.
class NetworkLibrary final {
public:
    /// The library, loaded on the first call; null (with an error in the log) when it cannot be.
    static INetworkLibrary* get();
    /// Whether the library is loaded.
    static bool isLoaded();
    /// Where the library is looked for: the program's folder, then the one above it (test programs).
    static QStringList candidates();
    /// The message a request answers when the library cannot be loaded.
    static QString unavailableMessage();
};

} // namespace vyn

Q_DECLARE_INTERFACE(vyn::INetworkLibrary, VYN_NETWORK_LIBRARY_IID)
