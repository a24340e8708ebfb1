#pragma once

#include "helper/completion.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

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
    /// Bytes read from the connection ahead of the page; more while a larger frame comes in.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    /// How long the opening handshake may take.
    static constexpr qint64 kHandshakeTimeoutMs = 30000;
    /// How long a closing handshake is waited for before the connection is dropped.
    static constexpr qint64 kCloseTimeoutMs = 5000;
    /// Bytes handed to the connection and not yet written out beyond which a send waits for them to
    /// drain, so a large file goes out part by part instead of piling up in memory.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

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
    /// Takes `url` as the address (by the rules of `channelAddress`) and moves an open connection there;
    /// a closed one connects there next time. A url that is not an address disconnects and clears the
    /// address.
    QCoro::Task<> reconnect(QString url);
    /// Closes the connection and waits for the closing handshake. Always answers true.
    QCoro::Task<bool> disconnect();
    /// Connects when needed, then sends a text as a text message or bytes as a binary message; waits
    /// while more than `kMaxUnsentBytes` are still to be written out.
    QCoro::Task<bool> send(Payload value);
    /// The most bytes that waited to be written out at once on any connection of this socket.
    qint64 peakUnsentBytes() const { return m_peakUnsent; }

private:
    struct Channel;
    void openChannel();
    void onChannelConnected(const Channel* channel);
    void onChannelError(const Channel* channel);
    void onChannelDone(const Channel* channel);
    void onChannelMessage(const Channel* channel, const QString& text);
    void onChannelWritten(const Channel* channel, qint64 bytes);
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
    qint64 m_peakUnsent = 0;
};

} // namespace vyn
