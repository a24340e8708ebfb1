#pragma once

#include "datasources/http/http_client.h"
#include "datasources/sse/sse_transformer.h"

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace vyn {

/// One event stream on a connection of its own: a request whose answer is parsed into events, of which
/// those named in the channel's list hand their data to the listener. The stream ends, after an error
/// the listener hears of, when the server answers with another status than 200 (a redirect included:
/// it is not followed), when the request fails, when the answer ends or breaks a limit of the parser;
/// `close` ends it quietly and aborts the request.
class IOSseChannel final : public std::enable_shared_from_this<IOSseChannel> {
public:
    using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

    /// Bytes of the answer held for the page at most (the rest waits in the connection), and read in
    /// one turn of the event loop.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    /// Bytes of the answer of a request with a body (which the client does not hold back) that may
    /// wait unread; past them the stream fails.
    static constexpr qint64 kMaxWaitingBytes = 16 * 1024 * 1024;

    /// What the channel tells its listener.
    struct Listener {
        /// The data of an event that passed the name filter (none for an event without data).
        std::function<void(std::optional<QString> data)> onData;
        /// The stream failed: the answer's status (500 for a failed request, none when the answer ended
        /// or broke a limit) and a message.
        std::function<void(std::optional<qint64> code, QString message)> onError;
        /// The stream ended; nothing follows.
        std::function<void()> onDone;
    };

    IOSseChannel(QUrl address, std::optional<QString> body, QStringList eventNames,
                 std::optional<HeaderMap> headers, std::optional<QString> method);
    ~IOSseChannel();
    IOSseChannel(const IOSseChannel&) = delete;
    IOSseChannel& operator=(const IOSseChannel&) = delete;

    static std::shared_ptr<IOSseChannel> connect(QUrl address, std::optional<QString> body,
                                                 QStringList eventNames, std::optional<HeaderMap> headers,
                                                 std::optional<QString> method);

    /// Takes the listener and sends the request; a second call changes nothing.
    void listen(Listener listener);
    /// Ends the stream: the request is aborted, the listener hears the end, later events are dropped.
    void close();
    bool isOpen() const { return !m_closed; }
    /// True once the server answered with status 200.
    bool answered() const { return m_answered; }

    /// The headers the request carries: "cache-control" and "accept" unless `declared` gives them (names
    /// compared in any case), then the declared ones, then a content type with the charset utf-8 when
    /// none is declared; a declared content type without a charset gets one. Headers that could split
    /// the request are left out.
    static RequestHeaders requestHeaders(const std::optional<HeaderMap>& declared);
    /// The method sent: the text given, in upper case, or GET.
    static QByteArray requestMethod(const std::optional<QString>& method);
    /// The name an event is delivered under: its own, or "message" when it has none.
    static QString nameOf(const SseEvent& event);

    const QUrl& address() const { return m_address; }
    const QStringList& eventNames() const { return m_eventNames; }

private:
    void onMetaData();
    /// Reads a bounded part of what arrived (or `all` of it, when the answer has ended).
    void onReadyRead(bool all = false);
    void onFinished();
    /// Reports the failure, then ends the stream.
    void fail(std::optional<qint64> code, const QString& message);
    /// Ends the stream; `fromReply` when a signal of the reply is running.
    void finish(bool fromReply);

    QUrl m_address;
    std::optional<QString> m_body;
    QStringList m_eventNames;
    std::optional<HeaderMap> m_headers;
    std::optional<QString> m_method;
    SseTransformer m_parser;
    Listener m_listener;
    QPointer<QIODevice> m_reply;
    /// The channel's own client; the reply is its child.
    QPointer<QObject> m_manager;
    /// The context of the channel's connections to the reply: dropped when the stream ends, so the
    /// reply's last signals reach nobody.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    bool m_listening = false;
    bool m_answered = false;
    bool m_closed = false;
    /// A read of what is left is waiting for the next turn of the event loop.
    bool m_readPosted = false;
};

} // namespace vyn
