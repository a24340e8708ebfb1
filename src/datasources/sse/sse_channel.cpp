#include "datasources/sse/sse_channel.h"

#include "helper/log.h"
#include "http/network_library.h"

#include <QCoreApplication>
#include <QIODevice>

namespace vyn {

namespace {

const QString kChannelCaller = QStringLiteral("SseModel");

/// Aborts the reply and deletes it with its client on the next turn of the event loop: the reply may
/// be in the middle of emitting the signal that ended the stream, and must not hear of this side again.
void abortLater(QIODevice* reply, QObject* manager) {
    QMetaObject::invokeMethod(
        manager,
        [reply = QPointer<QIODevice>(reply), manager] {
            INetworkLibrary* network = NetworkLibrary::get();
            if (reply && network && !network->isFinished(reply) && network->error(reply) == NetError::None)
                network->abort(reply);
            manager->deleteLater();
        },
        Qt::QueuedConnection);
}

bool sameName(const QByteArray& a, const QString& b) {
    return QString::fromLatin1(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IOSseChannel::IOSseChannel(QUrl address, std::optional<QString> body, QStringList eventNames,
                           std::optional<HeaderMap> headers, std::optional<QString> method)
    : m_address(std::move(address))
    , m_body(std::move(body))
    , m_eventNames(std::move(eventNames))
    , m_headers(std::move(headers))
    , m_method(std::move(method)) {}

IOSseChannel::~IOSseChannel() {
    m_context.reset();
    if (m_manager)
        abortLater(m_reply, m_manager);
}

std::shared_ptr<IOSseChannel> IOSseChannel::connect(QUrl address, std::optional<QString> body,
                                                    QStringList eventNames, std::optional<HeaderMap> headers,
                                                    std::optional<QString> method) {
    return std::make_shared<IOSseChannel>(std::move(address), std::move(body), std::move(eventNames),
                                          std::move(headers), std::move(method));
}

IOSseChannel::RequestHeaders IOSseChannel::requestHeaders(const std::optional<HeaderMap>& declared) {
    RequestHeaders headers{{"cache-control", "no-cache"}, {"accept", "text/event-stream"}};
    bool contentType = false;
    if (declared) {
        for (auto it = declared->cbegin(); it != declared->cend(); ++it) {
            if (!Http::isValidHeader(it.key(), it.value())) {
                Log::error(QStringLiteral("The header ") + it.key() +
                               QStringLiteral(" is not sent: its name or value is not valid"),
                           kChannelCaller);
                continue;
            }
            headers.removeIf(
                [&](const QPair<QByteArray, QByteArray>& h) { return sameName(h.first, it.key()); });
            QString value = it.value();
            if (it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
                contentType = true;
                if (!value.contains(QLatin1String("charset"), Qt::CaseInsensitive))
                    value += QStringLiteral("; charset=utf-8");
            }
            headers.append(qMakePair(it.key().toLatin1(), value.toUtf8()));
        }
    }
    if (!contentType)
        headers.append(qMakePair(QByteArray("content-type"), QByteArray("text/plain; charset=utf-8")));
    return headers;
}

QString IOSseChannel::nameOf(const SseEvent& event) {
    if (!event.event || event.event->isEmpty())
        return QStringLiteral("message");
    return *event.event;
}

QByteArray IOSseChannel::requestMethod(const std::optional<QString>& method) {
    const QString text = method.value_or(QString()).trimmed();
    return text.isEmpty() ? QByteArray("GET") : text.toUpper().toLatin1();
}

void IOSseChannel::listen(Listener listener) {
    if (m_listening || m_closed)
        return;
    m_listening = true;
    m_listener = std::move(listener);

    INetworkLibrary* network = NetworkLibrary::get();
    const std::weak_ptr<IOSseChannel> weak = weak_from_this();
    if (!network) {
        // Heard on the next turn, as a request that fails is.
        QMetaObject::invokeMethod(
            m_context.get(),
            [weak] {
                if (const auto channel = weak.lock())
                    channel->fail(500, NetworkLibrary::unavailableMessage());
            },
            Qt::QueuedConnection);
        return;
    }
    NetRequest request;
    request.url = m_address;
    request.method = requestMethod(m_method);
    request.headers = requestHeaders(m_headers);
    request.alwaysNetwork = true;
    // Like every data source, a stream does not follow redirects: its headers would go to whatever
    // host the answer names.
    request.redirects = NetRequest::Redirects::Manual;
    request.transferTimeoutMs = 0;
    // What the page has not taken yet stays in the connection: a server that sends faster than the
    // page reads is held back instead of filling memory. The client holds back only a request that
    // sends no body, so an empty body is not sent as one.
    request.readBufferBytes = kReadBufferBytes;
    const QByteArray body = m_body.value_or(QString()).toUtf8();
    if (!body.isEmpty())
        request.body = body;
    // A client of its own: a shared one holds at most six connections to a host, and a seventh stream
    // from that host would wait for ever. The application owns it, so one whose deletion was still
    // queued when the program ends goes with the application.
    m_manager = network->createClient(QCoreApplication::instance());
    m_reply = network->send(m_manager, request);
    NetReplyEvents events;
    events.metaDataChanged = [weak] {
        if (const auto channel = weak.lock())
            channel->onMetaData();
    };
    events.readyRead = [weak] {
        if (const auto channel = weak.lock())
            channel->onReadyRead();
    };
    events.finished = [weak] {
        if (const auto channel = weak.lock())
            channel->onFinished();
    };
    network->listen(m_reply, m_context.get(), std::move(events));
}

void IOSseChannel::onMetaData() {
    if (m_closed || !m_reply || m_answered)
        return;
    INetworkLibrary* network = NetworkLibrary::get();
    const std::optional<int> status = network->statusCode(m_reply);
    if (!status)
        return;
    const int code = *status;
    if (code >= 300 && code < 400) {
        fail(code, QStringLiteral("The event stream was redirected with status ") + QString::number(code) +
                       QStringLiteral("; streams do not follow redirects"));
        return;
    }
    if (code != 200) {
        QString reason = network->reasonPhrase(m_reply);
        if (reason.isEmpty())
            reason = QStringLiteral("The event stream was answered with status ") + QString::number(code);
        fail(code, reason);
        return;
    }
    m_answered = true;
}

void IOSseChannel::onReadyRead(bool all) {
    if (m_closed || !m_reply)
        return;
    onMetaData();
    if (m_closed || !m_answered)
        return;
    // A request with a body is not held back by the client: what it buffered is bounded here.
    if (!all && m_reply->bytesAvailable() > kMaxWaitingBytes) {
        fail(std::nullopt, QStringLiteral("The event stream sends faster than the page can take it: more "
                                          "than %1 bytes wait")
                               .arg(kMaxWaitingBytes));
        return;
    }
    // A turn of the event loop reads a bounded part; the rest waits for the next turn, so the window
    // paints between them.
    const QByteArray bytes = all ? m_reply->readAll() : m_reply->read(kReadBufferBytes);
    if (!all && m_reply->bytesAvailable() > 0 && !m_readPosted) {
        m_readPosted = true;
        const std::weak_ptr<IOSseChannel> weak = weak_from_this();
        QMetaObject::invokeMethod(
            m_context.get(),
            [weak] {
                if (const auto channel = weak.lock()) {
                    channel->m_readPosted = false;
                    channel->onReadyRead();
                }
            },
            Qt::QueuedConnection);
    }
    // The channel may close while an event is handed over: what follows is dropped.
    const std::shared_ptr<IOSseChannel> self = shared_from_this();
    m_parser.add(bytes, [this](SseEvent&& event) {
        if (m_closed || !m_eventNames.contains(nameOf(event)))
            return;
        if (m_listener.onData)
            m_listener.onData(std::move(event.data));
    });
    if (!m_closed && m_parser.error())
        fail(std::nullopt, *m_parser.error());
}

void IOSseChannel::onFinished() {
    if (m_closed || !m_reply)
        return;
    onMetaData();
    if (m_closed)
        return;
    if (m_answered) {
        onReadyRead(true);
        if (!m_closed)
            fail(std::nullopt, QStringLiteral("The event stream ended"));
        return;
    }
    const QString error = m_reply->errorString();
    fail(500, error.isEmpty() ? QStringLiteral("The event stream could not be opened") : error);
}

void IOSseChannel::fail(std::optional<qint64> code, const QString& message) {
    if (m_closed)
        return;
    Log::debug(QStringLiteral("SSE:: ") + message, kChannelCaller);
    const std::shared_ptr<IOSseChannel> self = shared_from_this();
    if (const auto onError = m_listener.onError)
        onError(code, message);
    finish(true);
}

void IOSseChannel::close() {
    finish(false);
}

void IOSseChannel::finish(bool fromReply) {
    if (m_closed)
        return;
    m_closed = true;
    m_context.reset();
    if (m_manager) {
        QIODevice* reply = m_reply;
        QObject* manager = m_manager;
        m_reply = nullptr;
        m_manager = nullptr;
        if (fromReply) {
            abortLater(reply, manager);
        } else {
            if (reply)
                NetworkLibrary::get()->abort(reply);
            manager->deleteLater();
        }
    }
    // A copy runs: the listener may drop the channel.
    if (const auto onDone = m_listener.onDone)
        onDone();
}

} // namespace vyn
