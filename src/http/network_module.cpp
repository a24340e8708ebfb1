// The network library: the toolkit's HTTP client, WebSocket and network-information backend behind the
// program's transport interface. The program loads it the first time it talks to a server or follows the
// network's state, so a start that shows only the launcher never maps these libraries (nor the proxy and
// authentication libraries they bring). It links nothing of the program.

#include "http/network_library.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

namespace vyn {

namespace {

// Null for a null device or one that is not a network reply. The methods below rely on this and
// give a neutral answer instead of dereferencing it.
QNetworkReply* replyOf(QIODevice* device) {
    return qobject_cast<QNetworkReply*>(device);
}

const QNetworkReply* replyOf(const QIODevice* device) {
    return qobject_cast<const QNetworkReply*>(device);
}

QNetworkAccessManager* clientOf(QObject* object) {
    return qobject_cast<QNetworkAccessManager*>(object);
}

// Errors of the connection itself; the others come with a status code the server sent.
bool isTransportError(QNetworkReply::NetworkError error) {
    // The test works on the toolkit's numeric ranges: connection errors lie below 100 and proxy
    // errors below 200. ConnectionRefusedError (1) is therefore a transport error, as is
    // OperationCanceledError (5) after an abort, while ContentNotFoundError (203) is an answer.
    const int code = int(error);
    // Its value, 105, falls inside the range below, yet it stands for a 407 status that was
    // received, so it has to be sorted out first.
    if (error == QNetworkReply::ProxyAuthenticationRequiredError)
        return false;
    // The two protocol errors lie above 200 and are named one by one, because their neighbours in
    // the range are not all failures of the connection.
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

QNetworkInformation* information() {
    // Loading is process-wide and tried once; without a backend the reachability stays unknown.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

// Owns one QWebSocket and forwards the interface to it. Besides forwarding, it manages the
// socket's read buffer, which starts at the caller's read-ahead and is resized while large frames
// arrive.
class WebSocketLink final : public IWebSocketLink {
public:
    WebSocketLink(qint64 maxMessageBytes, qint64 readBufferBytes, QObject* context, WebSocketEvents events)
        : m_socket(new QWebSocket())
        , m_readAhead(readBufferBytes)
        , m_maxFrameBytes(maxMessageBytes) {
        m_socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
        m_socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
        m_socket->setReadBufferSize(readBufferBytes);
        // Each event is connected only when it holds a function, since calling an empty
        // std::function throws. Using `context` as the receiver cuts the connection when that
        // object is destroyed. There is no event for incoming binary messages: only text ones are
        // passed on.
        if (events.connected)
            QObject::connect(m_socket, &QWebSocket::connected, context, events.connected);
        // The error code is dropped here; the holder reads errorString() for the details.
        if (events.error)
            QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context,
                             [error = events.error](QAbstractSocket::SocketError) { error(); });
        if (events.aboutToClose)
            QObject::connect(m_socket, &QWebSocket::aboutToClose, context, events.aboutToClose);
        if (events.disconnected)
            QObject::connect(m_socket, &QWebSocket::disconnected, context, events.disconnected);
        if (events.textMessage)
            QObject::connect(m_socket, &QWebSocket::textMessageReceived, context, events.textMessage);
        if (events.bytesWritten)
            QObject::connect(m_socket, &QWebSocket::bytesWritten, context, events.bytesWritten);
    }

    // The socket has no parent, so the link must dispose of it. The event connections are not cut
    // first, so a handler may still run during the abort. Deleting later keeps the socket alive
    // until a signal it is emitting has returned.
    ~WebSocketLink() override {
        m_socket->abort();
        m_socket->deleteLater();
    }

    WebSocketLink(const WebSocketLink&) = delete;
    WebSocketLink& operator=(const WebSocketLink&) = delete;

    void open(const QUrl& url) override {
        m_socket->open(url);
        // Must follow open(): the transport socket is created there, and before that the search
        // for a child socket would find nothing to follow.
        followReadAhead();
    }
    void close() override { m_socket->close(); }
    bool isUnconnected() const override { return m_socket->state() == QAbstractSocket::UnconnectedState; }
    QString errorString() const override { return m_socket->errorString(); }
    int closeCode() const override { return int(m_socket->closeCode()); }
    QString closeReason() const override { return m_socket->closeReason(); }
    qint64 sendText(const QString& text) override { return m_socket->sendTextMessage(text); }
    qint64 sendBinary(const QByteArray& bytes) override { return m_socket->sendBinaryMessage(bytes); }

private:
    /// The connection takes in a frame only once the whole of it has been read, and it reads no more than
    /// its read-ahead: a frame larger than that would wait for ever, and everything after it. While the
    /// read-ahead is full and nothing of it could be taken, it grows (up to the largest frame accepted);
    /// once the frame has been taken it shrinks back, so a fast server is still read a bounded part at a
    /// time.
    void followReadAhead() {
        // The toolkit's connection reads through a transport socket it owns.
        const QPointer<QAbstractSocket> transport = m_socket->findChild<QAbstractSocket*>();
        // A read-ahead of 0 means an unlimited buffer, which cannot fill up and needs no resizing.
        if (!transport || m_readAhead <= 0)
            return;
        // Queued: it runs after the connection has taken what it could of the bytes read.
        QObject::connect(
            transport, &QIODevice::readyRead, m_socket,
            [socket = m_socket, transport, base = m_readAhead, most = m_maxFrameBytes + kLongestFrameHeader] {
                // The call is queued, so the transport may have been destroyed between the signal
                // and this run. The socket needs no such check: it is the receiver, and its
                // pending calls go with it. The link itself is not captured, because it can be
                // gone before the socket is.
                if (!transport)
                    return;
                // With a read-ahead of 65536 and a largest message of 1048576, `most` is 1048590.
                // A full buffer doubles the limit to 131072, 262144, 524288 and 1048576, and the
                // next step is capped at 1048590. Once fewer than 65536 bytes wait, the limit
                // drops straight back to 65536. Between those bounds it is left alone, so a frame
                // still arriving keeps the room it gained.
                const qint64 limit = socket->readBufferSize();
                const qint64 waiting = transport->bytesAvailable();
                if (waiting >= limit && limit < most)
                    socket->setReadBufferSize(std::min(limit * 2, most));
                else if (waiting < base && limit != base)
                    socket->setReadBufferSize(base);
            },
            Qt::QueuedConnection);
    }

    // Two fixed bytes, eight of extended length and four of mask. Without this allowance a frame
    // of exactly the largest accepted size would not fit in the grown buffer with its header.
    static constexpr qint64 kLongestFrameHeader = 14;

    QWebSocket* m_socket;
    // The resting size of the read buffer, to which it returns after a large frame.
    qint64 m_readAhead;
    qint64 m_maxFrameBytes;
};

} // namespace

// The plugin object behind the interface. It keeps no members of its own: each call gets the
// client or reply it works on from the caller and casts it back to its network type, so an object
// of another type yields a null, empty or failed result.
class NetworkModule final : public QObject, public INetworkLibrary {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VYN_NETWORK_LIBRARY_IID)
    Q_INTERFACES(vyn::INetworkLibrary)

public:
    QObject* createClient(QObject* parent) override {
        auto* client = new QNetworkAccessManager(parent);
        // Only a default: send() sets the policy on each request, and that setting takes
        // precedence.
        client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return client;
    }

    // Answers null when `client` was not made by createClient() or is null, so the result has to
    // be checked before it is used.
    QIODevice* send(QObject* client, const NetRequest& given) override {
        QNetworkAccessManager* manager = clientOf(client);
        if (!manager)
            return nullptr;
        // Raw headers are set by name, so a name given twice keeps its last value.
        QNetworkRequest request(given.url);
        for (const auto& [name, value] : given.headers)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             given.redirects == NetRequest::Redirects::Manual
                                 ? QNetworkRequest::ManualRedirectPolicy
                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
        if (given.noCookies) {
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        }
        if (given.alwaysNetwork)
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Zero switches the timeout off, which matches the meaning the request gives it.
        request.setTransferTimeout(given.transferTimeoutMs);
        // The overload decides whether there is a body: a null device sends none, while a byte
        // array, even an empty one, is sent as a body.
        QNetworkReply* reply =
            given.body ? manager->sendCustomRequest(request, given.method, *given.body)
                       : manager->sendCustomRequest(request, given.method, static_cast<QIODevice*>(nullptr));
        // The limit can be set after sending because the answer's data arrives through the event
        // loop, which has not run yet.
        reply->setReadBufferSize(given.readBufferBytes);
        return reply;
    }

    std::vector<QMetaObject::Connection> listen(QIODevice* device, QObject* context,
                                                NetReplyEvents events) override {
        // Connections are stored in the order below with no gaps for absent events, so a position
        // does not identify an event. With only `finished` and `downloadProgress` given, they sit
        // at 0 and 1.
        std::vector<QMetaObject::Connection> connections;
        QNetworkReply* reply = replyOf(device);
        if (!reply)
            return connections;
        if (events.metaDataChanged)
            connections.push_back(
                QObject::connect(reply, &QNetworkReply::metaDataChanged, context, events.metaDataChanged));
        if (events.readyRead)
            connections.push_back(QObject::connect(reply, &QNetworkReply::readyRead, context, events.readyRead));
        if (events.finished)
            connections.push_back(QObject::connect(reply, &QNetworkReply::finished, context, events.finished));
        if (events.downloadProgress)
            connections.push_back(QObject::connect(
                reply, &QNetworkReply::downloadProgress, context,
                [progress = events.downloadProgress](qint64 received, qint64) { progress(received); }));
        return connections;
    }

    std::optional<int> statusCode(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        // The attribute is missing until headers arrive and stays so if the connection fails.
        // Testing validity keeps that apart from a number, as toInt() would turn it into 0.
        if (!status.isValid())
            return std::nullopt;
        return status.toInt();
    }

    QString reasonPhrase(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        return reply ? reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString() : QString();
    }

    qint64 declaredLength(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        const QVariant length = reply ? reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // A declared length of 0 stays 0; only a missing header gives -1.
        return length.isValid() ? length.toLongLong() : -1;
    }

    QString contentType(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        return reply ? reply->header(QNetworkRequest::ContentTypeHeader).toString() : QString();
    }

    QList<QPair<QByteArray, QByteArray>> responseHeaders(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        return reply ? reply->rawHeaderPairs() : QList<QPair<QByteArray, QByteArray>>();
    }

    // A device that is no reply counts as a transport failure, so a failed send() is handled like
    // a broken connection. NoError is also the value of a reply still running, so None means
    // success only once it has finished.
    NetError error(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        if (!reply)
            return NetError::Transport;
        if (reply->error() == QNetworkReply::NoError)
            return NetError::None;
        return isTransportError(reply->error()) ? NetError::Transport : NetError::Answered;
    }

    bool isRunning(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        return reply && reply->isRunning();
    }

    bool isFinished(const QIODevice* device) const override {
        const QNetworkReply* reply = replyOf(device);
        // A missing reply counts as finished, and isRunning() says false for it, so code waiting
        // on one does not wait for ever.
        return !reply || reply->isFinished();
    }

    void abort(QIODevice* device) override {
        if (QNetworkReply* reply = replyOf(device))
            reply->abort();
    }

    void abortAll(QObject* client) override {
        if (!clientOf(client))
            return;
        // The list is taken before any abort, and an abort can run a `finished` handler at once.
        // Handlers must therefore release replies with deleteLater(): a direct delete would leave
        // a dangling pointer in this list.
        for (QNetworkReply* reply : client->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            if (reply->isRunning())
                reply->abort();
    }

    std::unique_ptr<IWebSocketLink> createWebSocket(qint64 maxMessageBytes, qint64 readBufferBytes,
                                                    QObject* context, WebSocketEvents events) override {
        return std::make_unique<WebSocketLink>(maxMessageBytes, readBufferBytes, context, std::move(events));
    }

    // The callback gets no value and is not called for the current state, so the caller reads
    // reachability() at the start and after each change. `changed` must hold a function, as it is
    // called unchecked.
    bool followReachability(QObject* context, std::function<void()> changed) override {
        QNetworkInformation* info = information();
        if (!info)
            return false;
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context,
                         [changed = std::move(changed)] { changed(); });
        return true;
    }

    Reachability reachability() const override {
        const QNetworkInformation* info = information();
        switch (info ? info->reachability() : QNetworkInformation::Reachability::Unknown) {
        case QNetworkInformation::Reachability::Disconnected:
            return Reachability::Disconnected;
        case QNetworkInformation::Reachability::Local:
            return Reachability::Local;
        case QNetworkInformation::Reachability::Site:
            return Reachability::Site;
        case QNetworkInformation::Reachability::Online:
            return Reachability::Online;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
        return Reachability::Unknown;
    }

    QList<NetInterfaceState> interfaces() const override {
        QList<NetInterfaceState> result;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            const auto flags = i.flags();
            // Filled by position: the order must match the fields of NetInterfaceState, loopback
            // first and then up.
            result.append(
                {flags.testFlag(QNetworkInterface::IsLoopBack), flags.testFlag(QNetworkInterface::IsUp)});
        }
        return result;
    }

    bool isLoopbackAddress(const QString& host) const override {
        const QHostAddress address(host);
        return !address.isNull() && address.isLoopback();
    }
};

} // namespace vyn

#include "network_module.moc"
