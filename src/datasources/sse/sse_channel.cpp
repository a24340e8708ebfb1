#include "datasources/sse/sse_channel.h"

#include "helper/log.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vyn {

namespace {

const QString kChannelCaller = QStringLiteral("SseModel");

/// The streams' own client: an event stream carries none of the HTTP client's default headers,
/// token, time-out or cache.
QNetworkAccessManager& streamManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

/// Aborts and deletes the reply on the next turn of the event loop: the reply may be in the middle of
/// emitting the signal that ended the stream, and must not hear of this side again.
void abortLater(QNetworkReply* reply) {
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                reply->abort();
            reply->deleteLater();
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
    if (m_reply)
        abortLater(m_reply);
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

QByteArray IOSseChannel::requestMethod(const std::optional<QString>& method) {
    const QString text = method.value_or(QString()).trimmed();
    return text.isEmpty() ? QByteArray("GET") : text.toUpper().toLatin1();
}

void IOSseChannel::listen(Listener listener) {
    if (m_listening || m_closed)
        return;
    m_listening = true;
    m_listener = std::move(listener);

    QNetworkRequest request(m_address);
    for (const auto& [name, value] : requestHeaders(m_headers))
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(0);
    QNetworkReply* reply = streamManager().sendCustomRequest(request, requestMethod(m_method),
                                                             m_body.value_or(QString()).toUtf8());
    m_reply = reply;
    const std::weak_ptr<IOSseChannel> weak = weak_from_this();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, m_context.get(), [weak] {
        if (const auto channel = weak.lock())
            channel->onMetaData();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, m_context.get(), [weak] {
        if (const auto channel = weak.lock())
            channel->onReadyRead();
    });
    QObject::connect(reply, &QNetworkReply::finished, m_context.get(), [weak] {
        if (const auto channel = weak.lock())
            channel->onFinished();
    });
}

void IOSseChannel::onMetaData() {
    if (m_closed || !m_reply || m_answered)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    // A redirect is followed by the client; only the final answer counts.
    if (code >= 300 && code < 400)
        return;
    if (code != 200) {
        QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (reason.isEmpty())
            reason = QStringLiteral("The event stream was answered with status ") + QString::number(code);
        fail(code, reason);
        return;
    }
    m_answered = true;
}

void IOSseChannel::onReadyRead() {
    if (m_closed || !m_reply)
        return;
    onMetaData();
    if (m_closed || !m_answered)
        return;
    const QByteArray bytes = m_reply->readAll();
    // The channel may close while an event is handed over: what follows is dropped.
    const std::shared_ptr<IOSseChannel> self = shared_from_this();
    m_parser.add(bytes, [this](SseEvent&& event) {
        if (m_closed || !event.event || !m_eventNames.contains(*event.event))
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
        onReadyRead();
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
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        if (fromReply) {
            abortLater(reply);
        } else {
            reply->abort();
            reply->deleteLater();
        }
    }
    // A copy runs: the listener may drop the channel.
    if (const auto onDone = m_listener.onDone)
        onDone();
}

} // namespace vyn
