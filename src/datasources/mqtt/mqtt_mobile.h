#pragma once

#include "datasources/datasource/stream_backlog.h"
#include "helper/completion.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vyn {

struct MqttClientCalls;

/// One message the broker delivered.
struct MqttTopicPayload {
    QString topic;
    QString message;
};

/// What the client wrapper tells its source; every call arrives on the user-interface thread.
class IMqttListener {
public:
    virtual ~IMqttListener() = default;
    /// The broker accepted the connection.
    virtual QCoro::Task<> onConnected() = 0;
    /// The connection ended; `origin` is "client" when this program ended it, else "server".
    virtual QCoro::Task<> onDisconnected(QString origin) = 0;
    virtual QCoro::Task<> onSubscribed(QString topic) = 0;
    virtual QCoro::Task<> onUnsubscribed(QString topic) = 0;
    /// A message went through the client (each message received, at the quality of service used here).
    virtual QCoro::Task<> onPublished(QString topic, QString message) = 0;
    virtual void onMessage(const MqttTopicPayload& payload) = 0;
};

/// The client operations a source uses.
class IMqtt {
public:
    virtual ~IMqtt() = default;
    virtual QCoro::Task<bool> connect() = 0;
    virtual QCoro::Task<bool> subscribe(QString topic) = 0;
    virtual QCoro::Task<bool> unsubscribe(QString topic) = 0;
    virtual QCoro::Task<bool> publish(QString topic, QString message) = 0;
    virtual QCoro::Task<bool> disconnect() = 0;
};

/// The MQTT client of a source: MQTT 3.1 with a clean session, QoS 0 both ways, UTF-8 payloads. The
/// client library is the device library's (loaded when the first client is made; without it a source
/// never connects) and works on threads of its own; everything it reports is handed to the user-interface
/// thread and reaches the source only while the source exists.
class MqttMobile final : public IMqtt, public std::enable_shared_from_this<MqttMobile> {
public:
    static constexpr int kKeepAliveSeconds = 60;
    static constexpr int kConnectTimeoutSeconds = 30;
    /// The largest payload taken; a larger message is dropped.
    static constexpr qsizetype kMaxPayloadBytes = 16 * 1024 * 1024;
    /// Payload bytes that may wait for the user-interface thread: beyond them the oldest messages are
    /// dropped (QoS 0 allows it; see `dropOldestPast`).
    static constexpr qsizetype kMaxWaitingBytes = 4 * 1024 * 1024;

    /// Where and how a url connects.
    struct Endpoint {
        /// The address given to the client library ("tcp://host:1883", "ssl://...", "ws://...").
        QString serverUri;
        QString host;
        int port = 0;
        bool tls = false;
        bool websocket = false;
    };
    /// The endpoint of a broker address: TLS for mqtts, wss and https; WebSocket transport for ws and
    /// wss; the port written, else 1883 (mqtt, http), 8883 (mqtts, https), 80 (ws), 443 (wss), 0 for
    /// other schemes; a TCP address written with 80 or 443 takes the MQTT port of its security.
    static Endpoint endpointOf(const QUrl& url);
    /// The client identifier: the current user's claim "name" (or "unknown"), " : " and a new id.
    static QString newClientIdentifier();

    MqttMobile(const QString& url, std::weak_ptr<IMqttListener> listener, std::optional<QString> username,
               std::optional<QString> password);
    ~MqttMobile() override;
    MqttMobile(const MqttMobile&) = delete;
    MqttMobile& operator=(const MqttMobile&) = delete;

    /// Connects unless connected; answers whether the broker accepted the connection. A password is
    /// never sent in clear to another machine: such a connection is refused with an error.
    QCoro::Task<bool> connect() override;
    /// Asks for a subscription at QoS 0 unless the topic is held on this connection; nothing while not
    /// connected or for an invalid topic filter.
    QCoro::Task<bool> subscribe(QString topic) override;
    QCoro::Task<bool> unsubscribe(QString topic) override;
    /// Publishes the UTF-8 text at QoS 0 without retain; false while not connected or for a topic that
    /// holds a wildcard.
    QCoro::Task<bool> publish(QString topic, QString message) override;
    /// Ends the connection; the source hears of it with the origin "client".
    QCoro::Task<bool> disconnect() override;

    bool isConnected() const { return m_connected; }
    bool hasClient() const { return m_client != nullptr; }
    const QString& url() const { return m_url; }
    const QString& clientIdentifier() const { return m_clientId; }
    const std::optional<Endpoint>& endpoint() const { return m_endpoint; }

    /// True for a topic filter that a broker accepts: not empty, "#" only as the whole last level, "+"
    /// only as a whole level.
    static bool isValidTopicFilter(const QString& filter);
    /// True for a topic name that can be published to: not empty and without wildcards.
    static bool isValidTopicName(const QString& topic);

private:
    struct Bridge;
    friend struct Bridge;

    // Reports from the client library, on the user-interface thread.
    void onConnectResult(bool accepted, const QString& failure);
    void onDisconnectResult();
    void onConnectionLost(const QString& cause);
    void onSubscribeResult(const QString& topic, bool accepted);
    void onUnsubscribeResult(const QString& topic);
    void drainInbox();

    /// Hands a SUBSCRIBE (QoS 0) or an UNSUBSCRIBE for `topic` to the client; false when it refused it.
    bool request(bool subscribing, const QString& topic);
    std::shared_ptr<IMqttListener> listener() const;
    void reportDisconnected(const QString& origin);

    QString m_url;
    std::weak_ptr<IMqttListener> m_listener;
    std::optional<QString> m_username;
    std::optional<QString> m_password;
    QString m_clientId;
    std::optional<Endpoint> m_endpoint;
    /// The client library's calls (the device library's); set whenever there is a client.
    const MqttClientCalls* m_calls = nullptr;
    void* m_client = nullptr;
    Bridge* m_bridge = nullptr;
    bool m_connected = false;
    std::shared_ptr<Completion<bool>> m_connecting;
    std::shared_ptr<Completion<bool>> m_disconnecting;
    /// Topics subscribed on the current connection.
    QSet<QString> m_subscribed;
    // What the connect options point at must outlive the connect call.
    QByteArray m_usernameBytes;
    QByteArray m_passwordBytes;
    /// Messages too large, or dropped while too many bytes waited.
    DropLog m_dropLog{QStringLiteral("MqttMobile"), QStringLiteral("MQTT:: ")};
};

/// Makes the client wrapper of a source.
std::shared_ptr<MqttMobile> getMqtt(const QString& url, std::weak_ptr<IMqttListener> listener,
                                    std::optional<QString> username = std::nullopt,
                                    std::optional<QString> password = std::nullopt);

} // namespace vyn
