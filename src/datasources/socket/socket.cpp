#include "datasources/socket/socket.h"

#include "application/application_model.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "http/network_library.h"

#include <exception>

namespace vyn {

namespace {

bool applicationSecure() {
    const auto application = ApplicationModel::current();
    return application && application->secure();
}

} // namespace

struct Socket::Channel {
    ~Channel() {
        // A send waiting for the connection to drain must not wait for ever.
        if (drained)
            drained->complete(false);
    }

    /// Dropping it aborts the connection, whose object goes on a later turn: it may be the one whose
    /// signal is running.
    std::unique_ptr<IWebSocketLink> socket;
    /// The context of this side's connections to the socket's signals: it goes first, so the socket's
    /// last signals reach nobody.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    /// The text of the last error the connection reported.
    QString error;
    /// A closing handshake began (either side's): without one, the connection was dropped.
    bool closing = false;
    /// Settled when the connection has closed.
    std::shared_ptr<Completion<bool>> closed = std::make_shared<Completion<bool>>();
    std::unique_ptr<TimerHandle> handshakeTimer;
    /// Bytes handed to the socket and not yet written out.
    qint64 unsent = 0;
    /// Settled when the unsent bytes fell to the bound (or the connection closed).
    std::shared_ptr<Completion<bool>> drained;
};

Socket::Socket(const std::optional<QString>& url, std::weak_ptr<ISocketListener> listener)
    : m_listener(std::move(listener)) {
    setUri(url);
}

Socket::~Socket() = default;

std::optional<QUrl> Socket::channelAddress(const QString& text) {
    const std::optional<Url> parsed = URI::parse(text);
    if (!parsed || parsed->isData() || !parsed->url().isValid())
        return std::nullopt;
    QUrl address = parsed->url();
    const QString scheme = address.scheme().toLower();
    // A WebSocket address written out keeps its scheme: turning wss into ws would send the traffic
    // in the clear. So does an encrypted web address: https asks for wss, whatever the application's.
    if (scheme == QLatin1String("ws") || scheme == QLatin1String("wss"))
        return address;
    const bool secure = scheme == QLatin1String("https") || applicationSecure();
    address.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    return address;
}

void Socket::setUri(const std::optional<QString>& text) {
    m_uri = text ? channelAddress(*text) : std::nullopt;
    if (text && !text->isEmpty() && !m_uri)
        Log::error(QStringLiteral("SOCKET:: Invalid Url"));
}

std::optional<QString> Socket::url() const {
    if (!m_uri)
        return std::nullopt;
    return m_uri->toString();
}

QString Socket::uriText() const {
    return url().value_or(QString());
}

std::shared_ptr<ISocketListener> Socket::listener() const {
    return m_listener.lock();
}

QCoro::Task<bool> Socket::connect(bool forceReconnect) {
    const auto self = shared_from_this();
    if (!m_uri) {
        Log::error(QStringLiteral("SOCKET:: Uri has not been set. Cannot connect"));
        co_return false;
    }
    if (m_connected && !forceReconnect)
        co_return true;
    // A handshake under way serves every caller that asks meanwhile.
    if (m_opening && !m_opening->isDone() && !forceReconnect)
        co_return co_await m_opening->future();

    m_lastMessage.reset();
    co_await closeChannel();
    m_connected = false;
    try {
        openChannel();
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("SOCKET:: Error Connecting to ") + uriText() +
                   QStringLiteral(". Error is ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    const std::shared_ptr<Completion<bool>> opening = m_opening;
    const Channel* channel = m_channel.get();
    const bool accepted = co_await opening->future();
    // A later connect or disconnect may have replaced the channel meanwhile.
    if (m_channel.get() != channel || m_opening != opening)
        co_return m_connected;
    if (!accepted) {
        const QString reason = channel->error.isEmpty()
                                   ? QStringLiteral("The connection closed during the handshake")
                                   : channel->error;
        Log::error(QStringLiteral("SOCKET:: Error Connecting to ") + uriText() +
                   QStringLiteral(". Error is ") + reason);
        m_connected = false;
        co_await closeChannel();
        if (const auto l = listener())
            l->onConnectFailed(reason);
        co_return false;
    }
    // The server may have ended the connection before this turn: its end was reported then.
    if (!m_connected)
        co_return false;
    if (const auto l = listener())
        l->onConnected();
    co_return true;
}

void Socket::openChannel() {
    m_channel = std::make_unique<Channel>();
    m_opening = std::make_shared<Completion<bool>>();
    Channel* channel = m_channel.get();
    INetworkLibrary* network = NetworkLibrary::get();
    if (!network) {
        channel->error = NetworkLibrary::unavailableMessage();
        m_opening->complete(false);
        return;
    }

    const std::weak_ptr<Socket> weak = weak_from_this();
    WebSocketEvents events;
    events.connected = [weak, channel] {
        if (const auto s = weak.lock())
            s->onChannelConnected(channel);
    };
    events.error = [weak, channel] {
        if (const auto s = weak.lock())
            s->onChannelError(channel);
    };
    events.aboutToClose = [channel] { channel->closing = true; };
    events.disconnected = [weak, channel] {
        if (const auto s = weak.lock())
            s->onChannelDone(channel);
    };
    events.textMessage = [weak, channel](const QString& text) {
        if (const auto s = weak.lock())
            s->onChannelMessage(channel, text);
    };
    events.bytesWritten = [weak, channel](qint64 bytes) {
        if (const auto s = weak.lock())
            s->onChannelWritten(channel, bytes);
    };
    // Binary messages are not for this source: they are ignored. What the page has not taken yet stays
    // in the connection: a turn of the event loop handles a bounded part of a fast server's messages,
    // and the server is held back instead of filling memory.
    channel->socket = network->createWebSocket(kMaxMessageBytes, kReadBufferBytes, channel->context.get(),
                                               std::move(events));
    IWebSocketLink* socket = channel->socket.get();

    const std::shared_ptr<Completion<bool>> opening = m_opening;
    channel->handshakeTimer = Clock::instance().singleShot(kHandshakeTimeoutMs, [weak, channel, opening] {
        const auto s = weak.lock();
        if (!s || s->m_channel.get() != channel || opening->isDone())
            return;
        channel->error = QStringLiteral("The opening handshake timed out");
        opening->complete(false);
    });
    socket->open(*m_uri);
}

void Socket::onChannelConnected(const Channel* channel) {
    if (m_channel.get() != channel || !m_opening)
        return;
    // Connected from the server's acceptance on, not from the later turn on which `connect` resumes: a
    // close that comes first is the end of an open connection.
    m_connected = true;
    m_opening->complete(true);
}

void Socket::onChannelError(const Channel* channel) {
    if (m_channel.get() != channel)
        return;
    const QString text = channel->socket ? channel->socket->errorString() : QString();
    m_channel->error = text.isEmpty() ? QStringLiteral("?") : text;
    Log::debug(QStringLiteral("SOCKET:: ") + m_channel->error);
    if (m_opening)
        m_opening->complete(false);
    if (const auto l = listener())
        l->onError();
}

void Socket::onChannelWritten(const Channel* channel, qint64 bytes) {
    if (m_channel.get() != channel)
        return;
    m_channel->unsent = std::max<qint64>(0, m_channel->unsent - bytes);
    if (m_channel->drained && m_channel->unsent <= kMaxUnsentBytes)
        m_channel->drained->complete(true);
}

void Socket::onChannelDone(const Channel* channel) {
    if (m_channel.get() != channel)
        return;
    m_channel->closed->complete(true);
    if (m_channel->drained)
        m_channel->drained->complete(false);
    if (m_opening && !m_opening->isDone()) {
        m_opening->complete(false);
        return;
    }
    // Only a connection that was open and that the server ended is reported; one this side closed is
    // not connected any more when its end arrives.
    if (!m_connected)
        return;
    m_connected = false;
    // A connection dropped without a closing handshake reports the code for an abnormal closure, not
    // the normal closure the socket gives by default.
    const qint64 code =
        m_channel->closing ? qint64(m_channel->socket->closeCode()) : qint64(IWebSocketLink::kAbnormalClose);
    const QString reason = m_channel->socket->closeReason();
    std::optional<QString> given = reason.isEmpty() ? m_lastMessage : std::optional<QString>(reason);
    if (const auto l = listener())
        l->onDisconnected(code, given);
}

void Socket::onChannelMessage(const Channel* channel, const QString& text) {
    if (m_channel.get() != channel)
        return;
    m_connected = true;
    m_lastMessage = text;
    if (const auto l = listener())
        l->onMessage(text);
}

QCoro::Task<> Socket::closeChannel() {
    if (!m_channel)
        co_return;
    const std::shared_ptr<Completion<bool>> closed = m_channel->closed;
    IWebSocketLink* socket = m_channel->socket.get();
    if (!closed->isDone() && socket && !socket->isUnconnected()) {
        const std::unique_ptr<TimerHandle> timeout =
            Clock::instance().singleShot(kCloseTimeoutMs, [closed] { closed->complete(false); });
        socket->close();
        co_await closed->future();
    }
}

QCoro::Task<> Socket::reconnect(QString url) {
    const auto self = shared_from_this();
    if (url.trimmed().isEmpty() || url.trimmed() == QLatin1String("null"))
        co_return;
    Log::info(QStringLiteral("SOCKET:: Attempting Reconnect ..."));
    // The address of a change follows the rules of the first one: relative and web addresses become
    // WebSocket addresses of the application's security.
    const std::optional<QUrl> address = channelAddress(url);
    if (!address) {
        Log::error(QStringLiteral("SOCKET:: The supplied url => ") + url + QStringLiteral(" is invalid"));
        if (m_connected)
            co_await disconnect();
        m_uri.reset();
        co_return;
    }
    if (uriText() == address->toString())
        co_return;
    const bool open = m_connected || (m_opening && !m_opening->isDone());
    // A connection that is not open connects to the new address next time.
    m_uri = address;
    if (open) {
        Log::info(QStringLiteral("SOCKET:: Reconnecting ..."));
        co_await disconnect();
        co_await connect(true);
    }
}

QCoro::Task<bool> Socket::disconnect() {
    const auto self = shared_from_this();
    // Not connected from here on: the end of this connection is not the server's doing.
    m_connected = false;
    if (m_opening) {
        m_opening->complete(false);
        m_opening.reset();
    }
    if (m_channel) {
        try {
            co_await closeChannel();
        } catch (const std::exception& e) {
            Log::error(QStringLiteral("SOCKET:: Error closing connection to ") + uriText() +
                       QStringLiteral(". Error is ") + QString::fromUtf8(e.what()));
        }
    }
    m_connected = false;
    co_return true;
}

QCoro::Task<bool> Socket::send(Payload value) {
    const auto self = shared_from_this();
    try {
        co_await connect();
        if (!m_connected || !m_channel)
            co_return true;
        Channel* channel = m_channel.get();
        IWebSocketLink* socket = channel->socket.get();
        qint64 written = 0;
        qint64 size = 0;
        if (const auto* text = std::get_if<QString>(&value)) {
            size = text->size();
            written = socket->sendText(*text);
        } else {
            const QByteArray& bytes = std::get<QByteArray>(value);
            size = bytes.size();
            written = socket->sendBinary(bytes);
        }
        if (size > 0 && written <= 0)
            throw std::runtime_error("the connection did not take the message");
        channel->unsent += written;
        m_peakUnsent = std::max(m_peakUnsent, channel->unsent);
        if (channel->unsent > kMaxUnsentBytes) {
            const auto drained = std::make_shared<Completion<bool>>();
            channel->drained = drained;
            co_await drained->future();
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("SOCKET:: Error sending message to ") + uriText());
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Socket => send()"));
        co_return false;
    }
    co_return true;
}

} // namespace vyn
