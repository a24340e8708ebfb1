#pragma once

#include "helper/completion.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

class QWebSocket;

namespace vyn {

class TimerHandle;

/// What a `Socket` tells its source.
class ISocketListener {
public:
    virtual ~ISocketListener() = default;
    /// The opening handshake succeeded.
    virtual QCoro::Task<> onConnected() = 0;
    /// The server closed an open connection with `code` and `reason`.
    virtual QCoro::Task<> onDisconnected(qint64 code, std::optional<QString> reason) = 0;
    /// The connection reported an error (a failed handshake included).
    virtual QCoro::Task<> onError() = 0;
    virtual void onMessage(const QString& text) = 0;
    /// The connection could not be opened: the handshake failed, timed out or was refused.
    virtual void onConnectFailed(const QString& reason) = 0;
};

/// One WebSocket connection of a source. It counts as connected from the moment the server accepted
/// the opening handshake until the server closes the connection or `disconnect` closes it; a closed or
/// failed connection opens again at the next `connect`.
class Socket final : public std::enable_shared_from_this<Socket> {
public:
    /// The largest text message accepted; a larger one ends the connection.
    static constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
    /// How long the opening handshake may take.
    static constexpr qint64 kHandshakeTimeoutMs = 30000;
    /// How long a closing handshake is waited for before the connection is dropped.
    static constexpr qint64 kCloseTimeoutMs = 5000;

    using Payload = std::variant<QString, QByteArray>;

    /// `listener` is called only while it exists.
    Socket(const std::optional<QString>& url, std::weak_ptr<ISocketListener> listener);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    /// The address a url text of the markup connects to: a relative address resolves against the
    /// current application, and takes "wss" when that application is secure, else "ws"; so does an
    /// http(s) address. An explicit ws or wss address keeps its scheme. None for text that gives no
    /// address.
    static std::optional<QUrl> channelAddress(const QString& text);

    /// Sets the address from a url text of the markup (see `channelAddress`).
    void setUri(const std::optional<QString>& text);
    const std::optional<QUrl>& uri() const { return m_uri; }
    /// The address as text, or none.
    std::optional<QString> url() const;
    bool isConnected() const { return m_connected; }
    const std::optional<QString>& lastMessage() const { return m_lastMessage; }

    /// Opens the connection unless it is open (always with `forceReconnect`) and waits for the opening
    /// handshake; answers whether the connection is open.
    QCoro::Task<bool> connect(bool forceReconnect = false);
    /// Moves an open connection to `url`, taken as written; a url that is not an address disconnects
    /// and clears the address.
    QCoro::Task<> reconnect(QString url);
    /// Closes the connection and waits for the closing handshake. Always answers true.
    QCoro::Task<bool> disconnect();
    /// Connects when needed, then sends a text as a text message or bytes as a binary message.
    QCoro::Task<bool> send(Payload value);

private:
    struct Channel;
    void openChannel();
    void onChannelConnected(const Channel* channel);
    void onChannelError(const Channel* channel);
    void onChannelDone(const Channel* channel);
    void onChannelMessage(const Channel* channel, const QString& text);
    /// Closes the current channel, if any, and waits until it is closed (or the time-out passed).
    QCoro::Task<> closeChannel();
    std::shared_ptr<ISocketListener> listener() const;
    QString uriText() const;

    std::optional<QUrl> m_uri;
    std::weak_ptr<ISocketListener> m_listener;
    std::optional<QString> m_lastMessage;
    std::unique_ptr<Channel> m_channel;
    /// The opening handshake in progress: settled true when the server accepted it.
    std::shared_ptr<Completion<bool>> m_opening;
    bool m_connected = false;
};

} // namespace vyn
